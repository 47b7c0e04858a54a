/*
 * Assembles two motorbikes from primitive meshes, each as a rideable bike and as a loose wreck,
 * with one table row per model supplying the sizes, colours and speeds. BuildBike makes the
 * physics root, nests the frames that turn and lean, hangs the drawn parts and rider points on
 * them, and then hands those transforms to the controller with its sounds, smoke and settings.
 * BuildBikeWreck reuses the same body, wheel and steering builders on a flatter tree with a free
 * rigid body. Meshes, common finishes, clips and effect templates are made on first use and shared
 * by later bikes, so changing one of them changes every bike that uses it. RegisterBikeTemplates
 * ties both builders to their template names.
 */
#include "content/vehicles/Bikes.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/model/ModelParts.h"
#include "content/vehicles/ExhaustSmoke.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/BikeSounds.h"
#include "game/bike/KestroBikeController.h"
#include "game/bike/SkidmarkController.h"

namespace content {
using engine::Color;
using engine::Mathf;
using engine::PrimitiveType;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

using model::MeshPart;
using model::Paint;
// Makes an empty named object and returns its transform. The moving frames, wheel mounts and rider
// points are all made this way, so the names passed here are the paths that other code looks up.
Transform* Point(const std::string& name, Transform* parent, Vector3 position, Vector3 euler = Vector3::zero) {
    return model::Marker(name, parent, position, euler)->transform();
}

constexpr int kIgnoreRayLayer = 2;


struct Meshes {
    std::shared_ptr<engine::Mesh> cube, sphere, cylinder;
};

// One mesh of each shape serves all the parts, which differ only in scale, rotation and material.
// Editing a mesh in place would reshape every part made from it.
const Meshes& Prims() {
    static const Meshes m{engine::Mesh::CreatePrimitive(PrimitiveType::Cube),
                          engine::Mesh::CreatePrimitive(PrimitiveType::Sphere),
                          engine::Mesh::CreatePrimitive(PrimitiveType::Cylinder)};
    return m;
}

// Shared finishes; each model adds its own paint.
struct Finish {
    std::shared_ptr<engine::Material> tyre, rim, metal, dark, seat, glass, lamp, tail;
};

// The lambda runs on the first call only; later calls return the same materials.
const Finish& Finishes() {
    static const Finish f = [] {
        Finish x;
        x.tyre = Paint("BikeTyre", Color(0.08f, 0.08f, 0.09f));
        x.rim = Paint("BikeRim", Color(0.78f, 0.79f, 0.82f));
        x.metal = Paint("BikeMetal", Color(0.6f, 0.61f, 0.64f));
        x.dark = Paint("BikeDark", Color(0.16f, 0.16f, 0.18f));
        x.seat = Paint("BikeSeat", Color(0.1f, 0.1f, 0.11f));
        // The alpha of 0.55 needs a blending shader, hence the explicit "Transparent".
        x.glass = Paint("BikeScreen", Color(0.35f, 0.45f, 0.55f, 0.55f), "Transparent");
        x.lamp = Paint("BikeLamp", Color(1.0f, 0.97f, 0.82f));
        // Pale glass by day; after dark the lamp is lit.
        x.lamp->SetColor("_EmissionColor", Color(0.95f, 0.9f, 0.75f));
        x.lamp->EnableKeyword("_EMISSION_AT_NIGHT");
        // An unlit shader ignores scene light, so the tail lamp keeps its full red in the dark.
        x.tail = Paint("BikeTailLamp", Color(0.9f, 0.08f, 0.06f), "Unlit/Color");
        return x;
    }();
    return f;
}



// What differs between the models.
struct BikeModel {
    // Ends the names of the paint and trim materials, so it must be non-null and different for
    // each model.
    const char* label;
    float frontRadius, rearRadius;
    float frontWidth, rearWidth;
    float wheelbase;
    float rake;        // degrees the fork leans back
    float forkLength;  // from the steering head to the front wheel mount
    Color paint, trim;
    bool dirt;
    float maxSpeed;
    float enginePitchHz;
};

// The position in this table is the index used in template names. Raising kBikeModelCount calls
// for a new row here: a missing one would be filled with zeros and a null label.
const BikeModel kModels[kBikeModelCount] = {
    {"Sports", 0.31f, 0.31f, 0.12f, 0.19f, 1.40f, 15.0f, 0.72f, Color(0.82f, 0.08f, 0.1f), Color(0.95f, 0.95f, 0.96f),
     false, 80.0f, 95.0f},
    {"Dirt", 0.36f, 0.34f, 0.09f, 0.12f, 1.48f, 22.0f, 0.9f, Color(0.96f, 0.5f, 0.06f), Color(0.96f, 0.96f, 0.94f),
     true, 55.0f, 120.0f},
};

// Share of the wheel radius at which a mount rests above the ground: the spring carries the
// bike's weight at about 12 % compression of the ray.
constexpr float kRestMountHeight = 0.755f;

// A wheel: tyre, rim, hub and three dark spokes across the rim so its turning shows.
void BuildWheel(Transform* wheel, float radius, float width, const std::shared_ptr<engine::Material>& paint,
                bool dirt) {
    const Finish& f = Finishes();
    const Meshes& m = Prims();
    const float d = radius * 2;
    // Rolling the cylinder 90 degrees about z lays its axis along x, the axle. Rim and hub share
    // the centre but are slightly wider, so their faces stand proud of the tyre instead of being
    // hidden in it.
    MeshPart("Tyre", wheel, m.cylinder, f.tyre, Vector3::zero, {d, width * 0.5f, d}, {0, 0, 90});
    MeshPart("Rim", wheel, m.cylinder, dirt ? f.dark : paint, Vector3::zero, {d * 0.74f, width * 0.5f + 0.006f, d * 0.74f},
         {0, 0, 90});
    MeshPart("Hub", wheel, m.cylinder, f.metal, Vector3::zero, {d * 0.16f, width * 0.5f + 0.03f, d * 0.16f}, {0, 0, 90});
    // Each bar runs right across the rim, so three of them 60 degrees apart look like six spokes.
    for (int k = 0; k < 3; ++k)
        MeshPart("Spoke" + std::to_string(k), wheel, m.cube, dirt ? f.rim : f.dark, Vector3::zero,
             {width + 0.02f, d * 0.7f, 0.045f}, {60.0f * k, 0, 0});
    if (dirt) {
        // Knobbly tread: blocks around the tyre.
        for (int k = 0; k < 12; ++k) {
            // Position and tilt use the same angle, which keeps each block's y axis pointing
            // outward: block 3 is at 90 degrees, at (0, 0, radius), and is turned 90 degrees about
            // x. The blocks are centred on the radius, so half of their 5 cm height stands out
            // beyond it.
            const float a = 30.0f * k * Mathf::Deg2Rad;
            MeshPart("Knob" + std::to_string(k), wheel, m.cube, f.tyre, {0, std::cos(a) * radius, std::sin(a) * radius},
                 {width + 0.02f, 0.05f, 0.06f}, {30.0f * k, 0, 0});
        }
    }
}

// Positions are in the frame of the bike's root, with y measured from the ground and +z forward.
// Wheels, fork and handlebar are left out because they have to move separately from the body.
// Tilts are degrees about x, where a positive angle lowers the front of a part.
void BuildSportsBody(Transform* body, const std::shared_ptr<engine::Material>& paint,
                     const std::shared_ptr<engine::Material>& trim) {
    const Finish& f = Finishes();
    const Meshes& m = Prims();
    MeshPart("Frame", body, m.cube, f.metal, {0, 0.74f, 0.1f}, {0.24f, 0.08f, 0.8f}, {-14, 0, 0});
    MeshPart("Engine", body, m.cube, f.dark, {0, 0.46f, 0.05f}, {0.3f, 0.32f, 0.46f});
    MeshPart("FairingSides", body, m.cube, trim, {0, 0.6f, 0.22f}, {0.4f, 0.32f, 0.62f}, {-6, 0, 0});
    MeshPart("Belly", body, m.cube, paint, {0, 0.36f, 0.18f}, {0.32f, 0.1f, 0.55f});
    MeshPart("Nose", body, m.cube, paint, {0, 0.86f, 0.56f}, {0.4f, 0.32f, 0.38f}, {28, 0, 0});
    MeshPart("NoseTip", body, m.sphere, paint, {0, 0.84f, 0.73f}, {0.36f, 0.26f, 0.3f});
    for (int s = -1; s <= 1; s += 2)
        MeshPart(s < 0 ? "HeadlightLeft" : "HeadlightRight", body, m.sphere, f.lamp, {0.075f * s, 0.84f, 0.86f},
             {0.1f, 0.07f, 0.06f});
    MeshPart("Windscreen", body, m.cube, f.glass, {0, 1.04f, 0.55f}, {0.28f, 0.02f, 0.28f}, {-50, 0, 0});
    MeshPart("Tank", body, m.sphere, paint, {0, 0.97f, 0.12f}, {0.36f, 0.26f, 0.56f});
    MeshPart("TankStripe", body, m.cube, trim, {0, 1.085f, 0.12f}, {0.08f, 0.02f, 0.4f});
    MeshPart("Seat", body, m.cube, f.seat, {0, 0.92f, -0.3f}, {0.26f, 0.07f, 0.42f}, {-6, 0, 0});
    MeshPart("TailCowl", body, m.cube, paint, {0, 0.98f, -0.6f}, {0.22f, 0.15f, 0.42f}, {-14, 0, 0});
    // Half a centimetre wider than the cowl, so the side faces do not coincide and flicker.
    MeshPart("TailStripe", body, m.cube, trim, {0, 1.0f, -0.6f}, {0.225f, 0.03f, 0.3f}, {-14, 0, 0});
    MeshPart("TailLamp", body, m.cube, f.tail, {0, 1.04f, -0.81f}, {0.14f, 0.05f, 0.03f}, {-14, 0, 0});
    MeshPart("Hugger", body, m.cube, f.dark, {0, 0.7f, -0.72f}, {0.16f, 0.03f, 0.36f}, {-25, 0, 0});
    for (int s = -1; s <= 1; s += 2) {
        const float x = 0.13f * s;
        // The smoke outlets in BuildBike are set by hand to the rear ends of these pipes, so move
        // both together.
        MeshPart(s < 0 ? "ExhaustLeft" : "ExhaustRight", body, m.cylinder, f.metal, {x, 0.78f, -0.62f},
             {0.09f, 0.17f, 0.09f}, {75, 0, 0});
        MeshPart(s < 0 ? "SwingarmLeft" : "SwingarmRight", body, m.cube, f.metal, {x * 0.8f, 0.38f, -0.36f},
             {0.05f, 0.07f, 0.66f}, {6, 0, 0});
    }
    MeshPart("ExhaustPipe", body, m.cube, f.metal, {0.1f, 0.3f, -0.1f}, {0.07f, 0.07f, 0.7f}, {-20, 0, 0});
}

// Uses the same frame as BuildSportsBody, so either body fits under the same parent. The headlight
// is absent here because on this model it turns with the handlebar, in BuildSteering.
void BuildDirtBody(Transform* body, const std::shared_ptr<engine::Material>& paint,
                   const std::shared_ptr<engine::Material>& trim) {
    const Finish& f = Finishes();
    const Meshes& m = Prims();
    MeshPart("Frame", body, m.cube, f.metal, {0, 0.78f, 0.12f}, {0.08f, 0.08f, 0.9f}, {-24, 0, 0});
    MeshPart("DownTube", body, m.cube, f.metal, {0, 0.6f, 0.42f}, {0.07f, 0.6f, 0.07f}, {-30, 0, 0});
    MeshPart("Engine", body, m.cube, f.dark, {0, 0.48f, 0.06f}, {0.26f, 0.32f, 0.36f});
    MeshPart("Cylinder", body, m.cube, f.metal, {0, 0.7f, 0.16f}, {0.18f, 0.2f, 0.16f}, {-15, 0, 0});
    MeshPart("Tank", body, m.sphere, paint, {0, 1.0f, 0.2f}, {0.3f, 0.24f, 0.42f});
    MeshPart("Shroud", body, m.cube, paint, {0, 0.93f, 0.28f}, {0.38f, 0.2f, 0.26f}, {-20, 0, 0});
    MeshPart("Seat", body, m.cube, f.seat, {0, 1.06f, -0.25f}, {0.22f, 0.07f, 0.78f}, {-4, 0, 0});
    MeshPart("SidePanels", body, m.cube, trim, {0, 0.92f, -0.3f}, {0.28f, 0.18f, 0.42f}, {-8, 0, 0});
    MeshPart("RearFender", body, m.cube, paint, {0, 1.03f, -0.78f}, {0.16f, 0.02f, 0.5f}, {-16, 0, 0});
    MeshPart("TailLamp", body, m.cube, f.tail, {0, 1.06f, -0.9f}, {0.08f, 0.04f, 0.03f}, {-16, 0, 0});
    MeshPart("Exhaust", body, m.cylinder, f.metal, {0.15f, 0.88f, -0.45f}, {0.08f, 0.26f, 0.08f}, {70, 0, 0});
    MeshPart("Header", body, m.cube, f.metal, {0.1f, 0.6f, 0.05f}, {0.05f, 0.05f, 0.55f}, {30, 0, 0});
    for (int s = -1; s <= 1; s += 2)
        MeshPart(s < 0 ? "SwingarmLeft" : "SwingarmRight", body, m.cube, f.metal, {0.09f * s, 0.42f, -0.38f},
             {0.05f, 0.07f, 0.72f}, {10, 0, 0});
}

// Draws everything that turns with the handlebar. The origin is the steering head and -y runs down
// the fork, so the front wheel mount lies at -forkLength; the rake comes from the parent and is
// not applied here.
void BuildSteering(Transform* steering, const BikeModel& b, const std::shared_ptr<engine::Material>& paint,
                   const std::shared_ptr<engine::Material>& trim) {
    const Finish& f = Finishes();
    const Meshes& m = Prims();
    const float L = b.forkLength;
    for (int s = -1; s <= 1; s += 2) {
        // Centre and y scale both use 0.45 of the fork length, so with a cylinder two units tall
        // the leg runs from the head down to 0.9 of that length. The lower slider then covers 0.62
        // to 0.98 of it.
        MeshPart(s < 0 ? "ForkLeft" : "ForkRight", steering, m.cylinder, f.metal, {0.09f * s, -L * 0.45f, 0},
             {0.055f, L * 0.45f, 0.055f});
        MeshPart(s < 0 ? "SliderLeft" : "SliderRight", steering, m.cylinder, b.dirt ? f.dark : f.rim,
             {0.09f * s, -L * 0.8f, 0}, {0.07f, L * 0.18f, 0.07f});
    }
    MeshPart("TripleClamp", steering, m.cube, f.dark, {0, 0, 0}, {0.26f, 0.05f, 0.09f});
    const float barY = b.dirt ? 0.16f : 0.0f, barZ = b.dirt ? -0.06f : -0.08f, barW = b.dirt ? 0.78f : 0.6f;
    MeshPart("Handlebar", steering, m.cube, f.dark, {0, barY, barZ}, {barW, 0.035f, 0.035f});
    // Centred halfway between clamp and bar and as tall as the bar's height, so it bridges the
    // gap. The sports bar sits level with the clamp and needs none.
    if (b.dirt) MeshPart("BarRiser", steering, m.cube, f.dark, {0, barY * 0.5f, barZ * 0.5f}, {0.06f, barY, 0.05f});
    for (int s = -1; s <= 1; s += 2)
        MeshPart(s < 0 ? "GripLeft" : "GripRight", steering, m.cylinder, f.seat, {barW * 0.45f * s, barY, barZ},
             {0.045f, 0.06f, 0.045f}, {0, 0, 90});
    // The hand points use the same 0.45 of the bar width as the drawn grips: 0.27 either side on
    // the sports bike, 0.351 on the dirt bike. Change both together or the hands will miss the
    // grips.
    Point("LeftGrip", steering, {-barW * 0.45f, barY, barZ});
    Point("RightGrip", steering, {barW * 0.45f, barY, barZ});
    if (b.dirt) {
        // The high front mudguard and the number board of a dirt bike.
        MeshPart("FrontFender", steering, m.cube, trim, {0, -0.06f, 0.16f}, {0.16f, 0.025f, 0.5f}, {12, 0, 0});
        MeshPart("NumberBoard", steering, m.cube, trim, {0, 0.06f, 0.09f}, {0.26f, 0.22f, 0.02f}, {-20, 0, 0});
        MeshPart("Headlight", steering, m.sphere, f.lamp, {0, 0.02f, 0.11f}, {0.08f, 0.06f, 0.03f});
    } else {
        // Measured up from the front mount at -L: for the sports bike -0.72 + 0.31 + 0.05 = -0.36.
        const float wheelTop = -L + b.frontRadius + 0.05f;
        MeshPart("FrontFender", steering, m.cube, paint, {0, wheelTop, 0.02f}, {0.14f, 0.03f, 0.42f});
        for (int s = -1; s <= 1; s += 2)
            MeshPart(s < 0 ? "MirrorLeft" : "MirrorRight", steering, m.cube, f.dark, {0.26f * s, 0.14f, 0.12f},
                 {0.09f, 0.05f, 0.02f});
    }
}

// Creates a model's engine loop the first time it is asked for and shares it among all bikes of
// that model. The index is not checked here; BuildBike has already brought it into range.
std::shared_ptr<engine::AudioClip> EngineClip(int index) {
    static std::shared_ptr<engine::AudioClip> clips[kBikeModelCount];
    if (!clips[index])
        clips[index] = Kestro::BikeEngineLoopClip(kModels[index].enginePitchHz, 3u + static_cast<unsigned>(index));
    return clips[index];
}
std::shared_ptr<engine::AudioClip> ShiftClip() {
    static auto clip = Kestro::BikeGearShiftClip();
    return clip;
}
std::shared_ptr<engine::AudioClip> SkidClip() {
    static auto clip = Kestro::BikeSkidLoopClip();
    return clip;
}

// Looping sounds start by themselves and one-shots wait to be played. BuildBike passes its loops
// in muted, so they run silently until something unmutes them.
engine::AudioSource* Source(SceneObject* on, std::shared_ptr<engine::AudioClip> clip, bool loop, bool muted) {
    auto* s = on->AddComponent<engine::AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    s->playOnAwake = loop;
    s->mute = muted;
    s->spatialBlend = 1.0f;
    s->minDistance = 3.0f;
    s->maxDistance = 120.0f;
    return s;
}

SceneObject* BuildSkidmarks() {
    SceneObject* o = SceneObject::Create("Skidmarks");
    auto* marks = o->AddComponent<Kestro::SkidmarkController>();
    static auto material = Paint("Skidmarks", Color(0.05f, 0.05f, 0.05f, 1), "Unlit/Transparent");
    marks->SkidmarkMaterial = material;
    return o;
}

SceneObject* BuildTireSmoke() {
    SceneObject* o = SceneObject::Create("TireSmoke");
    o->transform()->SetLocalRotation(Quaternion::Euler(-90, 0, 0));  // the cone opens upward
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.loop = true;
    ps->main.startLifetime = {0.8f, 1.6f};
    ps->main.startSpeed = {0.4f, 1.2f};
    ps->main.startSize = {0.5f, 0.9f};
    ps->main.startColor = Color(0.85f, 0.85f, 0.85f, 0.45f);
    ps->main.gravityModifier = -0.02f;
    // World space leaves the puffs where they were emitted instead of dragging them along with the
    // bike.
    ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
    // At 40 particles a second living at most 1.6 seconds, about 64 are alive at once, so this cap
    // does not cut the stream short.
    ps->main.maxParticles = 120;
    ps->emission.rateOverTime = 40;
    ps->shape.angle = 35;
    ps->shape.radius = 0.1f;
    static auto material = Paint("TireSmoke", Color(0.9f, 0.9f, 0.9f, 0.5f), "Particles/Standard Unlit");
    ps->SetSharedMaterial(material);
    return o;
}

}  // namespace

// Builds the tree from the root outward, then wires the controller to it. The controller's
// references, the wheel sizes and the rider points all come from this one pass, so a frame that is
// moved or renamed here has to be followed through to the assignments further down.
SceneObject* BuildBike(int index) {
    if (index < 0 || index >= kBikeModelCount) {
        engine::Log::Error("No bike model " + std::to_string(index) + "; building the sports bike");
        index = 0;
    }
    const BikeModel& b = kModels[index];
    auto paint = Paint(std::string("BikePaint") + b.label, b.paint);
    auto trim = Paint(std::string("BikeTrim") + b.label, b.trim);

    SceneObject* root = SceneObject::Create(kBikeTemplatePrefix + std::to_string(index));
    Transform* t = root->transform();
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetMass(b.dirt ? 110.0f : 190.0f);
    // Physics may not turn the body; heading, wheelie and lean are shown by the child frames
    // instead.
    rb->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    rb->SetIsKinematic(true);  // parked
    auto* capsule = root->AddComponent<engine::CapsuleCollider>();
    // Direction 2 lays the capsule along z. With radius 0.3 around a centre 0.85 up, it spans 0.55
    // to 1.15 above the ground and leaves the space below to the wheels.
    capsule->SetDirection(2);
    capsule->SetRadius(0.3f);
    capsule->SetHeight(b.wheelbase + 0.5f);
    capsule->SetCenter({0, 0.85f, 0});

    const float halfBase = b.wheelbase * 0.5f;
    Transform* rotator = Point("Rotator", t, Vector3::zero);
    // This frame moves back by half the wheelbase and the next one forward by the same amount, for
    // the sports bike -0.7 and then +0.7. At rest they cancel, so everything under LeanTransform
    // uses root coordinates, yet a pitch turns about the rear wheel's contact point.
    Transform* wheelie = Point("WheelieTransform", rotator, {0, 0, -halfBase});
    Transform* lean = Point("LeanTransform", wheelie, {0, 0, halfBase});
    Transform* body = Point("Body", lean, Vector3::zero);
    if (b.dirt)
        BuildDirtBody(body, paint, trim);
    else
        BuildSportsBody(body, paint, trim);

    // Mounts rest a little below the axles; the wheels start where the suspension will hold them.
    const float rearMountY = kRestMountHeight * b.rearRadius;
    Transform* rearMount = Point("RearWheelParent", lean, {0, rearMountY, -halfBase});
    // Lifts the wheel from its mount back to axle height. For the sports bike the mount is at
    // 0.755 * 0.31 = 0.234, so the wheel sits 0.076 above it and its tyre just touches the ground.
    Transform* rearWheel = Point("RearWheel", rearMount, {0, b.rearRadius - rearMountY, 0});
    BuildWheel(rearWheel, b.rearRadius, b.rearWidth, paint, b.dirt);

    const float rake = b.rake * Mathf::Deg2Rad;
    const float frontMountY = kRestMountHeight * b.frontRadius;
    const Vector3 frontMountAt(0, frontMountY, halfBase);
    // Walks up the raked fork from the front mount to find the steering head. For the sports bike,
    // 0.72 at 15 degrees puts it about 0.93 high and 0.51 forward. Turning ForkPivot by -rake
    // points its y axis along the same line, so going down forkLength lands exactly on the mount
    // again.
    const Vector3 head = frontMountAt + Vector3(0, std::cos(rake), -std::sin(rake)) * b.forkLength;
    Transform* fork = Point("ForkPivot", lean, head, {-b.rake, 0, 0});
    Transform* steering = Point("BikeSteering", fork, Vector3::zero);
    Transform* frontMount = Point("FrontWheelParent", steering, {0, -b.forkLength, 0});
    // The offset runs along the tilted fork, so it is divided by the cosine to gain the full
    // height: 0.076 / cos 15 = 0.079 for the sports bike.
    Transform* frontWheel =
        Point("FrontWheel", frontMount, {0, (b.frontRadius - frontMountY) / std::cos(rake), 0}, Vector3::zero);
    BuildWheel(frontWheel, b.frontRadius, b.frontWidth, paint, b.dirt);
    BuildSteering(steering, b, paint, trim);

    const BikeRiderPoints rider = RiderPointsOf(index);
    // The points hang on the lean frame so that the rider leans and pitches with the bike. The
    // exit point and camera target below hang on the root and stay out of those movements.
    Point("Seat", lean, rider.seat);
    Point("LeftFootPeg", lean, rider.leftFootPeg);
    Point("RightFootPeg", lean, rider.rightFootPeg);
    Point("ExitPoint", t, {-0.9f, 0, -0.2f}, {0, 90, 0});
    Point("CameraTarget", t, {0, 2.0f, -5.0f});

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
    // Each effect template is made once, on the first bike built, and is then shared by both
    // models.
    static const engine::Template marks = engine::MakeTemplate("BikeSkidmarks", &BuildSkidmarks);
    static const engine::Template smoke = engine::MakeTemplate("BikeTireSmoke", &BuildTireSmoke);
    r.skidmarksPrefab = marks;
    r.tireSmokePrefab = smoke;
    // The controller gets the same radii, width and rake that the drawn wheels and fork were built
    // from. If they differed, the simulated wheels would no longer match the visible ones.
    c->bikeGeometry.FrontWheelRadius = b.frontRadius;
    c->bikeGeometry.RearWheelRadius = b.rearRadius;
    c->bikeGeometry.RearWheelWidth = b.rearWidth;
    c->bikeGeometry.FrontWheelAngle = b.rake;
    c->bikeGeometry.RearWheelAngle = 0;
    c->bikeSettings.maxSpeed = b.maxSpeed;
    if (b.dirt) {
        c->bikeSettings.maxLeanAngle = 32;
        c->bikeSettings.maxWheelieAngle = 38;
        // The last gear ends at 55, the dirt bike's maxSpeed in the table, so change the two
        // together. The sports bike keeps the controller's own gears and angles.
        c->gearSpeeds = {12, 24, 36, 46, 55};
    }
    Kestro::BikeInput& in = c->bikeInput;
    in.Accelerate = engine::KeyCode::W;
    in.Reverse = engine::KeyCode::S;
    in.SteeringLeft = engine::KeyCode::A;
    in.SteeringRight = engine::KeyCode::D;
    in.HandBrake = engine::KeyCode::Space;
    in.Wheelie = engine::KeyCode::LeftShift;
    in.throttleAxis = "Vertical";
    in.steerAxis = "Horizontal";

    c->bikeAudio.engineSound = Source(root, EngineClip(index), true, true);
    c->bikeAudio.gearShiftSound =
        Source(Point("GearShiftSound", t, {0, 0.5f, 0})->gameObject(), ShiftClip(), false, false);
    // Placed just above the ground at the rear wheel, so the skid is heard from there.
    c->bikeAudio.SkidSound = Source(Point("SkidSound", t, {0, 0.1f, -halfBase})->gameObject(), SkidClip(), true, true);
    c->canAccelerate = false;
    c->SetEnabled(false);  // parked until a rider mounts

    // Exhaust from the ends of the tail pipes, thicker as the engine revs.
    std::vector<engine::ParticleSystem*> pipes;
    // Models are spaced four apart, and the twin pipes add 0 and 2, so every pipe gets its own
    // seed: offsets 0 and 2 for the sports bike, 4 for the dirt bike.
    const uint32_t seed = 0xb1ce0u + static_cast<uint32_t>(index) * 4u;
    if (b.dirt) {
        // Just behind the silencer's rear end. With a half length of 0.26 tilted by 70 degrees
        // around (0.88, -0.45) in y and z, that end is near (0.79, -0.69).
        pipes.push_back(AddExhaustPipe(body, "ExhaustSmoke", {0.15f, 0.79f, -0.72f}, {0, 0.05f, -1}, seed));
    } else {
        for (int s = -1; s <= 1; s += 2)
            pipes.push_back(AddExhaustPipe(body, s < 0 ? "ExhaustSmokeLeft" : "ExhaustSmokeRight",
                                           {0.13f * static_cast<float>(s), 0.735f, -0.8f}, {0, 0.05f, -1},
                                           seed + static_cast<uint32_t>(s + 1)));
    }
    engine::Ref<Kestro::KestroBikeController> engineOf(c);
    // Derives the engine's effort from the pitch of its sound: with a pitch range of 1 to 3, a
    // pitch of 2 reads as 0.5. A destroyed, disabled or not yet started bike gives an empty
    // reading. A missing sound or an empty pitch range gives 0, which also avoids dividing by
    // zero.
    AddExhaust(root, pipes, [engineOf]() -> EngineReading {
        const Kestro::KestroBikeController* k = engineOf.get();
        if (!k || !k->isActiveAndEnabled() || !k->canAccelerate) return {};
        const engine::AudioSource* sound = k->bikeAudio.engineSound.get();
        const float low = k->bikeAudio.minPitch, span = k->bikeAudio.maxPitch - low;
        return {true, sound && span > 0 ? (sound->pitch() - low) / span : 0.0f};
    });
    // Has to come after the last child is added, because objects attached later would not get the
    // layer.
    root->SetLayerRecursively(kIgnoreRayLayer);
    return root;
}

// An index out of range silently gets the sports bike's points, matching the model BuildBike falls
// back to. The points are in root coordinates, so they can be used without building a bike.
BikeRiderPoints RiderPointsOf(int index) {
    const bool dirt = index >= 0 && index < kBikeModelCount && kModels[index].dirt;
    const float pegY = dirt ? 0.46f : 0.44f;
    return {{0, dirt ? 1.1f : 0.96f, dirt ? -0.15f : -0.28f}, {-0.19f, pegY, -0.22f}, {0.19f, pegY, -0.22f}};
}

// An index out of range becomes the sports bike without a log entry. The body is neither kinematic
// nor frozen in rotation, so it falls and tumbles as one piece, and there are no Rotator, wheelie
// or lean frames.
SceneObject* BuildBikeWreck(int index) {
    if (index < 0 || index >= kBikeModelCount) index = 0;
    const BikeModel& b = kModels[index];
    auto paint = Paint(std::string("BikePaint") + b.label, b.paint);
    auto trim = Paint(std::string("BikeTrim") + b.label, b.trim);
    SceneObject* root = SceneObject::Create(std::string(kBikeWreckTemplatePrefix) + std::to_string(index));
    Transform* t = root->transform();
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetMass(b.dirt ? 110.0f : 190.0f);
    auto* box = root->AddComponent<engine::BoxCollider>();
    box->SetSize({0.45f, 0.9f, b.wheelbase + 0.6f});
    // The box spans 0.1 to 1.0 above the root, and for the sports bike it is 2.0 long.
    box->SetCenter({0, 0.55f, 0});
    const float halfBase = b.wheelbase * 0.5f;
    Transform* body = Point("Body", t, Vector3::zero);
    if (b.dirt)
        BuildDirtBody(body, paint, trim);
    else
        BuildSportsBody(body, paint, trim);
    BuildWheel(Point("RearWheel", t, {0, b.rearRadius, -halfBase}), b.rearRadius, b.rearWidth, paint, b.dirt);
    const float rake = b.rake * Mathf::Deg2Rad;
    // With no suspension to allow for, the fork is measured from the axle itself at wheel radius
    // height, and the front wheel needs no offset from its mount.
    const Vector3 frontAxle(0, b.frontRadius, halfBase);
    const Vector3 head = frontAxle + Vector3(0, std::cos(rake), -std::sin(rake)) * b.forkLength;
    Transform* steering = Point("BikeSteering", Point("ForkPivot", t, head, {-b.rake, 0, 0}), Vector3::zero);
    BuildWheel(Point("FrontWheel", Point("FrontWheelParent", steering, {0, -b.forkLength, 0}), Vector3::zero),
               b.frontRadius, b.frontWidth, paint, b.dirt);
    BuildSteering(steering, b, paint, trim);
    root->SetLayerRecursively(kIgnoreRayLayer);
    return root;
}

void RegisterBikeTemplates() {
    for (int i = 0; i < kBikeModelCount; ++i) {
        // The index is captured by value, so each builder keeps its own number after the loop has
        // moved on.
        engine::RegisterTemplate(kBikeTemplatePrefix + std::to_string(i), [i] { return BuildBike(i); });
        engine::RegisterTemplate(kBikeWreckTemplatePrefix + std::to_string(i), [i] { return BuildBikeWreck(i); });
    }
}

}  // namespace content
