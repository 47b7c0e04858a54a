#pragma once
// A trigger that puts whatever enters it back at the fixed reset point (0, 2, 0), upright.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Reseter final : public engine::Component {
public:
    engine::Ref<engine::Transform> target;  // must be set to arm the trigger

    void OnTriggerEnter(engine::Collider& other) override;
};
