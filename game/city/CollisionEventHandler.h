#pragma once
// The touched side of a CollisionDetector's contact: answers the detector's reports with its own
// hooks (per sender object, tag or layer, then its own events) and, used Once, removes its object
// a delay after the first contact ends.
//
// Contact state is keyed by this handler's own collider object, so while one detector touches it
// a second detector's enter is ignored until the first contact exits.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/city/ContactSet.h"

namespace engine {
struct Collision;
}

namespace city {

class CollisionEventHandler final : public engine::Component {
public:
    enum class DetectionType { Trigger = 0, Collision = 1 };
    enum class UseType { Once = 0, Multiple = 1 };

    struct Event {
        engine::Hook<> OnEnterEvent;
        engine::Hook<> OnStayEvent;
        engine::Hook<> OnExitEvent;
    };
    struct TargetTransform {
        engine::Ref<engine::SceneObject> Target;
        Event Events;
    };
    struct TargetTag {
        std::string Target;
        Event Events;
    };
    struct TargetLayer {
        int Target = 0;  // layer mask
        Event Events;
    };

    // ---- editor data ----
    DetectionType _detectionType = DetectionType::Trigger;
    UseType _currentUseType = UseType::Once;
    float _delay = 5;  // seconds from the end of the first contact to the object's removal
    bool _useSpeedThreshold = false;
    float _speedThreshold = 5;
    std::vector<TargetTransform> _targetTransform;
    std::vector<TargetLayer> _targetLayer;
    std::vector<TargetTag> _targetTag;
    Event _events;

    // Called by a detector only. `other` is the collider of this handler's object that touched the
    // detector; `sender` is the detector's object.
    void HandleTriggerEnter(engine::Collider& other, engine::SceneObject* sender);
    void HandleTriggerStay(engine::Collider& other, engine::SceneObject* sender);
    void HandleTriggerExit(engine::Collider& other, engine::SceneObject* sender);
    // The contact as the detector saw it: its other side is this handler's object.
    void HandleCollisionEnter(const engine::Collision& collision, engine::SceneObject* sender);
    void HandleCollisionStay(const engine::Collision& collision, engine::SceneObject* sender);
    void HandleCollisionExit(const engine::Collision& collision, engine::SceneObject* sender);

    bool IsInContact(const engine::SceneObject* key);
    size_t ContactCount();
    bool destructionScheduled() const { return destructionScheduled_; }

    void OnEnable() override;

private:
    enum class Phase { Enter, Stay, Exit };
    void Handle(Phase phase, DetectionType kind, engine::SceneObject* key, engine::SceneObject* sender,
                const engine::Collision* collision);

    ContactSet activeObjects;
    ContactSet stayTriggeredObjects;
    bool destructionScheduled_ = false;
};

}  // namespace city
