#pragma once
// Routes the contacts of this object to hooks wired per scene: it lists the objects it cares
// about (by object, tag or layer) and, for each match, hooks for enter, stay and exit of trigger
// or collision contacts. The touched object may carry a CollisionEventHandler, which is told about
// every contact that passes the layer filter so that it can answer with hooks of its own.
//
// Per contact, enter hooks fire on the first routed enter, stay hooks on the first stay report
// only, exit hooks on the exit. Lists are matched transform, then tag, then layer; a non-empty
// list without a hit ends the matching there.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/city/ContactSet.h"

namespace city {

class CollisionDetector final : public engine::Component {
public:
    enum class DetectionType { Trigger = 0, Collision = 1 };

    struct CustomEvents {
        DetectionType detectionType = DetectionType::Trigger;
        engine::Hook<> OnEnterEvent;
        engine::Hook<> OnStayEvent;
        engine::Hook<> OnExitEvent;
    };
    struct TargetTransform {
        engine::Ref<engine::SceneObject> Target;
        std::vector<CustomEvents> Events;
    };
    struct TargetTag {
        std::string Target;
        std::vector<CustomEvents> Events;
    };
    struct TargetLayer {
        int Target = 0;  // layer mask
        std::vector<CustomEvents> Events;
    };

    // ---- editor data ----
    int _interactionLayers = 0;  // contacts with objects outside these layers are ignored
    bool _useOwnEvents = false;
    bool _useSpeedImpact = false;
    float _speedImpact = 5;  // m/s, relative speed a collision enter needs
    std::vector<TargetTransform> _targetTransform;
    std::vector<TargetLayer> _targetLayer;
    std::vector<TargetTag> _targetTag;

    // ---- run time ----
    bool IsInContact(const engine::SceneObject* o);
    bool HasStayFired(const engine::SceneObject* o);
    size_t ContactCount();

    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionStay(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;

    enum class Phase { Enter, Stay, Exit };

private:
    void Route(Phase phase, DetectionType kind, engine::SceneObject* other, engine::Collider* otherCollider,
               const engine::Collision* collision);
    void OwnRouting(Phase phase, DetectionType kind, engine::SceneObject* other, const engine::Collision* collision);
    void MatchLists(Phase phase, DetectionType kind, engine::SceneObject* other);

    ContactSet activeObjects;
    ContactSet stayTriggeredObjects;
};

}  // namespace city
