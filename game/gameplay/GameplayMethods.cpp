/*
 * Maps names to member functions in the engine's method registry, keyed by component type, with
 * two components adding their entries through their own RegisterMethods.
 */
#include "game/gameplay/GameplayMethods.h"

#include "engine/core/MethodRegistry.h"
#include "game/gameplay/CameraStateChanger.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/ItemDisplayHelper.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/ParkingBehaviour.h"
#include "game/gameplay/SimpleLevelWin.h"
#include "game/gameplay/TimelineCutsceneManager.h"
#include "game/gameplay/TimerController.h"

void RegisterGameplayMethods() {
    GameManager::RegisterMethods();
    Tovrin::Timeline::TimelineCutsceneManager::RegisterMethods();
    // Two component types share this name; the template argument keeps their entries apart.
    engine::RegisterMethod<SimpleLevelWin>("LevelWin", &SimpleLevelWin::LevelWin);
    engine::RegisterMethod<ParkingBehaviour>("LevelWin", &ParkingBehaviour::LevelWin);
    engine::RegisterMethod<TimerController, bool>("TimeRunningState", &TimerController::TimeRunningState);
    engine::RegisterMethod<CameraStateChanger>("ChangeCamera", &CameraStateChanger::ChangeCamera);
    engine::RegisterMethod<ItemDisplayHelper>("UpdateUnArmedIcon", &ItemDisplayHelper::UpdateUnArmedIcon);
    // PlayCutScene returns a routine handle that a named call cannot use, so the lambda drops it
    // and ignores the argument; LevelInfo keeps its own copy in playing_.
    engine::RegisterMethod(
        std::type_index(typeid(LevelInfo)), "PlayCutScene",
        [](engine::Component& c, const engine::MethodArg&) { static_cast<LevelInfo&>(c).PlayCutScene(); });
}
