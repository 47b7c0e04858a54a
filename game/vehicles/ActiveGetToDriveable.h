#pragma once
// On the clone template: makes each new clone wear the look of the chosen walking character.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "game/vehicles/DriveableCore.h"

class ActiveGetToDriveable final : public engine::Component {
public:
    // Written from the walking character's PlayerInfo before every clone is made.
    static inline int activeIndex = 0;

    // Editor data.
    engine::Ref<engine::Animator> animator;
    std::vector<Driveable::Core::GetToDriveable> getTo;  // one per character look
    engine::Vector3 scale{1, 1, 1};

    void OnCreate() override;
};
