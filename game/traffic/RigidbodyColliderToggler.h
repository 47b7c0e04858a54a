#pragma once
// Switches every rigid body of its hierarchy between kinematic and dynamic, and every collider on
// and off, from buttons or hooks.
#include "engine/core/Component.h"

class RigidbodyColliderToggler final : public engine::Component {
public:
    bool kinematicState = true;
    bool colliderState = true;

    void ToggleRigidbodyKinematic();
    void ToggleColliders();
    // Applies both states as they are (what resetting the component in the editor does).
    void Reset();
};
