/*
 * Builds a rideable bike and a floor in code, so that controller tests need no content assets. The
 * bike is assembled inside a template builder: first the body and the chain of pivots, then the
 * controller with its references, key bindings and optional sounds, and last the layer for the
 * whole hierarchy. Instantiating the template places the bike, and the builder hands the
 * controller out through a captured pointer. Wheel radii and pivot offsets must stay consistent
 * with each other, because tests compare measured distances with numbers worked out from them.
 */
#include "tests/game/bike/BikeTestRig.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/BikeSounds.h"
#include "game/bike/SkidmarkController.h"

namespace bike_test {
using engine::KeyCode;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {
// Position and angles are relative to the parent, so offsets add up along the pivot chain.
Transform* Node(const std::string& name, Transform* parent, Vector3 local, Vector3 euler = Vector3::zero) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(local);
    o->transform()->SetLocalRotation(Quaternion::Euler(euler));
    return o->transform();
}

engine::AudioSource* Source(SceneObject* on, std::shared_ptr<engine::AudioClip> clip, bool loop) {
    auto* s = on->AddComponent<engine::AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    // Loops start by themselves and are then heard or silenced through mute and volume; a one-shot
    // such as the gear change waits to be played.
    s->playOnAwake = loop;
    return s;
}
}  // namespace

Kestro::KestroBikeController* MakeTestBike(Vector3 at, RigOptions options) {
    Kestro::KestroBikeController* made = nullptr;
    auto marks = engine::MakeTemplate("TestSkidmarks", [] {
        SceneObject* o = SceneObject::Create("Skidmarks");
        o->AddComponent<Kestro::SkidmarkController>();
        return o;
    });
    auto smoke = engine::MakeTemplate("TestTireSmoke", [] {
        SceneObject* o = SceneObject::Create("TireSmoke");
        auto* ps = o->AddComponent<engine::ParticleSystem>();
        ps->main.playOnAwake = false;
        return o;
    });
    // The builder captures by reference, so it may run only while this function's locals (made,
    // marks, smoke, options) are alive. Do not keep the template for later use.
    auto bike = engine::MakeTemplate("TestBike", [&] {
        SceneObject* root = SceneObject::Create("TestBike");
        Transform* t = root->transform();
        auto* rb = root->AddComponent<engine::Rigidbody>();
        rb->SetMass(200);
        // The body itself does not tip over; heading, wheelie and lean are shown by the child
        // pivots, which is why tests read angles from those.
        rb->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
        auto* capsule = root->AddComponent<engine::CapsuleCollider>();
        capsule->SetDirection(2);
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.6f);
        // The capsule lies along z with its underside at 0.85 - 0.3 = 0.55 m, clear of the floor,
        // so a settled bike is carried by its suspension and not by this collider.
        capsule->SetCenter({0, 0.85f, 0});

        Transform* rotator = Node("Rotator", t, Vector3::zero);
        // The wheelie pivot sits under the rear axle, so the pitch lifts the front about the rear
        // wheel. The lean node moves forward again by the same 0.7 m, which cancels the shift for
        // everything below it.
        Transform* wheelie = Node("WheelieTransform", rotator, {0, 0, -0.7f});
        Transform* lean = Node("LeanTransform", wheelie, {0, 0, 0.7f});
        Transform* rearMount = Node("RearWheelParent", lean, {0, 0.24f, -0.7f});
        Transform* rearWheel = Node("RearWheel", rearMount, Vector3::zero);
        // The 0.7 m fork raked by 15 degrees ends at y = 0.916 - 0.676 = 0.24 and z = 0.519 +
        // 0.181 = 0.70. That matches the rear mount's height and gives the 1.4 m wheelbase; change
        // one of these numbers and the others must follow.
        Transform* fork = Node("ForkPivot", lean, {0, 0.916f, 0.519f}, {-15, 0, 0});
        Transform* steering = Node("BikeSteering", fork, Vector3::zero);
        Transform* frontMount = Node("FrontWheelParent", steering, {0, -0.7f, 0});
        Transform* frontWheel = Node("FrontWheel", frontMount, Vector3::zero);

        auto* c = root->AddComponent<Kestro::KestroBikeController>();
        Kestro::BikeReferences& r = c->bikeReferences;
        r.Rotator = rotator;
        r.WheelieTransform = wheelie;
        r.LeanTransform = lean;
        r.FrontWheelParent = frontMount;
        r.RearWheelParent = rearMount;
        r.FrontWheel = frontWheel;
        r.RearWheel = rearWheel;
        r.BikeSteering = steering;
        r.BikeRb = rb;
        r.collider = capsule;
        // A reference left empty here makes the controller log a warning, which a test looks for.
        if (options.skidmarks) r.skidmarksPrefab = marks;
        if (options.smoke) r.tireSmokePrefab = smoke;
        c->bikeGeometry.FrontWheelRadius = 0.32f;
        c->bikeGeometry.RearWheelRadius = 0.32f;
        c->bikeGeometry.RearWheelWidth = 0.18f;
        Kestro::BikeInput& in = c->bikeInput;
        in.Accelerate = KeyCode::W;
        in.Reverse = KeyCode::S;
        in.SteeringLeft = KeyCode::A;
        in.SteeringRight = KeyCode::D;
        in.HandBrake = KeyCode::Space;
        in.Wheelie = KeyCode::LeftShift;
        if (options.sounds) {
            c->bikeAudio.engineSound = Source(root, Kestro::BikeEngineLoopClip(), true);
            c->bikeAudio.gearShiftSound =
                Source(Node("GearShift", t, Vector3::zero)->gameObject(), Kestro::BikeGearShiftClip(), false);
            c->bikeAudio.SkidSound =
                Source(Node("Skid", t, Vector3::zero)->gameObject(), Kestro::BikeSkidLoopClip(), true);
        }
        // Has to come after the sound nodes too, since it reaches just the children that exist by
        // now.
        root->SetLayerRecursively(2);  // the wheel rays must not see the bike itself
        made = c;
        return root;
    });
    SceneObject* root = engine::Instantiate(bike, at, Quaternion::identity);
    (void)root;
    return made;
}

SceneObject* MakeFloor() {
    SceneObject* floor = SceneObject::Create("Floor");
    floor->AddComponent<engine::BoxCollider>()->SetSize({1000, 1, 1000});
    // Half the 1 m thickness, which brings the top face to y = 0.
    floor->transform()->SetPosition({0, -0.5f, 0});
    return floor;
}

}  // namespace bike_test
