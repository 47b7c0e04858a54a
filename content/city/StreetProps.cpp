/*
 * Builds street furniture from primitive shapes and spreads it along the streets of a square grid.
 * One table, Kinds, drives the name list, the lookup by name, the templates and the weighted pick
 * during placement. Each builder makes a root with one box collider, adds drawn parts without
 * colliders, and for the lighter props adds the break effect. PlaceStreetProps walks both sides of
 * each street, drops the spots near junctions and the central plaza, and turns each prop towards
 * the road; its random choices all come from the given seed.
 */
#include "content/city/StreetProps.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/city/Destructible.h"

namespace content {

using engine::Color;
using engine::PrimitiveType;
using engine::SceneObject;
using engine::Vector3;

namespace {

// Looks materials up by name alone and applies the colour only when it creates one. The name
// passed in must therefore contain the colour, as Part arranges: bollard and fence both have a
// "Post", one dark metal and one wood.
std::shared_ptr<engine::Material> PropMaterial(const std::string& name, Color c) {
    static std::map<std::string, std::shared_ptr<engine::Material>> cache;
    auto& m = cache[name];
    if (!m) {
        m = std::make_shared<engine::Material>("Standard", "Prop" + name);
        m->SetColor(c);
    }
    return m;
}

// Keeps one mesh per primitive type and shares it between props, so the size of a part must come
// from its transform, not from editing the mesh.
std::shared_ptr<engine::Mesh> Primitive(PrimitiveType type) {
    static std::map<int, std::shared_ptr<engine::Mesh>> cache;
    auto& m = cache[static_cast<int>(type)];
    if (!m) m = engine::Mesh::CreatePrimitive(type);
    return m;
}

// A drawn part without a collider; the prop's one box collider sits on its root.
void Part(SceneObject* prop, const std::string& name, PrimitiveType type, Vector3 center, Vector3 size, Color c,
          engine::Quaternion rotation = engine::Quaternion::identity) {
    SceneObject* o = SceneObject::Create(name, prop->transform());
    o->transform()->SetLocalPosition(center);
    o->transform()->SetLocalRotation(rotation);
    // The primitive cylinder is 2 m tall and 1 m across; sizes here are in metres.
    Vector3 scale = size;
    // The 2.4 m sign pole thus gets a y scale of 1.2. The scale acts along the cylinder's own
    // axis, so this also holds for a part laid on its side.
    if (type == PrimitiveType::Cylinder) scale.y *= 0.5f;
    o->transform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = Primitive(type);
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
        PropMaterial(name + std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b), c));
}

// Callers give a box centre at half the box height, so the box stands on local y = 0 and the root
// can be placed directly at ground level: the sign's box, centred at 1.25 and 2.5 tall, spans 0 to
// 2.5.
SceneObject* Root(const std::string& name, engine::Transform* parent, Vector3 boxCenter, Vector3 boxSize) {
    SceneObject* o = SceneObject::Create("Prop_" + name, parent);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->SetCenter(boxCenter);
    box->SetSize(boxSize);
    return o;
}

// Knocked over by cars: a puff of dust and a crash where the car struck, and back after a while.
void MakeBreakable(SceneObject* prop, float mass) {
    // The effect waits for the Destructible: nothing loops or plays on awake, and the particle
    // system and audio source are handed over at the end.
    SceneObject* dust = SceneObject::Create("BreakDust", prop->transform());
    auto* fx = dust->AddComponent<engine::ParticleSystem>();
    fx->main.loop = false;
    fx->main.duration = 0.4f;
    fx->main.startLifetime = engine::MinMax(0.4f, 0.8f);
    fx->main.startSpeed = engine::MinMax(1.5f, 3.5f);
    fx->main.startSize = engine::MinMax(0.15f, 0.35f);
    fx->main.startColor = Color(0.75f, 0.72f, 0.66f, 0.8f);
    fx->main.gravityModifier = 0.4f;
    // World space leaves the dust where it was emitted while the prop itself is knocked away.
    fx->main.simulationSpace = engine::ParticleSimulationSpace::World;
    fx->main.playOnAwake = false;
    // With no steady rate, the whole puff comes from the single burst below.
    fx->emission.rateOverTime = 0;
    fx->emission.bursts.push_back({0, 18});
    auto* audio = prop->AddComponent<engine::AudioSource>();
    audio->playOnAwake = false;
    audio->spatialBlend = 1;
    auto* d = prop->AddComponent<city::Destructible>();
    d->rigidbodyMass = mass;
    d->breakParticles = {fx};
    d->destructionAudio = audio;
    d->destructionClip = Sound("crash");
}

const Color kMetal(0.55f, 0.57f, 0.6f);
const Color kDarkMetal(0.22f, 0.23f, 0.25f);
const Color kWood(0.55f, 0.36f, 0.2f);

SceneObject* Sign(engine::Transform* parent) {
    // The box follows the pole, not the 0.7 m plate, so the plate's overhanging edges are not
    // solid.
    SceneObject* p = Root("Sign", parent, {0, 1.25f, 0}, {0.3f, 2.5f, 0.3f});
    Part(p, "Pole", PrimitiveType::Cylinder, {0, 1.2f, 0}, {0.08f, 2.4f, 0.08f}, kMetal);
    Part(p, "Plate", PrimitiveType::Cube, {0, 2.15f, 0.05f}, {0.7f, 0.7f, 0.04f}, Color(0.15f, 0.35f, 0.8f));
    // The plate's front face is at z = 0.05 + 0.02 = 0.07, and the arrow, 0.01 thick around 0.075,
    // starts exactly there, so it lies on the plate instead of inside it.
    Part(p, "Arrow", PrimitiveType::Cube, {0, 2.15f, 0.075f}, {0.45f, 0.12f, 0.01f}, Color::white);
    MakeBreakable(p, 25);
    return p;
}

SceneObject* Bollard(engine::Transform* parent) {
    SceneObject* p = Root("Bollard", parent, {0, 0.5f, 0}, {0.3f, 1.0f, 0.3f});
    Part(p, "Post", PrimitiveType::Cylinder, {0, 0.5f, 0}, {0.25f, 1.0f, 0.25f}, kDarkMetal);
    // The band is 1 cm wider than the post, so it stands out 5 mm all round and is not hidden
    // inside it.
    Part(p, "Band", PrimitiveType::Cylinder, {0, 0.82f, 0}, {0.26f, 0.1f, 0.26f}, Color(0.95f, 0.8f, 0.1f));
    Part(p, "Cap", PrimitiveType::Sphere, {0, 1.0f, 0}, {0.25f, 0.12f, 0.25f}, kDarkMetal);
    MakeBreakable(p, 40);
    return p;
}

// The fence runs along local x, which PlaceStreetProps relies on to line it up with the street.
// The outer posts reach 1.15 + 0.04 = 1.19 m, just inside the box's 1.2 m.
SceneObject* Fence(engine::Transform* parent) {
    SceneObject* p = Root("Fence", parent, {0, 0.55f, 0}, {2.4f, 1.1f, 0.12f});
    for (float x : {-1.15f, 0.0f, 1.15f})
        Part(p, "Post", PrimitiveType::Cube, {x, 0.55f, 0}, {0.08f, 1.1f, 0.08f}, kWood);
    for (float y : {0.4f, 0.85f})
        Part(p, "Rail", PrimitiveType::Cube, {0, y, 0}, {2.4f, 0.1f, 0.04f}, Color(0.9f, 0.9f, 0.88f));
    MakeBreakable(p, 60);
    return p;
}

SceneObject* Bin(engine::Transform* parent) {
    SceneObject* p = Root("Bin", parent, {0, 0.45f, 0}, {0.6f, 0.9f, 0.6f});
    Part(p, "Body", PrimitiveType::Cylinder, {0, 0.42f, 0}, {0.55f, 0.84f, 0.55f}, Color(0.12f, 0.45f, 0.22f));
    Part(p, "Lid", PrimitiveType::Cylinder, {0, 0.88f, 0}, {0.6f, 0.06f, 0.6f}, kDarkMetal);
    MakeBreakable(p, 30);
    return p;
}

SceneObject* Hydrant(engine::Transform* parent) {
    SceneObject* p = Root("Hydrant", parent, {0, 0.4f, 0}, {0.45f, 0.8f, 0.45f});
    const Color red(0.8f, 0.12f, 0.1f);
    Part(p, "Barrel", PrimitiveType::Cylinder, {0, 0.35f, 0}, {0.3f, 0.7f, 0.3f}, red);
    Part(p, "Cap", PrimitiveType::Sphere, {0, 0.72f, 0}, {0.3f, 0.2f, 0.3f}, red);
    // Turned on its side, the 0.48 m cylinder passes through the 0.3 m barrel and sticks out 0.09
    // m at each end.
    Part(p, "Nozzles", PrimitiveType::Cylinder, {0, 0.45f, 0}, {0.12f, 0.48f, 0.12f}, kMetal,
         engine::Quaternion::Euler(0, 0, 90));
    return p;  // cast iron bolted down: solid for everyone
}

SceneObject* Bench(engine::Transform* parent) {
    SceneObject* p = Root("Bench", parent, {0, 0.45f, 0}, {1.8f, 0.9f, 0.6f});
    Part(p, "Seat", PrimitiveType::Cube, {0, 0.45f, 0}, {1.8f, 0.08f, 0.5f}, kWood);
    // The back is on the -z side, so a seated person looks along +z; the yaw chosen in
    // PlaceStreetProps depends on this. Without a MakeBreakable call the bench stays solid, like
    // the hydrant.
    Part(p, "Back", PrimitiveType::Cube, {0, 0.75f, -0.22f}, {1.8f, 0.4f, 0.06f}, kWood);
    for (float x : {-0.75f, 0.75f})
        Part(p, "Leg", PrimitiveType::Cube, {x, 0.22f, 0}, {0.08f, 0.44f, 0.45f}, kDarkMetal);
    return p;
}

// One row of the prop table. The name is matched exactly by BuildStreetProp and follows "Prop_" in
// the template name.
struct PropKind {
    const char* name;
    std::function<SceneObject*(engine::Transform*)> build;
    float weight;  // how often it is picked along a street
};

// The weights are relative and add up to 14.5, so a bollard is picked 4 times in 14.5, about 28%.
// Changing the order or a weight changes what an existing seed produces.
const std::vector<PropKind>& Kinds() {
    static const std::vector<PropKind> kinds = {
        {"Sign", &Sign, 3}, {"Bollard", &Bollard, 4}, {"Fence", &Fence, 2},
        {"Bin", &Bin, 3},   {"Hydrant", &Hydrant, 1}, {"Bench", &Bench, 1.5f},
    };
    return kinds;
}

}  // namespace

const std::vector<std::string>& StreetPropNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& k : Kinds()) n.emplace_back(k.name);
        return n;
    }();
    return names;
}

// Returns null for a name not in the table, so callers with free-form names must check the result.
engine::SceneObject* BuildStreetProp(const std::string& name, engine::Transform* parent) {
    for (const auto& k : Kinds())
        if (name == k.name) return k.build(parent);
    return nullptr;
}

void RegisterStreetPropTemplates() {
    for (const auto& k : Kinds()) {
        std::string name = k.name;
        // The lambda owns a copy of the name, and the prop is built when the lambda runs, not
        // here.
        engine::RegisterTemplate("Prop_" + name, [name] { return BuildStreetProp(name); });
    }
}

engine::SceneObject* PlaceStreetProps(engine::Transform* city, const StreetGridLayout& grid, unsigned long long seed) {
    // A generator of its own makes the layout repeatable: the same seed and grid give the same
    // props, whatever other code draws.
    engine::RandomGenerator rng(seed);
    SceneObject* group = SceneObject::Create("StreetProps", city);
    const float extent = grid.blocksPerSide * grid.blockPitch;
    const float half = extent * 0.5f;
    const float kerb = grid.roadWidth * 0.5f + 0.6f;  // on the pavement, just off the kerb
    const float junction = grid.roadWidth * 0.5f + grid.footpathWidth + 2.0f;
    const float spacing = 30.0f;
    float totalWeight = 0;
    for (const auto& k : Kinds()) totalWeight += k.weight;
    int count = 0;  // numbers the props so that each has a name of its own
    // The bound is inclusive because n blocks have n + 1 street lines: 4 blocks with a pitch of
    // 100 give lines at -200, -100, 0, 100 and 200.
    for (int i = 0; i <= grid.blocksPerSide; ++i) {
        const float line = -half + i * grid.blockPitch;
        for (int axis = 0; axis < 2; ++axis)
            for (int side : {-1, 1}) {
                for (float along = -half + junction; along < half - junction; along += spacing) {
                    // The shift of up to 4 m either way hides the regular spacing, yet neighbours
                    // on one side stay at least 30 - 8 = 22 m apart. It is drawn before the
                    // checks, so a rejected spot still uses up one random number.
                    float at = along + rng.Range(-4.0f, 4.0f);
                    // Keep junctions clear: crossings, turning cars and the traffic lights.
                    float fromCrossing = std::fmod(at + half, grid.blockPitch);
                    // The remainder is the distance past the last crossing, so both ends of each
                    // block are tested. With a junction margin of 10 and a pitch of 100, only 10
                    // to 90 is kept; a pitch below twice the margin leaves no room for props.
                    if (fromCrossing < junction || fromCrossing > grid.blockPitch - junction) continue;
                    // Axis 0 is a street along x at z = line, axis 1 a street along z at x = line;
                    // side picks the pavement.
                    float x = axis == 0 ? at : line + side * kerb;
                    float z = axis == 0 ? line + side * kerb : at;
                    if (std::fabs(x) < grid.plazaHalf + 4 && std::fabs(z) < grid.plazaHalf + 4) continue;
                    float pick = rng.Range(0.0f, totalWeight);
                    // Starting from the last kind covers a pick that passes every weight, through
                    // rounding or by landing on the total.
                    const PropKind* kind = &Kinds().back();
                    for (const auto& k : Kinds()) {
                        // Each miss subtracts that kind's weight. A pick of 8 passes Sign (5 left)
                        // and Bollard (1 left), then stops at Fence, since 1 < 2.
                        if (pick < k.weight) {
                            kind = &k;
                            break;
                        }
                        pick -= k.weight;
                    }
                    SceneObject* prop = kind->build(group->transform());
                    prop->SetName(prop->name() + "_" + std::to_string(count));
                    prop->transform()->SetLocalPosition({x, 0.1f, z});  // on the pavement's top
                    // Face the road: fences run along it, benches look at it.
                    float yaw = axis == 0 ? (side < 0 ? 0.0f : 180.0f) : (side < 0 ? 90.0f : 270.0f);
                    // A prop faces +z at yaw 0. On a street along x, side -1 lies at the smaller z
                    // and keeps yaw 0 to look at the road, while side 1 turns by 180; streets
                    // along z use 90 and 270 in the same way.
                    prop->transform()->SetLocalRotation(engine::Quaternion::Euler(0, yaw, 0));
                    ++count;
                }
            }
    }
    return group;
}

}  // namespace content
