#pragma once
// The root of one level: where the walking character starts, whether the level's countdown runs,
// how long a win waits before its panel, the opening objective text and the level's cut scenes
// (objects shown for a fixed time between the cinematic bars).
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/core/GameDataAssets.h"

class GameManager;

class LevelInfo final : public engine::Component {
public:
    struct CutSceneSetup {
        engine::Ref<engine::SceneObject> cutsceneObj;  // activating it starts the cut scene
        float duration = 0;                            // seconds it stays active
    };

    // Editor data.
    engine::Ref<engine::Transform> spawn;  // may be empty: the character is then left where it is
    bool useTimer = false;
    float winDelay = 5;
    DialogueSO* dialogueSO = nullptr;
    bool playLevelStartCS = false;
    engine::Ref<engine::SceneObject> brainCamera;  // not used
    engine::Ref<engine::SceneObject> cutsceneContainer;
    std::vector<CutSceneSetup> levelCutScenes;

    int cutSceneCount = 0;
    engine::Ref<GameManager> gameManager;

    // Plays the next cut scene, if one is left. While a cut scene plays, asking again starts no
    // second one; the handle of the one playing comes back instead. Empty when nothing plays.
    engine::RoutineHandle PlayCutScene();
    engine::RoutineHandle EnableCutScene(engine::SceneObject* csObj, float duration);
    bool IsPlayingCutScene() const { return playing_.IsRunning(); }
    // The chosen character (character selection) starts at the spawn point.
    void SetupControllerCharacter(engine::SceneObject* controllerCharacter);

    // The walking character the level places at its spawn: the one the enter/exit coordinator
    // names when it runs (it sets the source below), else the scene's active third-person walker.
    static engine::Transform* FindWalkingCharacter();
    static inline std::function<engine::Transform*()> walkingCharacterSource;

    void OnStart() override;

private:
    engine::Routine CutScene(engine::Ref<engine::SceneObject> csObj, float duration);
    void PlaceAtSpawn(engine::Transform* character);

    engine::RoutineHandle playing_;
};
