/*
 * Counts a level's time down and writes it to the HUD. OnStart brings the time to seconds, and
 * OnUpdate then lowers it each frame and passes it to DisplayTime. The running flag lives in
 * GameManager, so TimeRunningState and the countdown both go through it.
 */
#include "game/gameplay/TimerController.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "game/gameplay/GameManager.h"

namespace {
constexpr float kWarningSeconds = 10;
}

void TimerController::OnStart() {
    // Converts in place, so 2 minutes become 120 and all later code works in seconds.
    if (!useSeconds) time *= 60;
    gameManager = GameManager::ExistingInstance();
    if (!gameManager) engine::Log::Error("TimerController: " + name() + " found no GameManager in the scene");
}

void TimerController::OnUpdate() {
    if (!gameManager || !gameManager->timeRunning) return;
    // Every mode has its controller in the scene; only the one of the mode being played counts.
    if (gameManager->timeController && gameManager->timeController.get() != this) return;
    if (time > 0) {
        time -= engine::Time::deltaTime();
        DisplayTime(time);
    } else {
        // The last subtraction can end slightly below zero; the next frame sets exactly 0 and
        // clears the shared flag.
        time = 0;
        gameManager->timeRunning = false;
    }
}

void TimerController::DisplayTime(float timeToDisplay) {
    // One second is added so the display reaches 00:00 only as the time runs out.
    timeToDisplay += 1;
    // For 75.2 the sum is 76.2, shown as "01:16".
    minutes = std::floor(timeToDisplay / 60);
    seconds = std::floor(std::fmod(timeToDisplay, 60.0f));
    if (!timerText) return;
    timerText->text = engine::Format("{0:00}:{1:00}", static_cast<int>(minutes), static_cast<int>(seconds));
    if (time <= kWarningSeconds) {
        timerText->color = engine::Color(1, 0, 0, 1);
        timerText->text = std::to_string(static_cast<int>(seconds));
    }
}

void TimerController::TimeRunningState(bool _state) {
    if (!gameManager) gameManager = GameManager::ExistingInstance();
    if (gameManager) gameManager->timeRunning = _state;
    if (clockObj) clockObj->SetActive(_state);
    if (timerText) timerText->SetEnabled(_state);
}
