#pragma once
// Wins the level: bound to a timeline signal or hook, or, with winOnTriggerEnter, when the player's
// side (an object carrying a Collector, or one of its children) enters this object's trigger.
#include "engine/core/Component.h"

class GameManager;

class SimpleLevelWin final : public engine::Component {
public:
    bool winOnTriggerEnter = true;  // editor data
    bool vehiclesOnly = false;      // editor data: only the player's vehicle passing through wins
    engine::Ref<GameManager> gameManager;

    void LevelWin();

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
};
