#pragma once
// Turns a parking announcement into the level's win, straight away or after the level's next cut
// scene has played.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Routine.h"
#include "game/gameplay/ParkingCollectibles.h"

class GameManager;

class ParkingBehaviour final : public engine::Component {
public:
    engine::Ref<GameManager> gameManager;

    void Parking(engine::Transform* align, ParkingType parkingType);
    void LevelWin();

    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;

private:
    engine::Routine WinAfterCutscene();
    GameManager* Manager();
    engine::Hook<engine::Transform*, ParkingType>::Subscription subscription_;
};
