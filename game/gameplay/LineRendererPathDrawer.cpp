/*
 * Keeps a line renderer on a chain of scene transforms and pulses its colour between white and
 * grey. OnEnable settles the refresh rate, the player and the material, then starts the blink
 * routine, which runs every frame on its own. OnUpdate works only on refresh frames: it tests each
 * point against the player, collapses the reached part of the chain and copies the positions into
 * the line. The scene transforms themselves are moved, so enabling the object again does not
 * restore a chain already eaten.
 */
#include "game/gameplay/LineRendererPathDrawer.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/PrefKeys.h"
#include "game/gameplay/GameManager.h"

namespace Tovrin::detail {

void PathDrawerBase::OnEnable() {
    const int quality = engine::Prefs::GetInt(PrefKeys::kQualitySetting);
    // Quality 0, 1 or 2 gives a refresh every 3rd, 2nd or single frame; any other value keeps the
    // editor's rate.
    if (quality >= 0 && quality <= 2) updateRate = 3 - quality;
    // OnUpdate divides by updateRate, so zero must not get through.
    if (updateRate < 1) {
        engine::Log::Error(engine::Format(
            "LineRendererPathDrawer: {0} has updateRate {1}; the line is refreshed every frame", name(), updateRate));
        updateRate = 1;
    }

    ChoosePlayer();
    if (!player) {
        if (!points_objs.empty() && points_objs.front())
            player = points_objs.front();
        else
            engine::Log::Error("LineRendererPathDrawer: " + name() + " has no player and no first point to start from");
    }

    if (lineRenderer) {
        lineRenderer->SetPositionCount(static_cast<int>(points_objs.size()));
        material = lineRenderer->material();
    } else {
        engine::Log::Error("LineRendererPathDrawer: " + name() + " has no line renderer to draw with");
        material = nullptr;
    }
    StartRoutine(Blink());
}

// The new positions reach the line at the next refresh. The player chosen in OnEnable is kept,
// even if it was the old chain's first point.
void PathDrawerBase::SetUpLine(std::vector<engine::Ref<engine::Transform>> newPoints) {
    points_objs = std::move(newPoints);
    if (lineRenderer) lineRenderer->SetPositionCount(static_cast<int>(points_objs.size()));
}

void PathDrawerBase::OnUpdate() {
    if (engine::Time::frameCount() % updateRate != 0) return;
    const int count = static_cast<int>(points_objs.size());
    for (int k = 0; k < count; ++k) {
        ReachTest(k);
        const auto& p = points_objs[static_cast<size_t>(k)];
        // points_objs is public and can outgrow the line, so the index is checked against the
        // line's own count.
        if (p && lineRenderer && k < lineRenderer->positionCount())
            lineRenderer->SetPosition(k, p->position() + engine::Vector3::up * PathHeightOffset);
    }
}

void PathDrawerBase::ReachTest(int k) {
    const auto& point = points_objs[static_cast<size_t>(k)];
    if (!player || !point) return;
    const engine::Vector3 at = player->position();
    if (engine::Vector3::Distance(at, point->position()) > distance) return;
    // Earlier points come along even if they were never reached themselves: a shortcut to point 3
    // pulls in 0 to 3. Those before k were already copied this pass, so the line shows their move
    // at the next refresh.
    for (int j = 0; j <= k; ++j)
        if (const auto& p = points_objs[static_cast<size_t>(j)]) p->SetPosition(at);
    if (disableOnEnd && k == static_cast<int>(points_objs.size()) - 1) gameObject()->SetActive(false);
}

engine::Routine PathDrawerBase::Blink() {
    const float start = engine::Time::time();
    // Once blinkPath turns false the routine ends; setting it again has no effect until the next
    // OnEnable.
    while (blinkPath) {
        float d = pingPongDuration;
        if (!(d > 0)) {
            if (!warnedBlink_)
                engine::Log::Error(engine::Format(
                    "LineRendererPathDrawer: {0} has pingPongDuration {1}; a blink of 1 s is used", name(), d));
            warnedBlink_ = true;
            d = 1;
        }
        const float t = engine::Time::time() - start;
        // A triangle wave from 0 to 1 and back over 2 * d seconds. With d = 2 and t = 3, fmod
        // gives 3, the distance from d is 1, and the phase is (2 - 1) / 2 = 0.5, on the way back
        // to white.
        const float phase = (d - std::fabs(std::fmod(t, 2 * d) - d)) / d;
        lerp = phase;
        if (lineRenderer && material) {
            engine::Color c = engine::Color::Lerp(engine::Color::white, engine::Color(0.5f, 0.5f, 0.5f, 1), phase);
            c.a = 1;
            material->SetColor(c);
        }
        co_await engine::NextFrame();
    }
}

}  // namespace Tovrin::detail

void LineRendererPathDrawer::ChoosePlayer() {
    if (!useVehicleTransform) return;
    GameManager* gm = GameManager::ExistingInstance();
    engine::SceneObject* vehicle = gm ? gm->Vehicle() : nullptr;
    // Read only while enabling, so a vehicle selected later is not followed until the next enable.
    // With none, an editor-set player stays in use.
    if (vehicle)
        player = vehicle->transform();
    else
        engine::Log::Warning("LineRendererPathDrawer: " + name() + " follows the selected vehicle, but there is none");
}
