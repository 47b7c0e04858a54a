#pragma once
// Drives the decorative path followers every `interval` frames, like the game's update manager.
#include "game/core/UpdateManager.h"

class MovePathUpdateManager final : public Tovrin::UpdateManager {
public:
    static inline engine::Hook<> OnUpdate;

protected:
    engine::Hook<>& Event() override { return OnUpdate; }
};
