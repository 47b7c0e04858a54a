/*
 * Sets up the world that riding tests start from and records what the bikes report over the event
 * bus. The constructor registers the content and templates before anything is instantiated, then
 * subscribes two bindings and lays a floor. Tests make a bike and a clone, mount one on the other,
 * step time and read the recorded events. The bus gets raw pointers to bindings the fixture owns,
 * so the destructor must deregister them before the members go.
 */
#pragma once
// The real rideable bikes of the game's content on a flat floor: the bike templates with their
// rider rig, camera rig and crash ragdoll, and the player's clone (a rigged humanoid that plays the
// mounting clips, whose events drive the hand and foot placement).
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/gameplay/GameplayParts.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/CameraController.h"
#include "game/bike/KestroBikeController.h"
#include "game/bike/RagdollActivator.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/vehicles/ActiveDriveableBiker.h"
#include "game/vehicles/DriveableBike.h"
#include "tests/support/HeadlessWorld.h"

namespace riding_test {

using Driveable::Core::ControllerType;
using engine::SceneObject;
using engine::Vector3;

// The pointers only observe the spawned objects and own nothing. The counters stay at zero until
// CountHooks is called.
struct Bike {
    SceneObject* root = nullptr;
    DriveableBike* drive = nullptr;
    Kestro::KestroBikeController* controller = nullptr;
    engine::Rigidbody* body = nullptr;
    ActiveDriveableBiker* biker = nullptr;
    Kestro::RagdollActivator* crash = nullptr;
    Kestro::CameraController* camera = nullptr;
    int enters = 0, exits = 0, enterStarts = 0;
};

// Holds the raw targets as they were when the event arrived, so they are valid only while those
// transforms exist.
struct IkRequest {
    int id;
    engine::Transform *lh, *rh, *lf, *rf;
};

class RidingTest : public testing_support::WorldTest {
protected:
    RidingTest() {
        content::RegisterContent(engine());

        content::gameplay::RegisterDrivingTemplates();
        ikBinding_ = std::make_unique<Tovrin::Events::EventBinding<Driveable::Core::OnProvideIK>>(
            [this](Driveable::Core::OnProvideIK e) {
                ik.push_back({e.instanceID, e.leftHand.get(), e.rightHand.get(), e.leftFoot.get(), e.rightFoot.get()});
            });
        Tovrin::Events::EventBus<Driveable::Core::OnProvideIK>::Register(ikBinding_.get());
        controllerBinding_ = std::make_unique<Tovrin::Events::EventBinding<Driveable::Core::OnControllerChanged>>(
            [this](Driveable::Core::OnControllerChanged e) { changes.push_back(e.controller); });
        Tovrin::Events::EventBus<Driveable::Core::OnControllerChanged>::Register(controllerBinding_.get());
        SceneObject* floor = Make("Floor");
        // The box is 1 thick and centred at y = -0.5, which puts its top face at y = 0.
        floor->AddComponent<engine::BoxCollider>()->SetSize({1000, 1, 1000});
        floor->transform()->SetPosition({0, -0.5f, 0});
    }
    ~RidingTest() override {
        Tovrin::Events::EventBus<Driveable::Core::OnProvideIK>::Deregister(ikBinding_.get());
        Tovrin::Events::EventBus<Driveable::Core::OnControllerChanged>::Deregister(controllerBinding_.get());
        // This counter is static and outlives the fixture, so it is reset for the next test in the
        // same process.
        ActiveDriveableBiker::index = 0;
    }

    Bike MakeBike(int model, Vector3 at, engine::Quaternion rotation = engine::Quaternion::identity) {
        Bike b;
        b.root = engine::Instantiate(engine::FindTemplate(content::gameplay::DriveableBikeTemplateName(model)), at,
                                     rotation);
        b.drive = b.root->GetComponent<DriveableBike>();
        b.controller = b.root->GetComponent<Kestro::KestroBikeController>();
        b.body = b.root->GetComponent<engine::Rigidbody>();
        b.biker = b.root->GetComponentInChildren<ActiveDriveableBiker>(true);
        b.crash = b.root->GetComponent<Kestro::RagdollActivator>();
        // A bike without a crash component gets a null camera instead of a null dereference.
        b.camera = b.crash ? b.crash->cameraController.get() : nullptr;
        return b;
    }
    // The listeners capture the struct by reference: call this on the variable the test keeps,
    // which must outlive the bike's events. A copy's counters would not move, and a second call
    // would count each event twice.
    void CountHooks(Bike& b) {
        b.drive->OnDriveableEnterEvent.AddListener([&b] { ++b.enters; });
        b.drive->OnDriveableExitEvent.AddListener([&b] { ++b.exits; });
        b.drive->OnDriveableEnterStartEvent.AddListener([&b] { ++b.enterStarts; });
    }
    engine::Transform* MakeClone(Vector3 at) {
        SceneObject* clone = engine::Instantiate(engine::FindTemplate("PlayerClone"), at, engine::Quaternion::identity);
        return clone->transform();
    }
    // Mounts and waits until the bike is ridden.
    void Mount(Bike& b, engine::Transform* clone) {
        // Entering takes simulated time, so the world is stepped for 2.2 seconds before the test
        // goes on.
        b.drive->EnterDriveable(clone);
        StepSeconds(2.2f);
    }
    // Returns copies in arrival order. The record is never cleared here, so it covers the whole
    // test so far.
    std::vector<IkRequest> IkFor(int id) const {
        std::vector<IkRequest> out;
        for (const IkRequest& r : ik)
            if (r.id == id) out.push_back(r);
        return out;
    }

    std::vector<IkRequest> ik;
    std::vector<ControllerType> changes;

private:
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnProvideIK>> ikBinding_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnControllerChanged>> controllerBinding_;
};

}  // namespace riding_test
