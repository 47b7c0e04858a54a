/*
 * Opens a level and plays its cut scenes one after another. OnStart finds the manager first,
 * because the opening text and the cut scene both go through it, and then puts the walking
 * character on the spawn point. A cut scene is a routine that switches the manager to its CutScene
 * state and back to Resume, while cutSceneCount remembers which list entry is next. The handle in
 * playing_ is what stops PlayCutScene from starting a second one.
 */
#include "game/gameplay/LevelInfo.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/gameplay/GameManager.h"
#include "packages/character/ThirdPersonCharacter.h"

namespace {
// The bars' state length as reported now; a bars animator without states reports nothing to wait.
float BarsStateLength(GameManager* gm) {
    if (!gm || !gm->cutSceneBarsAnimator) return 0;
    engine::Animator* bars = gm->cutSceneBarsAnimator.get();
    if (!bars->runtimeAnimatorController()) return 0;
    return bars->GetCurrentAnimatorStateInfo(0).length;
}
}  // namespace

engine::Transform* LevelInfo::FindWalkingCharacter() {
    // A source that is set but returns null also falls through to the scene search. The result may
    // be null, which PlaceAtSpawn accepts.
    if (walkingCharacterSource)
        if (engine::Transform* named = walkingCharacterSource()) return named;
    auto* walker = engine::FindObjectOfType<character::ThirdPersonCharacter>();
    return walker ? walker->transform() : nullptr;
}

void LevelInfo::OnStart() {
    gameManager = GameManager::ExistingInstance();
    if (!gameManager) engine::Log::Error("LevelInfo: " + name() + " found no GameManager in the scene");
    if (dialogueSO && gameManager) gameManager->DisplayDialogue(dialogueSO->startDialogue);
    if (playLevelStartCS) PlayCutScene();
    if (spawn) PlaceAtSpawn(FindWalkingCharacter());
}

void LevelInfo::PlaceAtSpawn(engine::Transform* character) {
    if (!spawn || !character) return;
    character->SetPositionAndRotation(spawn->position(), spawn->rotation());
}

void LevelInfo::SetupControllerCharacter(engine::SceneObject* controllerCharacter) {
    if (controllerCharacter) PlaceAtSpawn(controllerCharacter->transform());
}

engine::RoutineHandle LevelInfo::PlayCutScene() {
    // Asked again while one plays (a parking spot entered twice): the same one, never two at once.
    if (playing_.IsRunning()) return playing_;
    // With two entries, counts 0 and 1 play; at 2 the list is used up and the caller gets an empty
    // handle.
    if (cutSceneCount < 0 || cutSceneCount >= static_cast<int>(levelCutScenes.size())) return {};
    const CutSceneSetup& cs = levelCutScenes[static_cast<size_t>(cutSceneCount)];
    return EnableCutScene(cs.cutsceneObj.get(), cs.duration);
}

// Starts without looking at playing_ and overwrites it, so a direct caller has to check
// IsPlayingCutScene first.
engine::RoutineHandle LevelInfo::EnableCutScene(engine::SceneObject* csObj, float duration) {
    playing_ = StartRoutine(CutScene(engine::Ref<engine::SceneObject>(csObj), duration));
    return playing_;
}

// With bars of 1 s each way and a duration of 4 s, the object appears at 1 s, the bars leave at 5
// s and play resumes at 6 s. References are tested again after each wait because the objects may
// be gone by then.
engine::Routine LevelInfo::CutScene(engine::Ref<engine::SceneObject> csObj, float duration) {
    if (cutsceneContainer) cutsceneContainer->SetActive(true);
    if (gameManager) gameManager->SetState(GameplayScreens::CutScene);
    co_await engine::Seconds(BarsStateLength(gameManager.get()));
    if (csObj) csObj->SetActive(true);
    co_await engine::Seconds(duration);
    if (gameManager && gameManager->cutSceneBarsAnimator)
        gameManager->cutSceneBarsAnimator->Play("OutCutSceneAnimation");
    co_await engine::Seconds(BarsStateLength(gameManager.get()));
    if (csObj) csObj->SetActive(false);
    if (gameManager) gameManager->SetState(GameplayScreens::Resume);
    if (cutsceneContainer) cutsceneContainer->SetActive(false);
    // Counted only at the end, so a routine cut short leaves the same entry next in line.
    cutSceneCount += 1;
}
