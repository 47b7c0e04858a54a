/*
 * Assembles the helicopter from primitive meshes under one root and wires up its physics, rotors,
 * sound and exhaust. BuildHelicopter adds the body, the colliders and the two rotor pivots, then
 * gives the rotor controllers to the flight controller on the root and leaves all three switched
 * off. The exhaust callback reads those same controllers, so the smoke needs no engine state of
 * its own. Materials and meshes come from one set that repeated builds share.
 */
#include "content/vehicles/Helicopter.h"

#include <algorithm>
#include <memory>
#include <string>

#include "content/model/ModelParts.h"
#include "content/vehicles/ExhaustSmoke.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "packages/heli/HelicopterController.h"
#include "packages/heli/MainRotorController.h"
#include "packages/heli/RotorSound.h"
#include "packages/heli/SubRotorController.h"

namespace content {
using engine::Color;
using engine::PrimitiveType;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

using model::MeshPart;
using model::Paint;
SceneObject* Point(const std::string& name, Transform* parent, Vector3 position, Vector3 euler = Vector3::zero) {
    return model::Marker(name, parent, position, euler);
}

struct HeliLook {
    std::shared_ptr<engine::Material> paint, stripe, glass, metal, blade, dark;
    std::shared_ptr<engine::Mesh> cube, sphere, cylinder;
};


// The set is made on the first call and kept until the program ends, so building another
// helicopter creates no new materials or meshes here.
const HeliLook& Look() {
    static const HeliLook look = [] {
        HeliLook l;
        l.paint = Paint("HeliPaint", Color(0.86f, 0.2f, 0.14f));
        l.stripe = Paint("HeliStripe", Color(0.95f, 0.93f, 0.88f));
        l.glass = Paint("HeliGlass", Color(0.32f, 0.52f, 0.66f, 0.6f), "Transparent");
        l.metal = Paint("HeliMetal", Color(0.55f, 0.56f, 0.6f));
        l.blade = Paint("HeliBlade", Color(0.14f, 0.14f, 0.16f));
        l.dark = Paint("HeliTrim", Color(0.22f, 0.22f, 0.25f));
        l.cube = engine::Mesh::CreatePrimitive(PrimitiveType::Cube);
        l.sphere = engine::Mesh::CreatePrimitive(PrimitiveType::Sphere);
        l.cylinder = engine::Mesh::CreatePrimitive(PrimitiveType::Cylinder);
        return l;
    }();
    return look;
}



void BuildBody(Transform* root) {
    const HeliLook& l = Look();
    Transform* body = SceneObject::Create("Body", root)->transform();
    // Cabin: a rounded pod, a white belly stripe and a tinted canopy over the front half.
    MeshPart("Cabin", body, l.sphere, l.paint, {0, 1.45f, 0.2f}, {2.1f, 1.9f, 3.4f});
    // At its own centre height of 1.2 the belly reaches 1.07 to each side while the cabin reaches
    // about 1.01, so the stripe stands just proud of the paint there.
    MeshPart("Belly", body, l.sphere, l.stripe, {0, 1.2f, 0.15f}, {2.14f, 1.2f, 3.3f});
    MeshPart("Canopy", body, l.sphere, l.glass, {0, 1.7f, 1.05f}, {1.8f, 1.45f, 1.9f});
    MeshPart("DoorLeft", body, l.cube, l.dark, {-1.0f, 1.45f, 0.45f}, {0.04f, 0.9f, 0.05f});
    MeshPart("DoorRight", body, l.cube, l.dark, {1.0f, 1.45f, 0.45f}, {0.04f, 0.9f, 0.05f});
    // Engine cowling and exhaust behind the rotor mast.
    MeshPart("Cowling", body, l.cube, l.paint, {0, 2.35f, -0.55f}, {1.0f, 0.55f, 1.6f});
    // Turned 90 degrees about X to lie along the machine. The smoke in BuildHelicopter starts at
    // the same height just behind it, at z -1.62, so the two have to be moved together.
    MeshPart("Exhaust", body, l.cylinder, l.dark, {0, 2.4f, -1.45f}, {0.28f, 0.15f, 0.28f}, {90, 0, 0});
    MeshPart("Mast", body, l.cylinder, l.metal, {0, 2.75f, -0.1f}, {0.16f, 0.2f, 0.16f});
    // Tail: a boom narrowing toward the fin (two sections), fin, stabiliser and the rotor guard.
    MeshPart("TailBoom", body, l.cylinder, l.paint, {0, 1.75f, -2.9f}, {0.42f, 1.1f, 0.42f}, {90, 0, 0});
    MeshPart("TailBoomEnd", body, l.cylinder, l.paint, {0, 1.85f, -4.9f}, {0.26f, 1.1f, 0.26f}, {88, 0, 0});
    MeshPart("TailFin", body, l.cube, l.paint, {0, 2.35f, -5.9f}, {0.1f, 1.2f, 0.7f}, {-20, 0, 0});
    MeshPart("TailSkid", body, l.cube, l.dark, {0, 1.3f, -5.8f}, {0.05f, 0.6f, 0.08f}, {20, 0, 0});
    MeshPart("Stabiliser", body, l.cube, l.stripe, {0, 1.9f, -5.3f}, {1.6f, 0.07f, 0.42f});
    // Skids: two runners on four struts.
    for (int side = -1; side <= 1; side += 2) {
        const float x = 0.9f * static_cast<float>(side);
        const std::string s = side < 0 ? "Left" : "Right";
        MeshPart("Skid" + s, body, l.cylinder, l.metal, {x, 0.07f, 0.2f}, {0.1f, 1.75f, 0.1f}, {90, 0, 0});
        // The 45 degree turn points the tip both forward and up, so the runner ends in a raised
        // nose.
        MeshPart("SkidTip" + s, body, l.cylinder, l.metal, {x, 0.2f, 1.95f}, {0.1f, 0.18f, 0.1f}, {45, 0, 0});
        for (float z : {1.0f, -0.7f})
            MeshPart("Strut" + s + (z > 0 ? "Front" : "Back"), body, l.cube, l.metal, {x * 0.85f, 0.42f, z},
                 {0.08f, 0.8f, 0.08f}, {0, 0, -18.0f * static_cast<float>(side)});
    }
}

// The hub and blades are all children of the returned pivot, so turning the pivot alone sweeps the
// whole rotor.
SceneObject* BuildMainRotor(Transform* root) {
    const HeliLook& l = Look();
    SceneObject* pivot = Point("MainRotorPivot", root, {0, 2.98f, -0.1f});
    MeshPart("Hub", pivot->transform(), l.cylinder, l.metal, Vector3::zero, {0.36f, 0.06f, 0.36f});
    for (int i = 0; i < 4; ++i) {
        // Each blade hangs on its own arm at the hub centre, turned by 0, 90, 180 or 270 degrees,
        // so the meshes below use the same offsets along the arm's Z for all four.
        Transform* arm =
            Point("Blade" + std::to_string(i), pivot->transform(), Vector3::zero, {0, 90.0f * i, 0})->transform();
        MeshPart("BladeMesh", arm, l.cube, l.blade, {0, 0, 2.7f}, {0.3f, 0.04f, 5.2f});
        // The blade runs from 0.1 to 5.3 along the arm and the tip from 5.075 to 5.325. The tip is
        // also slightly wider and thicker, so it encloses the blade's end and their faces do not
        // flicker against each other.
        MeshPart("BladeTip", arm, l.cube, l.stripe, {0, 0, 5.2f}, {0.31f, 0.045f, 0.25f});
    }
    return pivot;
}

SceneObject* BuildTailRotor(Transform* root) {
    const HeliLook& l = Look();
    // The pivot sits 0.16 to the right and the blades another 0.05, which keeps them clear of the
    // fin, whose side is at 0.05.
    SceneObject* pivot = Point("TailRotorPivot", root, {0.16f, 2.3f, -6.05f});
    MeshPart("Hub", pivot->transform(), l.cylinder, l.metal, Vector3::zero, {0.16f, 0.06f, 0.16f}, {0, 0, 90});
    // Two bars crossing at the centre make four blades, each 0.75 long. They are thin along X, the
    // axis the hub cylinder is turned to.
    MeshPart("BladeA", pivot->transform(), l.cube, l.blade, {0.05f, 0, 0}, {0.03f, 1.5f, 0.16f});
    MeshPart("BladeB", pivot->transform(), l.cube, l.blade, {0.05f, 0, 0}, {0.03f, 0.16f, 1.5f});
    return pivot;
}

}  // namespace

// The order matters: BuildBody runs first because the exhaust pipe is hung under the "Body" child,
// found by name, and the rotor pivots must exist before the flight controller can be given their
// controllers.
SceneObject* BuildHelicopter() {
    SceneObject* root = SceneObject::Create(kHelicopterTemplate);
    Transform* t = root->transform();
    BuildBody(t);

    // One box for the whole machine from the skids to the rotor head; the blades do not collide.
    auto* box = root->AddComponent<engine::BoxCollider>();
    // The box is 3.0 high around 1.5, so its bottom lies exactly at the root's height; change the
    // centre and the size together to keep it there.
    box->SetCenter({0, 1.5f, -0.4f});
    box->SetSize({2.1f, 3.0f, 4.4f});
    // The boom gets its own narrow box, from z -6.2 to -3.0, so the wide main box need not stretch
    // back to the tail.
    auto* boom = SceneObject::Create("TailCollider", t)->AddComponent<engine::BoxCollider>();
    boom->SetCenter({0, 1.9f, -4.6f});
    boom->SetSize({0.5f, 1.2f, 3.2f});
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetMass(1200);
    rb->SetAngularDrag(0.5f);
    rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);

    SceneObject* mainPivot = BuildMainRotor(t);
    auto* mainRotor = mainPivot->AddComponent<heli::MainRotorController>();
    auto* sound = mainPivot->AddComponent<engine::AudioSource>();
    sound->clip = heli::RotorLoopClip();
    sound->loop = true;
    // Keeps the rotor loop silent on a parked machine; the source is handed to the main rotor
    // controller below.
    sound->playOnAwake = false;
    sound->spatialBlend = 1.0f;
    sound->minDistance = 6.0f;
    sound->maxDistance = 160.0f;
    mainRotor->rotorSound = sound;
    auto* tailRotor = BuildTailRotor(t)->AddComponent<heli::SubRotorController>();

    auto* controller = root->AddComponent<heli::HelicopterController>();
    controller->MainRotorController = mainRotor;
    controller->SubRotorController = tailRotor;
    controller->groundClearance = 0.0f;
    controller->groundProbeHeight = 1.2f;
    // Parked: nothing runs until a pilot switches it on.
    controller->SetEnabled(false);
    // The rotors are components of their own, so disabling the flight controller alone would leave
    // them enabled.
    mainRotor->SetEnabled(false);
    tailRotor->SetEnabled(false);

    // Exhaust out of the back of the engine cowling while the engine runs, thicker with the lift.
    engine::ParticleSystem* pipe =
        AddExhaustPipe(t->Find("Body"), "ExhaustSmoke", {0, 2.4f, -1.62f}, {0, 0.1f, -1}, 0x4e11u);
    // Overrides the smaller default of 0.12 to 0.26 set in AddExhaustPipe, so it has to come after
    // that call.
    pipe->main.startSize = {0.25f, 0.5f};
    // The callback holds Refs and checks them on each call, so it can outlast either controller.
    engine::Ref<heli::HelicopterController> engineOf(controller);
    engine::Ref<heli::MainRotorController> rotorOf(mainRotor);
    AddExhaust(root, {pipe}, [engineOf, rotorOf]() -> EngineReading {
        const heli::HelicopterController* c = engineOf.get();
        // The exhaust component itself stays enabled while parked; this default reading, with
        // running false, is what keeps the pipe from smoking.
        if (!c || !c->isActiveAndEnabled()) return {};
        const heli::MainRotorController* r = rotorOf.get();
        // Half the rotor speed sets a floor under the load: at full speed with a collective of 0.2
        // the load is 0.5, while a collective of 0.8 gives 0.8.
        return {true, std::max(c->collective(), r ? r->speedFraction() * 0.5f : 0.0f)};
    });

    Point("DoorHandle", t, {-1.06f, 1.5f, 0.75f});
    Transform* seat = Point("Seat", t, {-0.45f, 1.05f, 0.55f})->transform();
    // Hands and feet are placed in the seat's space, so they move with it; this one ends up at
    // (-0.65, 1.5, 1.05) from the root.
    Point("LeftHand", seat, {-0.2f, 0.45f, 0.5f});
    Point("RightHand", seat, {0.15f, 0.4f, 0.55f});
    Point("LeftFoot", seat, {-0.15f, -0.35f, 0.95f});
    Point("RightFoot", seat, {0.15f, -0.35f, 0.95f});
    // The 90 degree turn faces the pilot toward the machine, 1.25 clear of the main box's left
    // side at -1.05.
    Point("ExitPoint", t, {-2.3f, 0, 0.6f}, {0, 90, 0});
    Point("CameraTarget", t, {0, 5.5f, -13.0f}, {0, 0, 0});
    return root;
}

// The template and the root object take their name from the same constant, so a rename reaches
// both.
void RegisterHelicopterTemplate() {
    engine::RegisterTemplate(kHelicopterTemplate, &BuildHelicopter);
}

}  // namespace content
