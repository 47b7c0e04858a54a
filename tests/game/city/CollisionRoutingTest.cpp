// Contact routing: which hooks a detector fires for which object, contact state per phase, the
// speed test, the handler it notifies (its lists, its key, single use), and dead objects.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/city/CollisionDetector.h"
#include "game/city/CollisionEventHandler.h"
#include "tests/support/HeadlessWorld.h"

namespace city_test {
namespace {

using city::CollisionDetector;
using city::CollisionEventHandler;
using engine::SceneObject;
using engine::Vector3;
using Kind = CollisionDetector::DetectionType;

// A detector is driven mostly by calling its trigger and collision methods by hand, with colliders
// and contacts made for the purpose; one test near the middle lets the physics world do it. Hooks
// made by the fixture count themselves in one shared map under a name and a phase, so a test reads
// which list answered and how often. HandlerTest, further down, reuses all this with detectors
// whose lists are empty, so what fires there comes from the handler on the touched object. Counts
// add up over a whole test unless it clears the map.
class RoutingTest : public testing_support::WorldTest {
protected:
    // Reading a missing key creates it at zero, so a hook that never fired compares equal to 0 and
    // needs no entry beforehand.
    std::map<std::string, int> fired;

    // The listeners keep their own copy of the name, so they stay valid when the events are moved
    // into a detector's list and the caller's string is gone. Events("tag") counts an enter under
    // "tag.enter". A test that sends collisions has to pass Kind::Collision, because hooks of the
    // other kind stay silent.
    CollisionDetector::CustomEvents Events(const std::string& name, Kind kind = Kind::Trigger) {
        CollisionDetector::CustomEvents e;
        e.detectionType = kind;
        e.OnEnterEvent.AddListener([this, name] { ++fired[name + ".enter"]; });
        e.OnStayEvent.AddListener([this, name] { ++fired[name + ".stay"]; });
        e.OnExitEvent.AddListener([this, name] { ++fired[name + ".exit"]; });
        return e;
    }
    // A handler's event carries no kind of its own here; the kind is set once for the whole
    // handler in _detectionType. The keys have the same form as those of Events, so names must
    // differ when a test uses both.
    CollisionEventHandler::Event HandlerEvents(const std::string& name) {
        CollisionEventHandler::Event e;
        e.OnEnterEvent.AddListener([this, name] { ++fired[name + ".enter"]; });
        e.OnStayEvent.AddListener([this, name] { ++fired[name + ".stay"]; });
        e.OnExitEvent.AddListener([this, name] { ++fired[name + ".exit"]; });
        return e;
    }
    // The layer is an index, while the lists and the interaction filter take bit masks: layer 8 is
    // matched by 1 << 8. The collider is needed because ColliderOf dereferences it.
    SceneObject* Other(const std::string& name, const std::string& tag, int layer) {
        SceneObject* o = Make(name);
        o->SetTag(tag);
        o->SetLayer(layer);
        o->AddComponent<engine::BoxCollider>();
        return o;
    }
    // The default mask has all bits set, so no object is filtered out by its layer. Own events are
    // switched on so that the detector's lists take part; Sender in HandlerTest leaves that switch
    // alone.
    CollisionDetector* Detector(int layers = ~0) {
        SceneObject* o = Make("Detector");
        auto* d = o->AddComponent<CollisionDetector>();
        d->_interactionLayers = layers;
        d->_useOwnEvents = true;
        return d;
    }
    // There is no null check, so the object must already have a collider.
    static engine::Collider& ColliderOf(SceneObject* o) { return *o->GetComponent<engine::Collider>(); }
    // The velocity lies along one axis, so its length is exactly the speed passed in and can be
    // compared with a threshold without rounding from other axes.
    static engine::Collision Contact(SceneObject* o, float speed) {
        engine::Collision c;
        c.gameObject = o;
        c.collider = o->GetComponent<engine::Collider>();
        c.relativeVelocity = Vector3(0, 0, speed);
        return c;
    }
};

// Tag list then layer list: the layer hooks fire only after a tag hit, and only on a layer hit.
TEST_F(RoutingTest, TagAndLayerListsMatchInOrder) {
    // The last two fields are how often each list's enter hook should fire for a single enter.
    struct Case {
        const char* tag;
        int layer;
        int tagHooks, layerHooks;
    };
    const Case cases[] = {
        {"Car", 8, 1, 1},   // both match
        {"Car", 9, 1, 0},   // tag matches, the layer does not: the tag entry fires alone
        {"Bike", 8, 0, 0},  // no tag hit stops the matching before the layer list
        {"car", 8, 0, 0},   // tags are case-sensitive
    };
    for (const Case& c : cases) {
        fired.clear();
        // A new detector for each row means that no contact left from the row before can swallow
        // this row's enter.
        CollisionDetector* d = Detector();
        CollisionDetector::TargetTag tag{"Car", {}};
        tag.Events.push_back(Events("tag"));
        d->_targetTag.push_back(std::move(tag));
        // The mask 1 << 8 is 256, which holds layer 8 and not layer 9; that is what separates the
        // first two rows.
        CollisionDetector::TargetLayer layer{1 << 8, {}};
        layer.Events.push_back(Events("layer"));
        d->_targetLayer.push_back(std::move(layer));
        SceneObject* o = Other("O", c.tag, c.layer);
        d->OnTriggerEnter(ColliderOf(o));
        EXPECT_EQ(fired["tag.enter"], c.tagHooks) << c.tag << " " << c.layer;
        EXPECT_EQ(fired["layer.enter"], c.layerHooks) << c.tag << " " << c.layer;
        // Both go at once, not at the next step, so nothing of this row is left when the next one
        // makes objects with the same names.
        engine().DestroyImmediate(d->gameObject());
        engine().DestroyImmediate(o);
    }
}

// Two entries name the same object and only the later one answers. A hit in the transform list
// then lets the tag list be asked as well, so one enter gives second 1, first 0 and tag 1.
TEST_F(RoutingTest, TransformListComesFirstAndTheLaterDuplicateWins) {
    CollisionDetector* d = Detector();
    SceneObject* o = Other("O", "Car", 0);
    // It has the same tag and layer as the listed object, so the transform list is the only thing
    // that can tell them apart.
    SceneObject* stranger = Other("Stranger", "Car", 0);
    CollisionDetector::TargetTransform first{o, {}};
    first.Events.push_back(Events("first"));
    CollisionDetector::TargetTransform second{o, {}};
    second.Events.push_back(Events("second"));
    d->_targetTransform.push_back(std::move(first));
    d->_targetTransform.push_back(std::move(second));
    CollisionDetector::TargetTag tag{"Car", {}};
    tag.Events.push_back(Events("tag"));
    d->_targetTag.push_back(std::move(tag));

    d->OnTriggerEnter(ColliderOf(o));
    EXPECT_EQ(fired["second.enter"], 1);
    EXPECT_EQ(fired["first.enter"], 0);
    EXPECT_EQ(fired["tag.enter"], 1);
    // Not in the transform list: the tag list is never consulted.
    d->OnTriggerEnter(ColliderOf(stranger));
    EXPECT_EQ(fired["tag.enter"], 1);
}

// Two enters count as 1 and three stays as 1. The exit ends the contact, so the next enter and
// stay bring both counts to 2, while the exit count stays at 1.
TEST_F(RoutingTest, EnterOncePerContactStayOnceExitAlwaysAndTouchingAgainFiresAgain) {
    CollisionDetector* d = Detector();
    CollisionDetector::TargetTag tag{"Car", {}};
    tag.Events.push_back(Events("car"));
    tag.Events.push_back(Events("bump", Kind::Collision));  // the other kind stays silent
    d->_targetTag.push_back(std::move(tag));
    SceneObject* o = Other("O", "Car", 0);
    engine::Collider& c = ColliderOf(o);
    d->OnTriggerEnter(c);
    d->OnTriggerEnter(c);  // a second collider pair of the same object
    d->OnTriggerStay(c);
    d->OnTriggerStay(c);
    d->OnTriggerStay(c);
    // Being in contact and having fired the stay hook are separate marks for each object. The exit
    // must clear both: a stay mark left behind would silence the stay hook of the next contact.
    EXPECT_TRUE(d->IsInContact(o));
    EXPECT_TRUE(d->HasStayFired(o));
    d->OnTriggerExit(c);
    EXPECT_FALSE(d->IsInContact(o));
    EXPECT_FALSE(d->HasStayFired(o));
    d->OnTriggerEnter(c);
    d->OnTriggerStay(c);
    EXPECT_EQ(fired["car.enter"], 2);
    EXPECT_EQ(fired["car.stay"], 2);
    EXPECT_EQ(fired["car.exit"], 1);
    EXPECT_EQ(fired["bump.enter"] + fired["bump.stay"] + fired["bump.exit"], 0);
}

// A rejected enter leaves no contact on record, and a stay without a recorded contact fires
// nothing. That is why the first stay, at 4.9, is silent while the later one at only 0.1 fires: by
// then an enter at 5.0 has been accepted.
TEST_F(RoutingTest, ASlowCollisionRecordsNothingButStillRunsTheExitMatching) {
    CollisionDetector* d = Detector();
    d->_useSpeedImpact = true;
    d->_speedImpact = 5;
    CollisionDetector::TargetTag tag{"Car", {}};
    tag.Events.push_back(Events("hit", Kind::Collision));
    d->_targetTag.push_back(std::move(tag));
    SceneObject* o = Other("O", "Car", 0);

    d->OnCollisionEnter(Contact(o, 4.9f));
    d->OnCollisionStay(Contact(o, 4.9f));
    EXPECT_FALSE(d->IsInContact(o));
    // The exit hook fires with no contact on record and at speed 0, so code behind an exit hook
    // cannot count on an enter having come first.
    d->OnCollisionExit(Contact(o, 0));
    EXPECT_EQ(fired["hit.enter"], 0);
    EXPECT_EQ(fired["hit.stay"], 0);
    EXPECT_EQ(fired["hit.exit"], 1);

    d->OnCollisionEnter(Contact(o, 5.0f));  // exactly the threshold passes
    d->OnCollisionStay(Contact(o, 0.1f));   // stays have no speed test
    EXPECT_EQ(fired["hit.enter"], 1);
    EXPECT_EQ(fired["hit.stay"], 1);
}

// The detector accepts only layer 3. The outside object has the listed tag and a handler with
// hooks, so either count would rise if the layer were checked after the matching or after the
// handler was told.
TEST_F(RoutingTest, ObjectsOutsideTheInteractionLayersAreIgnoredCompletely) {
    CollisionDetector* d = Detector(1 << 3);
    CollisionDetector::TargetTag tag{"Car", {}};
    tag.Events.push_back(Events("car"));
    d->_targetTag.push_back(std::move(tag));
    SceneObject* outside = Other("Outside", "Car", 4);
    auto* handler = outside->AddComponent<CollisionEventHandler>();
    handler->_events = HandlerEvents("handler");
    d->OnTriggerEnter(ColliderOf(outside));
    EXPECT_EQ(fired["car.enter"], 0);
    EXPECT_EQ(fired["handler.enter"], 0) << "the handler is not told either";
    // The same tag on the accepted layer does fire, which shows that the zero above came from the
    // layer and not from a tag entry that never works.
    SceneObject* inside = Other("Inside", "Car", 3);
    d->OnTriggerEnter(ColliderOf(inside));
    EXPECT_EQ(fired["car.enter"], 1);
}

// An object can vanish in the middle of a contact. If it stayed on record, a pooled one would come
// back as already touching and its enter hook would be swallowed.
TEST_F(RoutingTest, ADestroyedOrDeactivatedObjectLeavesTheContactSets) {
    CollisionDetector* d = Detector();
    CollisionDetector::TargetTag tag{"Car", {}};
    tag.Events.push_back(Events("car"));
    d->_targetTag.push_back(std::move(tag));
    SceneObject* gone = Other("Gone", "Car", 0);
    SceneObject* pooled = Other("Pooled", "Car", 0);
    d->OnTriggerEnter(ColliderOf(gone));
    // The stay gives this object both marks, contact and stay, before it is destroyed.
    d->OnTriggerStay(ColliderOf(gone));
    d->OnTriggerEnter(ColliderOf(pooled));
    ASSERT_EQ(d->ContactCount(), 2u);
    // Neither leaves with an exit report reaching the detector.
    engine().DestroyImmediate(gone);
    pooled->SetActive(false);
    EXPECT_EQ(d->ContactCount(), 0u);
    // Back from the pool, it is a new contact: its enter hooks fire again.
    pooled->SetActive(true);
    d->OnTriggerEnter(ColliderOf(pooled));
    // The three enters are the destroyed object, the pooled one, and the pooled one again after
    // its return.
    EXPECT_EQ(fired["car.enter"], 3);
    EXPECT_TRUE(d->IsInContact(pooled));
}

// Here the hooks are reached through real overlaps. The zone's box extends 2 units from its
// centre, so a car at z -6 is outside and a car at z 0 is inside.
TEST_F(RoutingTest, ThroughThePhysicsWorldADetectorSeesEnterStayExitAndTheDestroyedObjectGoes) {
    SceneObject* zone = Make("Zone");
    auto* box = zone->AddComponent<engine::BoxCollider>();
    box->SetSize({4, 4, 4});
    box->SetIsTrigger(true);
    auto* d = zone->AddComponent<CollisionDetector>();
    d->_interactionLayers = ~0;
    d->_useOwnEvents = true;
    CollisionDetector::TargetLayer layer{1 << 9, {}};
    layer.Events.push_back(Events("zone"));
    d->_targetLayer.push_back(std::move(layer));

    SceneObject* car = Other("Car", "Vehicle", 9);
    car->transform()->SetPosition({0, 0, -6});
    auto* rb = car->AddComponent<engine::Rigidbody>();
    // A kinematic body is not moved by gravity or contacts, so the car stays where the test puts
    // it.
    rb->SetIsKinematic(true);
    // One step is run with the two apart, so the later enter comes from the car's move and not
    // from an overlap at the start.
    Step();
    car->transform()->SetPosition({0, 0, 0});
    Step(5);
    EXPECT_EQ(fired["zone.enter"], 1);
    // The overlap lasts several steps, yet the count is 1, because stay fires once per contact and
    // not once per step.
    EXPECT_EQ(fired["zone.stay"], 1);
    EXPECT_TRUE(d->IsInContact(car));
    engine().Destroy(car);
    Step(2);
    EXPECT_EQ(d->ContactCount(), 0u);
    // Destroying the car inside the zone counts as leaving it: the exit hook fires, and a second
    // step does not fire it again.
    EXPECT_EQ(fired["zone.exit"], 1);
}

// ---------------------------------------------------------------- the handler

class HandlerTest : public RoutingTest {
protected:
    // A detector with no lists of its own that only tells the handler.
    CollisionDetector* Sender(const std::string& name, const std::string& tag, int layer) {
        SceneObject* o = Make(name);
        o->SetTag(tag);
        o->SetLayer(layer);
        auto* d = o->AddComponent<CollisionDetector>();
        // The full mask lets a sender tell handlers on any layer. The sender gets no collider, so
        // it makes no physics contacts of its own and each contact has to be sent by hand.
        d->_interactionLayers = ~0;
        return d;
    }
};

TEST_F(HandlerTest, FiresTheSendersTransformTagAndLayerHooksThenItsOwn) {
    CollisionDetector* sender = Sender("Sender", "Police", 5);
    SceneObject* prop = Other("Prop", "Prop", 0);
    auto* h = prop->AddComponent<CollisionEventHandler>();
    // Handlers are single use unless told otherwise, and this one has to serve a second sender
    // after its first contact has ended.
    h->_currentUseType = CollisionEventHandler::UseType::Multiple;
    std::string order;
    // Each hook appends its letter, so the string records the order as well as the set of hooks.
    // The letters are literals and may be kept as pointers; the string is a local taken by
    // reference, so no enter may reach these hooks after the test body returns.
    auto hook = [&order](const char* n) {
        CollisionEventHandler::Event e;
        e.OnEnterEvent.AddListener([&order, n] { order += n; });
        return e;
    };
    // The lists are filled in the order layer, tag, transform, the reverse of the expected firing
    // order, so "XTLO" cannot come from the order of setup.
    h->_targetLayer.push_back({1 << 5, hook("L")});
    h->_targetTag.push_back({"Police", hook("T")});
    h->_targetTransform.push_back({sender->gameObject(), hook("X")});
    h->_events = hook("O");
    sender->OnTriggerEnter(ColliderOf(prop));
    EXPECT_EQ(order, "XTLO");
    // Each list on its own: a sender on another layer misses only the layer hook.
    order.clear();
    CollisionDetector* other = Sender("Other", "Police", 6);
    // The contact must end first: the handler keeps one contact for its own object, so an enter
    // from the other sender would be ignored while this one lasts.
    sender->OnTriggerExit(ColliderOf(prop));
    order.clear();
    other->OnTriggerEnter(ColliderOf(prop));
    // The second sender is not the listed object and its layer 6 is not in 1 << 5, so X and L drop
    // out. Its tag still matches, and the handler's own hook fires regardless of the lists.
    EXPECT_EQ(order, "TO");
}

// The delay runs from the exit. Counted from the enter, 5 s would be up 2 s after the exit, and
// the check made 4.9 s after the exit would fail.
TEST_F(HandlerTest, ASingleUseHandlerFiresOnceAndGoesItsDelayAfterTheContactEnds) {
    CollisionDetector* sender = Sender("Car", "Vehicle", 0);
    SceneObject* prop = Other("Cone", "Prop", 0);
    auto* h = prop->AddComponent<CollisionEventHandler>();  // Once, 5 s by default
    h->_events = HandlerEvents("cone");
    // The Ref tests false once the object is destroyed; the plain pointer would be left dangling
    // and could not be asked.
    engine::Ref<SceneObject> propRef(prop);
    sender->OnTriggerEnter(ColliderOf(prop));
    sender->OnTriggerStay(ColliderOf(prop));
    StepSeconds(3);
    sender->OnTriggerExit(ColliderOf(prop));
    EXPECT_TRUE(h->destructionScheduled());
    StepSeconds(4.9f);
    ASSERT_TRUE(propRef) << "still there before its delay is up";
    StepSeconds(0.2f);
    EXPECT_FALSE(propRef);
    EXPECT_EQ(fired["cone.enter"], 1);
    EXPECT_EQ(fired["cone.stay"], 1);
    EXPECT_EQ(fired["cone.exit"], 1);
}

TEST_F(HandlerTest, AMultipleUseHandlerKeepsRoutingAndANonPositiveDelayRemovesAtOnce) {
    CollisionDetector* sender = Sender("Car", "Vehicle", 0);
    SceneObject* reusable = Other("Reusable", "Prop", 0);
    auto* h = reusable->AddComponent<CollisionEventHandler>();
    h->_currentUseType = CollisionEventHandler::UseType::Multiple;
    h->_events = HandlerEvents("r");
    // Each round is a whole contact, so three rounds must give three enters and leave no removal
    // scheduled.
    for (int i = 0; i < 3; ++i) {
        sender->OnTriggerEnter(ColliderOf(reusable));
        sender->OnTriggerExit(ColliderOf(reusable));
        Step();
    }
    EXPECT_EQ(fired["r.enter"], 3);
    EXPECT_FALSE(h->destructionScheduled());

    SceneObject* once = Other("Once", "Prop", 0);
    // The use type is left at single use, so the delay is the only setting that differs from the
    // default handler.
    once->AddComponent<CollisionEventHandler>()->_delay = 0;
    engine::Ref<SceneObject> onceRef(once);
    sender->OnTriggerEnter(ColliderOf(once));
    sender->OnTriggerExit(ColliderOf(once));
    // Even with no delay the removal is looked for only after a step has run.
    Step();
    EXPECT_FALSE(onceRef);
}

TEST_F(HandlerTest, ATriggerHandlerIgnoresCollisionsAndTheSpeedThresholdGatesEnterAndStay) {
    CollisionDetector* sender = Sender("Car", "Vehicle", 0);
    SceneObject* prop = Other("Prop", "Prop", 0);
    auto* h = prop->AddComponent<CollisionEventHandler>();
    h->_currentUseType = CollisionEventHandler::UseType::Multiple;
    h->_events = HandlerEvents("own");
    // The speed of 20 is high and no threshold is on yet, so the silence can only come from the
    // handler's kind, which is Trigger by default.
    sender->OnCollisionEnter(Contact(prop, 20));
    sender->OnCollisionExit(Contact(prop, 0));
    EXPECT_EQ(fired["own.enter"] + fired["own.exit"], 0);

    h->_detectionType = CollisionEventHandler::DetectionType::Collision;
    h->_useSpeedThreshold = true;
    h->_speedThreshold = 5;
    sender->OnCollisionEnter(Contact(prop, 4));
    sender->OnCollisionStay(Contact(prop, 4));
    EXPECT_EQ(fired["own.enter"] + fired["own.stay"], 0);
    // This enter passes the threshold of 5 and opens the contact; of the two stays after it, only
    // the one at speed 6 counts. The detector's own speed test differs, as it leaves stays alone.
    sender->OnCollisionEnter(Contact(prop, 6));
    sender->OnCollisionStay(Contact(prop, 4));  // gated too
    sender->OnCollisionStay(Contact(prop, 6));
    EXPECT_EQ(fired["own.enter"], 1);
    EXPECT_EQ(fired["own.stay"], 1);
}

TEST_F(HandlerTest, ContactStateIsKeyedByTheHandlersOwnObject) {
    // Two detectors touch the same prop: the second one's enter is ignored until the first exits.
    CollisionDetector* first = Sender("First", "Vehicle", 0);
    CollisionDetector* second = Sender("Second", "Vehicle", 0);
    SceneObject* prop = Other("Prop", "Prop", 0);
    auto* h = prop->AddComponent<CollisionEventHandler>();
    h->_currentUseType = CollisionEventHandler::UseType::Multiple;
    h->_events = HandlerEvents("prop");
    first->OnTriggerEnter(ColliderOf(prop));
    second->OnTriggerEnter(ColliderOf(prop));
    EXPECT_EQ(fired["prop.enter"], 1);
    // One exit ends the contact for the handler as a whole, although the second detector never
    // reported leaving. The second detector's next enter is then accepted and takes the count from
    // 1 to 2.
    first->OnTriggerExit(ColliderOf(prop));
    second->OnTriggerEnter(ColliderOf(prop));
    EXPECT_EQ(fired["prop.enter"], 2);
    EXPECT_TRUE(h->IsInContact(prop));
}

// With a null sender there is no sender tag to compare, so the handler falls back on the object it
// keys its contact by, which is the prop itself. The "Prop" entry fires and the "Police" entry
// does not.
TEST_F(HandlerTest, AGoneSenderIsMatchedByTheTagOfTheKeyObject) {
    CollisionDetector* sender = Sender("Sender", "Police", 0);
    SceneObject* prop = Other("Prop", "Prop", 0);
    auto* h = prop->AddComponent<CollisionEventHandler>();
    h->_currentUseType = CollisionEventHandler::UseType::Multiple;
    CollisionEventHandler::Event police, own;
    int policeExits = 0, propExits = 0;
    police.OnExitEvent.AddListener([&] { ++policeExits; });
    own.OnExitEvent.AddListener([&] { ++propExits; });
    h->_targetTag.push_back({"Police", police});
    h->_targetTag.push_back({"Prop", own});
    // The contact is opened by a live sender and then closed by calling the handler directly,
    // since that is where a null sender can be passed.
    sender->OnTriggerEnter(ColliderOf(prop));
    h->HandleTriggerExit(ColliderOf(prop), nullptr);
    EXPECT_EQ(policeExits, 0);
    EXPECT_EQ(propExits, 1);
}

}  // namespace
}  // namespace city_test
