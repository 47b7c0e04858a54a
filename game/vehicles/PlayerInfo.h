#pragma once
// On a walking character: which look it has (the clone and the rider show the same one), and a
// hook content binds to a death animation to fail the level.
#include "engine/core/Component.h"

class PlayerInfo final : public engine::Component {
public:
    int id = 0;  // index into the clone's looks
    void LevelFailed();
};
