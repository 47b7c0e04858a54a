// Contact routing: the detector's own lists and the handler it notifies.
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/city/CollisionDetector.h"
#include "game/city/CollisionEventHandler.h"

namespace city {

namespace {

// The range test comes first because shifting an int by a negative amount or by 32 and more is
// undefined. With mask 6 (bits 1 and 2), layer 2 gives 6 & 4 = 4 and passes, while layer 0 gives 6
// & 1 = 0 and fails. A mask of 0 lets no layer through.
bool LayerInMask(int mask, int layer) {
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

// A template because the detector and the handler each have their own event struct and Phase enum.
// The result refers into the passed struct.
template <class HookSet, class P>
const engine::Hook<>& PhaseHook(const HookSet& events, P phase) {
    switch (phase) {
        case P::Enter:
            return events.OnEnterEvent;
        case P::Stay:
            return events.OnStayEvent;
        default:
            return events.OnExitEvent;
    }
}

// Trigger contacts carry no collision data and count as speed 0.
float RelativeSpeed(const engine::Collision* c) {
    return c ? c->relativeVelocity.Magnitude() : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- detector

bool CollisionDetector::IsInContact(const engine::SceneObject* o) {
    // Purging first keeps an object that was destroyed or deactivated without an exit from still
    // being reported. Contacts are recorded in OwnRouting, so none are added while _useOwnEvents
    // is off.
    activeObjects.Purge();
    return activeObjects.Contains(o);
}

bool CollisionDetector::HasStayFired(const engine::SceneObject* o) {
    stayTriggeredObjects.Purge();
    return stayTriggeredObjects.Contains(o);
}

size_t CollisionDetector::ContactCount() {
    activeObjects.Purge();
    return activeObjects.size();
}

// Entries whose objects are still active survive a disable and enable; the others are dropped.
void CollisionDetector::OnEnable() {
    activeObjects.Purge();
    stayTriggeredObjects.Purge();
}

// All six callbacks funnel into Route. Trigger reports pass null for the collision, which is why
// Route dereferences it only in its collision branch.
void CollisionDetector::OnTriggerEnter(engine::Collider& other) {
    Route(Phase::Enter, DetectionType::Trigger, other.gameObject(), &other, nullptr);
}
void CollisionDetector::OnTriggerStay(engine::Collider& other) {
    Route(Phase::Stay, DetectionType::Trigger, other.gameObject(), &other, nullptr);
}
void CollisionDetector::OnTriggerExit(engine::Collider& other) {
    Route(Phase::Exit, DetectionType::Trigger, other.gameObject(), &other, nullptr);
}
void CollisionDetector::OnCollisionEnter(const engine::Collision& c) {
    Route(Phase::Enter, DetectionType::Collision, c.gameObject, c.collider, &c);
}
void CollisionDetector::OnCollisionStay(const engine::Collision& c) {
    Route(Phase::Stay, DetectionType::Collision, c.gameObject, c.collider, &c);
}
void CollisionDetector::OnCollisionExit(const engine::Collision& c) {
    Route(Phase::Exit, DetectionType::Collision, c.gameObject, c.collider, &c);
}

// Handles one contact report in a fixed order: layer filter, purge, this detector's own hooks,
// then the handler on the touched object. The handler is told even when OwnRouting left early, say
// because the impact was too slow, since it applies filters of its own.
void CollisionDetector::Route(Phase phase, DetectionType kind, engine::SceneObject* other,
                              engine::Collider* otherCollider, const engine::Collision* collision) {
    if (!other || !LayerInMask(_interactionLayers, other->layer())) return;
    activeObjects.Purge();
    stayTriggeredObjects.Purge();
    // Taken before any hook runs, so that they can show afterwards whether this detector or the
    // object was destroyed.
    engine::Ref<CollisionDetector> self(this);
    engine::Ref<engine::SceneObject> otherRef(other);
    if (_useOwnEvents) OwnRouting(phase, kind, other, collision);
    // A hook may have destroyed either side; the handler is told only while both are still there.
    if (!self || !otherRef) return;
    auto* handler = other->GetComponent<CollisionEventHandler>();
    if (!handler) return;
    engine::SceneObject* sender = gameObject();
    if (kind == DetectionType::Trigger) {
        if (!otherCollider) return;
        switch (phase) {
            case Phase::Enter:
                handler->HandleTriggerEnter(*otherCollider, sender);
                break;
            case Phase::Stay:
                handler->HandleTriggerStay(*otherCollider, sender);
                break;
            case Phase::Exit:
                handler->HandleTriggerExit(*otherCollider, sender);
                break;
        }
    } else {
        switch (phase) {
            case Phase::Enter:
                handler->HandleCollisionEnter(*collision, sender);
                break;
            case Phase::Stay:
                handler->HandleCollisionStay(*collision, sender);
                break;
            case Phase::Exit:
                handler->HandleCollisionExit(*collision, sender);
                break;
        }
    }
}

// Decides from the two contact sets whether a report reaches the lists. Enter and stay record the
// object before their hooks run, so a hook asking IsInContact or HasStayFired gets the new state;
// exit forgets it only afterwards.
void CollisionDetector::OwnRouting(Phase phase, DetectionType kind, engine::SceneObject* other,
                                   const engine::Collision* collision) {
    switch (phase) {
        case Phase::Enter:
            // With _speedImpact at 5, a hit at 4.9 is dropped and one at exactly 5 counts. A
            // dropped enter leaves the object out of activeObjects, so the stay reports that
            // follow it are ignored too.
            if (kind == DetectionType::Collision && _useSpeedImpact && RelativeSpeed(collision) < _speedImpact) return;
            if (activeObjects.Contains(other)) return;
            activeObjects.Add(other);
            MatchLists(phase, kind, other);
            break;
        case Phase::Stay:
            if (!activeObjects.Contains(other) || stayTriggeredObjects.Contains(other)) return;
            stayTriggeredObjects.Add(other);
            MatchLists(phase, kind, other);
            break;
        case Phase::Exit: {
            // Removed whatever the matching gave, even when a hook destroyed the object.
            const int32_t id = other->GetInstanceID();
            MatchLists(phase, kind, other);
            activeObjects.RemoveId(id);
            stayTriggeredObjects.RemoveId(id);
            break;
        }
    }
}

// Fires the hooks of at most one entry per list, and an object that hits in all three lists fires
// all three in turn. With a tag list holding only "Player", an object tagged "Car" stops there and
// the layer list is not looked at, while an empty tag list is simply skipped.
void CollisionDetector::MatchLists(Phase phase, DetectionType kind, engine::SceneObject* other) {
    // An entry may hold events of both kinds. Those of the other kind are passed over, yet the
    // entry still counts as a hit and matching goes on to the next list.
    auto fire = [&](const std::vector<CustomEvents>& events) {
        for (const CustomEvents& e : events)
            if (e.detectionType == kind) PhaseHook(e, phase).Invoke();
    };
    // Searched from the last entry: with duplicates the later entry wins.
    if (!_targetTransform.empty()) {
        const TargetTransform* hit = nullptr;
        for (auto it = _targetTransform.rbegin(); it != _targetTransform.rend(); ++it)
            if (it->Target.get() == other) {
                hit = &*it;
                break;
            }
        if (!hit) return;
        fire(hit->Events);
    }
    if (!_targetTag.empty()) {
        const TargetTag* hit = nullptr;
        for (auto it = _targetTag.rbegin(); it != _targetTag.rend(); ++it)
            if (it->Target == other->tag()) {
                hit = &*it;
                break;
            }
        if (!hit) return;
        fire(hit->Events);
    }
    if (!_targetLayer.empty()) {
        const TargetLayer* hit = nullptr;
        for (auto it = _targetLayer.rbegin(); it != _targetLayer.rend(); ++it)
            if (LayerInMask(it->Target, other->layer())) {
                hit = &*it;
                break;
            }
        if (!hit) return;
        fire(hit->Events);
    }
}

// ---------------------------------------------------------------- handler

bool CollisionEventHandler::IsInContact(const engine::SceneObject* key) {
    activeObjects.Purge();
    return activeObjects.Contains(key);
}

size_t CollisionEventHandler::ContactCount() {
    activeObjects.Purge();
    return activeObjects.size();
}

void CollisionEventHandler::OnEnable() {
    activeObjects.Purge();
    stayTriggeredObjects.Purge();
}

void CollisionEventHandler::HandleTriggerEnter(engine::Collider& other, engine::SceneObject* sender) {
    Handle(Phase::Enter, DetectionType::Trigger, other.gameObject(), sender, nullptr);
}
void CollisionEventHandler::HandleTriggerStay(engine::Collider& other, engine::SceneObject* sender) {
    Handle(Phase::Stay, DetectionType::Trigger, other.gameObject(), sender, nullptr);
}
void CollisionEventHandler::HandleTriggerExit(engine::Collider& other, engine::SceneObject* sender) {
    Handle(Phase::Exit, DetectionType::Trigger, other.gameObject(), sender, nullptr);
}
void CollisionEventHandler::HandleCollisionEnter(const engine::Collision& c, engine::SceneObject* sender) {
    Handle(Phase::Enter, DetectionType::Collision, c.gameObject, sender, &c);
}
void CollisionEventHandler::HandleCollisionStay(const engine::Collision& c, engine::SceneObject* sender) {
    Handle(Phase::Stay, DetectionType::Collision, c.gameObject, sender, &c);
}
void CollisionEventHandler::HandleCollisionExit(const engine::Collision& c, engine::SceneObject* sender) {
    Handle(Phase::Exit, DetectionType::Collision, c.gameObject, sender, &c);
}

// Differs from the detector in its matching: the three lists are searched independently, so a miss
// in one does not stop the others, and _events fires after them whether or not anything matched.
void CollisionEventHandler::Handle(Phase phase, DetectionType kind, engine::SceneObject* key,
                                   engine::SceneObject* sender, const engine::Collision* collision) {
    if (kind != _detectionType || !key) return;
    // Speed is tested on stay reports as well: at a threshold of 5, a stay at 3 is skipped and a
    // later one at 5 can still fire. Exit is exempt, so a contact that has come to rest can still
    // end and be forgotten.
    if (kind == DetectionType::Collision && phase != Phase::Exit && _useSpeedThreshold &&
        _speedThreshold > RelativeSpeed(collision))
        return;
    activeObjects.Purge();
    stayTriggeredObjects.Purge();
    if (phase == Phase::Enter) {
        if (activeObjects.Contains(key)) return;
        activeObjects.Add(key);
    } else if (phase == Phase::Stay) {
        if (!activeObjects.Contains(key) || stayTriggeredObjects.Contains(key)) return;
        stayTriggeredObjects.Add(key);
    }
    engine::Ref<engine::SceneObject> senderRef(sender);
    engine::Ref<engine::SceneObject> keyRef(key);
    // Read while the key object is known to exist; the removal after the hooks goes by this
    // number.
    const int32_t keyId = key->GetInstanceID();
    const TargetTransform* transformHit = nullptr;
    for (auto it = _targetTransform.rbegin(); it != _targetTransform.rend(); ++it)
        if (senderRef && it->Target.get() == senderRef.get()) {
            transformHit = &*it;
            break;
        }
    // A sender that is gone (destroyed by an earlier hook) is matched by the tag of the key object.
    const std::string* tag = senderRef ? &senderRef->tag() : (keyRef ? &keyRef->tag() : nullptr);
    const TargetTag* tagHit = nullptr;
    if (tag)
        for (auto it = _targetTag.rbegin(); it != _targetTag.rend(); ++it)
            if (it->Target == *tag) {
                tagHit = &*it;
                break;
            }
    // Layers have no fallback to the key object: without a sender this list finds nothing.
    const TargetLayer* layerHit = nullptr;
    if (senderRef)
        for (auto it = _targetLayer.rbegin(); it != _targetLayer.rend(); ++it)
            if (LayerInMask(it->Target, senderRef->layer())) {
                layerHit = &*it;
                break;
            }
    // Hooks may add or remove list entries: take the hooks (shared listener sets) before calling.
    const engine::Hook<>* hooks[4] = {transformHit ? &PhaseHook(transformHit->Events, phase) : nullptr,
                                      tagHit ? &PhaseHook(tagHit->Events, phase) : nullptr,
                                      layerHit ? &PhaseHook(layerHit->Events, phase) : nullptr, nullptr};
    engine::Hook<> copies[3];
    for (int i = 0; i < 3; ++i)
        if (hooks[i]) copies[i] = *hooks[i];
    // A hook may destroy this component, so self is tested before _events is touched and again
    // before the contact state changes.
    engine::Ref<CollisionEventHandler> self(this);
    for (int i = 0; i < 3; ++i)
        if (hooks[i]) copies[i].Invoke();
    if (!self) return;
    PhaseHook(_events, phase).Invoke();
    if (!self || phase != Phase::Exit) return;
    // From here on the next enter, from whichever detector, is accepted as a new contact.
    activeObjects.RemoveId(keyId);
    stayTriggeredObjects.RemoveId(keyId);
    // The flag keeps later exits from scheduling the removal again while the delay runs. A
    // negative _delay becomes 0.
    if (_currentUseType == UseType::Once && !destructionScheduled_) {
        destructionScheduled_ = true;
        engine::Destroy(gameObject(), _delay > 0 ? _delay : 0);
    }
}

}  // namespace city
