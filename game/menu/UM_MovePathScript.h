#pragma once
// Moves a decorative object along a waypoint path on the path manager's throttled frames.
#include "engine/core/Hook.h"
#include "game/core/IUpdateable.h"
#include "game/menu/UM_EditorPath.h"

class UM_MovePathScript final : public engine::Component, public Tovrin::IUpdateable {
public:
    engine::Ref<UM_EditorPath> PathFollow;
    int currentWayPointID = 0;
    float speed = 1;
    float reachDisance = 1;
    float rotationSpeed = 5;
    bool disableOnEnd = false;

    void UpdateMe() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::HookToken token_ = 0;
};
