/*
 * Generates the garage cars entirely in code, from a table of proportions and handling figures to
 * a complete, parked vehicle object. An index picks a design, and Build turns it into colliders, a
 * rigid body, a ray-cast vehicle, visible parts, named marker points, sounds and particle effects,
 * and connects these to the car controller. The dimensions are metres in the car's own space, with
 * the road at y = 0, the nose towards +z and the left side at -x. Meshes, most materials and some
 * sounds are shared between cars through static caches. Cars are made either directly through
 * BuildCar or through the templates registered under CarTemplateName.
 */
#include "content/vehicles/CarModels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "content/Layers.h"
#include "content/model/ModelParts.h"
#include "content/vehicles/ExhaustSmoke.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "packages/car/CarController.h"
#include "packages/vcam/VirtualCamera.h"

namespace content {
using engine::Color;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

// Selects the extra parts in BuildBody, such as the cargo bed or spoiler, and also the cabin width
// and the lean of the rear screen.
enum class Shape { Sedan, Hatchback, Pickup, Muscle, Sports, Suv };

// One garage car: its body proportions and colour, and how it drives. The figures follow the
// garage ratings of its VehicleSpecs asset (top speed, acceleration, handling, braking).
struct CarDesign {
    const char* style;
    Shape shape;
    Color paint;
    float length, width;
    float clearance;                              // underside of the body above the road
    float bodyHeight;                             // lower body (bonnet line)
    float cabinLength, cabinHeight, cabinOffset;  // cabin centre along z, from the body centre
    float wheelRadius, wheelBase, track;
    bool fourDoors;
    car::CarHandling handling;
    float engineHz;  // pitch of the engine hum at idle
};

// Fills a handling record from the figures that differ between cars and derives the rest. Both
// axles get the same grip, the upshift comes 600 rpm below the limit and peak torque sits at 62%
// of it: the sedan's 6600 rpm gives 6000 and 4092. Fields not set here keep the defaults of
// CarHandling, and Build replaces the centre of mass later.
car::CarHandling Handling(float mass, float torque, float top, std::vector<float> ratios, float finalDrive,
                          car::DriveType drive, float brake, float grip, float maxRpm, float rearGripDrift,
                          float drag) {
    car::CarHandling h;
    h.mass = mass;
    h.maxEngineTorque = torque;
    h.topSpeedKmh = top;
    h.gearRatios = std::move(ratios);
    h.finalDrive = finalDrive;
    h.driveType = drive;
    h.brakeTorque = brake;
    h.frontGrip = grip;
    h.rearGrip = grip;
    h.maxRpm = maxRpm;
    h.shiftUpRpm = maxRpm - 600;
    h.peakTorqueRpm = maxRpm * 0.62f;
    h.driftRearGrip = rearGripDrift;
    h.dragCoefficient = drag;
    return h;
}

// The row number is the vehicle index used in template names, material names and sound names, so
// reordering rows changes which car an index means. The rows are positional and must follow the
// field order of CarDesign. Having more rows than kGarageCarCount does not compile.
const std::array<CarDesign, kGarageCarCount>& Designs() {
    using car::DriveType;
    static const std::array<CarDesign, kGarageCarCount> designs = {{
        {"sedan", Shape::Sedan, Color(0.16f, 0.32f, 0.62f, 1), 4.6f, 1.82f, 0.28f, 0.62f, 2.3f, 0.62f, -0.15f, 0.34f,
         2.75f, 1.56f, true,
         Handling(1400, 225, 185, {3.5f, 2.2f, 1.55f, 1.2f, 0.95f}, 4.1f, DriveType::FrontWheel, 1150, 1.5f, 6600, 0.9f,
                  0.40f),
         52},
        {"hatchback", Shape::Hatchback, Color(0.85f, 0.18f, 0.14f, 1), 4.0f, 1.76f, 0.26f, 0.6f, 2.05f, 0.66f, -0.35f,
         0.32f, 2.5f, 1.52f, false,
         Handling(1150, 195, 202, {3.6f, 2.25f, 1.6f, 1.25f, 1.0f, 0.82f}, 4.0f, DriveType::FrontWheel, 1050, 1.55f,
                  7000, 0.85f, 0.34f),
         61},
        {"pickup", Shape::Pickup, Color(0.93f, 0.93f, 0.9f, 1), 5.3f, 1.95f, 0.42f, 0.78f, 1.7f, 0.72f, 0.55f, 0.42f,
         3.3f, 1.7f, false,
         Handling(1900, 420, 209, {3.4f, 2.1f, 1.5f, 1.15f, 0.9f, 0.75f}, 3.7f, DriveType::AllWheel, 1500, 1.55f, 6000,
                  0.95f, 0.38f),
         44},
        {"muscle", Shape::Muscle, Color(0.95f, 0.68f, 0.1f, 1), 4.9f, 1.9f, 0.24f, 0.62f, 1.9f, 0.58f, -0.25f, 0.36f,
         2.85f, 1.6f, false,
         Handling(1600, 430, 193, {2.9f, 1.9f, 1.4f, 1.1f, 0.9f}, 3.6f, DriveType::RearWheel, 1250, 1.45f, 6200, 0.8f,
                  0.40f),
         40},
        {"sports", Shape::Sports, Color(0.1f, 0.62f, 0.35f, 1), 4.4f, 1.92f, 0.18f, 0.52f, 1.7f, 0.5f, -0.1f, 0.34f,
         2.6f, 1.64f, false,
         Handling(1350, 265, 217, {3.3f, 2.2f, 1.65f, 1.3f, 1.05f, 0.87f}, 3.9f, DriveType::RearWheel, 1300, 1.7f, 7600,
                  0.85f, 0.28f),
         66},
        {"SUV", Shape::Suv, Color(0.22f, 0.23f, 0.25f, 1), 4.8f, 1.95f, 0.4f, 0.82f, 2.9f, 0.8f, -0.2f, 0.4f, 2.9f,
         1.66f, true,
         Handling(2000, 330, 181, {3.8f, 2.3f, 1.55f, 1.15f, 0.9f}, 3.9f, DriveType::AllWheel, 1700, 1.5f, 6000, 1.0f,
                  0.45f),
         48},
    }};
    return designs;
}

// One mesh per primitive type serves every part of every car. The map lookup inserts a null
// pointer on first use, which the reference then fills, and the static map keeps the meshes alive
// until the program ends.
std::shared_ptr<engine::Mesh> Primitive(engine::PrimitiveType type) {
    static std::map<engine::PrimitiveType, std::shared_ptr<engine::Mesh>> cache;
    auto& m = cache[type];
    if (!m) m = engine::Mesh::CreatePrimitive(type);
    return m;
}

// The cache key is the name alone. A second call with a known name returns the first material and
// ignores its colour and shader, so anything that should look different needs its own name.
// Changing a returned material changes it on all the parts that use it.
std::shared_ptr<engine::Material> Paint(const std::string& name, Color c, const char* shader = "Standard") {
    static std::map<std::string, std::shared_ptr<engine::Material>> cache;
    auto& m = cache[name];
    if (!m) m = model::Paint(name, c, shader);
    return m;
}

struct Kit {
    std::shared_ptr<engine::Material> paint, glass, trim, tyre, rim, headLamp, tailLamp, reverseLamp, interior;
};

// A box mesh part under `parent`, centred at `at` with `size`, optionally tilted about X.
SceneObject* Part(const std::string& name, Transform* parent, Vector3 at, Vector3 size,
                  const std::shared_ptr<engine::Material>& material, float tiltX = 0,
                  engine::PrimitiveType type = engine::PrimitiveType::Cube) {
    return model::MeshPart(name, parent, Primitive(type), material, at, size, {tiltX, 0, 0});
}

SceneObject* Marker(const std::string& name, Transform* parent, Vector3 at, float yaw = 0) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(at);
    o->transform()->SetLocalRotation(Quaternion::Euler(0, yaw, 0));
    return o;
}

// A wheel: the pivot at its centre (what the controller turns), a tyre and a rim under it.
SceneObject* Wheel(const std::string& name, Transform* parent, Vector3 at, float radius, bool left, const Kit& kit) {
    // The pivot keeps an unrotated frame, so it can be steered and spun without disturbing the
    // quarter turn that lays the tyre and rim on their sides.
    SceneObject* pivot = Marker(name, parent, at);
    // For the sedan's radius of 0.34 the tyre is 0.238 wide. Its y scale is half of that, which
    // gives the full width on a cylinder mesh two units tall.
    float width = radius * 0.7f;
    SceneObject* tyre = Part(name + "_Tyre", pivot->transform(), Vector3::zero, {radius * 2, width * 0.5f, radius * 2},
                             kit.tyre, 0, engine::PrimitiveType::Cylinder);
    tyre->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    float side = left ? -1.0f : 1.0f;
    // The tyre's outer face is at half the width, so 0.52 puts the rim just outside it and 0.55
    // puts the spoke further out again. For the sedan that is 0.119, 0.124 and 0.131 from the
    // pivot.
    SceneObject* rim = Part(name + "_Rim", pivot->transform(), {side * width * 0.52f, 0, 0},
                            {radius * 1.25f, 0.02f, radius * 1.25f}, kit.rim, 0, engine::PrimitiveType::Cylinder);
    rim->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    // A spoke across the rim, so the wheel is seen to turn.
    Part(name + "_Spoke", pivot->transform(), {side * width * 0.55f, 0, 0}, {0.03f, radius * 1.2f, radius * 0.22f},
         kit.trim);
    return pivot;
}

// Collects the pieces that later steps need while a car is assembled: BuildBody records the lamp
// renderers, and Build records the root and the wheels. Index 0 of each lamp pair is the left one.
struct Built {
    SceneObject* root = nullptr;
    engine::MeshRenderer* tail[2] = {nullptr, nullptr};
    engine::MeshRenderer* reverse[2] = {nullptr, nullptr};
    Transform* wheels[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Adds the visible shell under body, which must sit at the car's origin because heights are
// measured from the road. It adds no colliders, and it passes the tail and reverse lamp renderers
// back through out. With the sedan's figures the lower body is centred at 0.59 and ends at 0.90,
// where the cabin begins.
void BuildBody(const CarDesign& d, const Kit& kit, Transform* body, Built& out) {
    const float halfL = d.length * 0.5f, halfW = d.width * 0.5f;
    const float bodyY = d.clearance + d.bodyHeight * 0.5f;
    const float top = d.clearance + d.bodyHeight;
    Part("Chassis", body, {0, bodyY, 0}, {d.width, d.bodyHeight, d.length}, kit.paint);
    // A darker skirt along the bottom makes the wheel line read.
    Part("Skirt", body, {0, d.clearance + 0.06f, 0}, {d.width + 0.02f, 0.12f, d.length - 0.2f}, kit.trim);
    Part("Bumper_Front", body, {0, d.clearance + 0.12f, halfL + 0.04f}, {d.width * 0.96f, 0.22f, 0.14f}, kit.trim);
    Part("Bumper_Rear", body, {0, d.clearance + 0.12f, -halfL - 0.04f}, {d.width * 0.96f, 0.22f, 0.14f}, kit.trim);
    Part("Grille", body, {0, bodyY + 0.02f, halfL + 0.005f}, {d.width * 0.42f, d.bodyHeight * 0.3f, 0.02f}, kit.trim);

    // The cabin: a roof on pillars of glass, narrower than the body.
    const float cabinW = d.width * (d.shape == Shape::Sports ? 0.8f : 0.86f);
    const float cabinY = top + d.cabinHeight * 0.5f;
    const float cz = d.cabinOffset;
    const float slope = d.cabinHeight * 0.9f;  // how far the screens lean
    // Build looks this part up by name to give it a collider, so the name has to stay the same in
    // both places.
    Part("Cabin", body, {0, cabinY, cz}, {cabinW, d.cabinHeight, d.cabinLength}, kit.glass);
    Part("Roof", body, {0, top + d.cabinHeight + 0.03f, cz}, {cabinW + 0.02f, 0.06f, d.cabinLength + 0.04f}, kit.paint);
    // The screens lean from the cabin's top edges down onto the bonnet and the boot; a positive
    // turn about X tips a panel's top forward.
    const float run = slope * 0.5f;
    // The screen is the slanted side of a triangle with the cabin height and run as its other
    // sides. Since run is 0.45 of the height, the lean is about 24.2 degrees for every design. The
    // sedan's 0.62 m cabin gives a run of 0.279 and a screen 0.68 long.
    const float screenLen = std::sqrt(d.cabinHeight * d.cabinHeight + run * run);
    const float tilt = std::atan2(run, d.cabinHeight) * 57.29578f;
    const float front = cz + d.cabinLength * 0.5f, rear = cz - d.cabinLength * 0.5f;
    // Moving the centre out by half the run leaves the top edge at the cabin's front and the
    // bottom edge a full run ahead of it. The negative angle tips the top backwards.
    Part("Glass_Front", body, {0, cabinY, front + run * 0.5f}, {cabinW * 0.96f, screenLen, 0.05f}, kit.glass, -tilt);
    bool upright = d.shape == Shape::Hatchback || d.shape == Shape::Suv || d.shape == Shape::Pickup;
    // Upright shapes use a quarter of the run, which brings the rear lean down to about 6.4
    // degrees.
    const float rearRun = upright ? run * 0.25f : run;
    Part("Glass_Rear", body, {0, cabinY, rear - rearRun * 0.5f},
         {cabinW * 0.96f, std::sqrt(d.cabinHeight * d.cabinHeight + rearRun * rearRun), 0.05f}, kit.glass,
         std::atan2(rearRun, d.cabinHeight) * 57.29578f);
    Part("Glass_Left", body, {-cabinW * 0.5f - 0.01f, cabinY, cz}, {0.03f, d.cabinHeight * 0.8f, d.cabinLength * 0.92f},
         kit.glass);
    Part("Glass_Right", body, {cabinW * 0.5f + 0.01f, cabinY, cz}, {0.03f, d.cabinHeight * 0.8f, d.cabinLength * 0.92f},
         kit.glass);
    // The pillars copy the windscreen's centre, length and tilt so that they run along its edges.
    // Changing one means changing the other.
    for (float side : {-1.0f, 1.0f})
        Part(side < 0 ? "Pillar_L" : "Pillar_R", body, {side * (cabinW * 0.5f - 0.03f), cabinY, front + run * 0.5f},
             {0.07f, screenLen, 0.07f}, kit.paint, -tilt);

    // Shape details.
    if (d.shape == Shape::Pickup) {
        // The cargo bed behind the cab: floor, side walls, tailgate.
        float cabRear = cz - d.cabinLength * 0.5f - 0.1f;
        // The bed runs from 0.1 m behind the cab to the tail, and the gap leaves room for the foot
        // of the rear screen, about 8 cm back. The pickup has cabRear at -0.4 and its tail at
        // -2.65, giving a bed 2.25 long centred at -1.525.
        float bedLen = cabRear + halfL;
        float bedZ = (cabRear - halfL) * 0.5f;
        Part("Bed_Floor", body, {0, top + 0.02f, bedZ}, {d.width - 0.16f, 0.04f, bedLen}, kit.trim);
        Part("Bed_Left", body, {-halfW + 0.05f, top + 0.22f, bedZ}, {0.1f, 0.44f, bedLen}, kit.paint);
        Part("Bed_Right", body, {halfW - 0.05f, top + 0.22f, bedZ}, {0.1f, 0.44f, bedLen}, kit.paint);
        Part("Tailgate", body, {0, top + 0.22f, -halfL + 0.05f}, {d.width, 0.44f, 0.1f}, kit.paint);
    }
    if (d.shape == Shape::Sports || d.shape == Shape::Muscle) {
        Part("Spoiler", body, {0, top + 0.22f, -halfL + 0.2f}, {d.width * 0.85f, 0.05f, 0.3f}, kit.trim);
        // Here side is a fraction of the car's width, not a sign, and the stripes below use it the
        // same way. Each post stands 0.2 tall on the body, which just reaches into the underside
        // of the blade.
        for (float side : {-0.35f, 0.35f})
            Part(side < 0 ? "Spoiler_Post_L" : "Spoiler_Post_R", body, {side * d.width, top + 0.1f, -halfL + 0.2f},
                 {0.05f, 0.2f, 0.08f}, kit.trim);
    }
    if (d.shape == Shape::Muscle) {
        Part("Bonnet_Scoop", body, {0, top + 0.06f, halfL * 0.45f}, {d.width * 0.3f, 0.12f, 0.7f}, kit.trim);
        // The stripes stand about 9 mm proud of the body. Lying level with it, the two surfaces
        // would flicker against each other.
        for (float side : {-0.12f, 0.12f})
            Part(side < 0 ? "Stripe_L" : "Stripe_R", body, {side * d.width, top + 0.004f, 0},
                 {0.14f, 0.01f, d.length * 0.98f}, kit.trim);
    }
    if (d.shape == Shape::Suv) {
        Part("RoofRack", body, {0, top + d.cabinHeight + 0.12f, cz}, {cabinW * 0.9f, 0.05f, d.cabinLength * 0.8f},
             kit.trim);
        // The 90 degree tilt turns the cylinder's axis along z, so the wheel hangs flat against
        // the tail.
        Part("SpareWheel", body, {0, bodyY + 0.1f, -halfL - 0.14f}, {0.62f, 0.12f, 0.62f}, kit.tyre, 90,
             engine::PrimitiveType::Cylinder);
    }

    // Lamps: head lamps at the front corners, tail lamps (the brake lights) and reverse lamps at the back.
    const float lampY = bodyY + d.bodyHeight * 0.18f;
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        Part(car_parts::kHeadLights[i], body, {side * (halfW - 0.25f), lampY, halfL + 0.01f}, {0.34f, 0.14f, 0.04f},
             kit.headLamp);
        // The tail lamp spans 0.04 to 0.40 in from the side and the reverse lamp 0.44 to 0.56, so
        // the two do not overlap at the same depth.
        SceneObject* tail = Part(car_parts::kTailLights[i], body, {side * (halfW - 0.22f), lampY, -halfL - 0.01f},
                                 {0.36f, 0.14f, 0.04f}, kit.tailLamp);
        out.tail[i] = tail->GetComponent<engine::MeshRenderer>();
        SceneObject* rev = Part(i == 0 ? "ReverseLight_L" : "ReverseLight_R", body,
                                {side * (halfW - 0.5f), lampY, -halfL - 0.01f}, {0.12f, 0.1f, 0.04f}, kit.reverseLamp);
        out.reverse[i] = rev->GetComponent<engine::MeshRenderer>();
    }
}

// A door on its hinge: the pivot sits at the door's front edge, the panel and window hang back.
SceneObject* Door(const std::string& name, Transform* parent, const CarDesign& d, const Kit& kit, bool left,
                  float frontZ, float length) {
    // Places a door so that turning the returned pivot about Y swings it. The pivot's height is
    // the underside of the body, so the part heights below are measured from there and not from
    // the road.
    float side = left ? -1.0f : 1.0f;
    SceneObject* pivot = Marker(name, parent, {side * (d.width * 0.5f + 0.02f), d.clearance, frontZ});
    Part(name + "_Panel", pivot->transform(), {0, d.bodyHeight * 0.5f, -length * 0.5f},
         {0.05f, d.bodyHeight * 0.92f, length}, kit.paint);
    // This must match the cabin width in BuildBody. The window is moved inwards by the difference,
    // 0.127 m on the sedan, so that it lies against the narrower cabin while the panel lies
    // against the body.
    float cabinW = d.width * (d.shape == Shape::Sports ? 0.8f : 0.86f);
    float inset = (d.width - cabinW) * 0.5f;
    Part(name + "_Window", pivot->transform(), {-side * inset, d.bodyHeight + d.cabinHeight * 0.42f, -length * 0.5f},
         {0.03f, d.cabinHeight * 0.72f, length * 0.86f}, kit.glass);
    Part(name + "_Handle", pivot->transform(), {side * 0.03f, d.bodyHeight * 0.78f, -length * 0.78f},
         {0.03f, 0.04f, 0.18f}, kit.trim);
    return pivot;
}

// Assembles one complete car and returns its root. The index is used unchecked, so callers must
// keep it within 0 to kGarageCarCount - 1, as BuildCar and RegisterCarTemplates do.
engine::SceneObject* Build(int index) {
    const CarDesign& d = Designs()[static_cast<size_t>(index)];
    const std::string n = std::to_string(index);
    Kit kit;
    // The index in the name gives each design its own paint. The other materials in the kit are
    // shared by all the cars.
    kit.paint = Paint("CarPaint_" + n, d.paint);
    kit.glass = Paint("CarGlass", Color(0.12f, 0.16f, 0.22f, 1));
    kit.trim = Paint("CarTrim", Color(0.08f, 0.08f, 0.09f, 1));
    kit.tyre = Paint("CarTyre", Color(0.05f, 0.05f, 0.05f, 1));
    kit.rim = Paint("CarRim", Color(0.72f, 0.73f, 0.76f, 1));
    kit.headLamp = Paint("CarHeadLamp", Color(1, 0.97f, 0.82f, 1));
    // Pale glass by day; after dark the lamps are lit.
    kit.headLamp->SetColor("_EmissionColor", Color(0.95f, 0.9f, 0.75f, 1));
    kit.headLamp->EnableKeyword("_EMISSION_AT_NIGHT");
    kit.tailLamp = Paint("CarTailLamp", Color(0.45f, 0.03f, 0.03f, 1), "Unlit/Color");
    kit.reverseLamp = Paint("CarReverseLamp", Color(0.55f, 0.55f, 0.55f, 1), "Unlit/Color");
    kit.interior = Paint("CarInterior", Color(0.15f, 0.14f, 0.13f, 1));

    const car::CarHandling& h = d.handling;
    const float halfL = d.length * 0.5f, halfW = d.width * 0.5f;
    const float suspension = 0.22f;
    const float spring = h.mass * 27.0f;  // a sag of about 9 cm on each corner
    // Mass cancels out, leaving 9.81 / 108, or about 0.091 m, for every car. Changing the spring
    // factor therefore changes the ride height calculation for all of them.
    const float sag = h.mass * 9.81f / 4.0f / spring;
    // At rest the wheel hangs below the mount by the suspension travel less the sag, so this
    // height puts its centre one radius above the road. For the sedan it is 0.34 + 0.22 - 0.091,
    // about 0.469, and the wheel visuals are placed to agree with it.
    const float mountY = d.wheelRadius + suspension - sag;

    Built out;
    SceneObject* root = SceneObject::Create(CarTemplateName(index));
    out.root = root;
    root->SetTag(tags::kVehicle);
    Transform* t = root->transform();
    auto* hull = root->AddComponent<engine::BoxCollider>();
    // This box covers only the lower body. The cabin gets its own collider further down, once its
    // part exists.
    hull->SetCenter({0, d.clearance + d.bodyHeight * 0.5f, 0});
    hull->SetSize({d.width, d.bodyHeight, d.length});
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetMass(h.mass);
    rb->SetAngularDrag(0.3f);
    rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);  // drawn smoothly between physics steps
    auto* vehicle = root->AddComponent<engine::RaycastVehicle>();
    auto* controller = root->AddComponent<car::CarController>();
    controller->handling = h;
    // This has to follow the copy of the handling figures, which would overwrite it. The point is
    // 12 cm above the wheel centres and slightly forward, 0.46 above the road for the sedan.
    controller->handling.centerOfMass = {0, d.wheelRadius + 0.12f, 0.05f};

    SceneObject* body = SceneObject::Create(car_parts::kBody, t);
    BuildBody(d, kit, body->transform(), out);
    // The cabin's solid part, for crashes and the finder's sweeps.
    body->transform()->Find("Cabin")->gameObject()->AddComponent<engine::BoxCollider>();

    // Steering wheel and the driver's place (left-hand drive).
    const float seatX = -d.width * 0.22f;
    // The pickup's seat is level with the middle of its short cab, while the other cars seat the
    // driver 10 cm further back. The steering wheel, hands and pedals are all measured from this
    // value, so they move together.
    const float seatZ = d.cabinOffset + (d.shape == Shape::Pickup ? 0.0f : -0.1f);
    const float seatY = d.clearance + d.bodyHeight * 0.55f;
    const float wheelZ = seatZ + 0.55f;
    const float wheelY = d.clearance + d.bodyHeight + 0.12f;
    Part("SteeringWheel", body->transform(), {seatX, wheelY, wheelZ}, {0.38f, 0.02f, 0.38f}, kit.trim, -65,
         engine::PrimitiveType::Cylinder);
    Part("Seat_Driver", body->transform(), {seatX, seatY - 0.05f, seatZ - 0.1f}, {0.5f, 0.12f, 0.5f}, kit.interior);

    SceneObject* doors = SceneObject::Create(car_parts::kDoors, t);
    // With four doors, each takes half the cabin, 1.15 on the sedan. With two, 1.3 is the limit,
    // and the 0.8 factor matters only for cabins shorter than 1.625 m, which no current design
    // has.
    const float doorLen = d.fourDoors ? d.cabinLength * 0.5f : std::min(1.3f, d.cabinLength * 0.8f);
    const float doorFront = d.cabinOffset + d.cabinLength * 0.5f + 0.05f;
    SceneObject* driverDoor = Door(car_parts::kDriverDoor, doors->transform(), d, kit, true, doorFront, doorLen);
    Door("Door_FR", doors->transform(), d, kit, false, doorFront, doorLen);
    if (d.fourDoors) {
        // The rear door is hinged 2 cm behind the front door's trailing edge. On the sedan that is
        // 1.05 - 1.15 - 0.02 = -0.12.
        Door("Door_RL", doors->transform(), d, kit, true, doorFront - doorLen - 0.02f, doorLen);
        Door("Door_RR", doors->transform(), d, kit, false, doorFront - doorLen - 0.02f, doorLen);
    }
    // The marker is a child of the door, so a hand reaching for it follows the door as it swings.
    // Its height and depth repeat those of the handle in Door, and the yaw of 90 faces it towards
    // the car.
    Marker(car_parts::kDoorHandle, driverDoor->transform(), {-0.06f, d.bodyHeight * 0.78f, -doorLen * 0.78f}, 90);

    // Wheels, their ray-cast twins and the parked-car sphere colliders, in the order FL, FR, RL, RR.
    SceneObject* wheels = SceneObject::Create(car_parts::kWheels, t);
    SceneObject* colliders = SceneObject::Create(car_parts::kWheelColliders, t);
    const float axleZ[2] = {d.wheelBase * 0.5f, -d.wheelBase * 0.5f};
    // Index and position are tied together: 0 and 1 are the front wheels and even numbers are on
    // the left. The name tables in car_parts are read with the same index, so they must keep this
    // order.
    for (int i = 0; i < 4; ++i) {
        bool front = i < 2, left = i % 2 == 0;
        float x = (left ? -1.0f : 1.0f) * d.track * 0.5f;
        float z = axleZ[front ? 0 : 1];
        engine::VehicleWheel w;
        w.mountPoint = {x, mountY, z};
        w.radius = d.wheelRadius;
        w.suspensionDistance = suspension;
        w.spring = spring;
        // Spring and damper both scale with mass, so all the cars settle alike. With a quarter of
        // the mass on each wheel, critical damping would be about 5.2 times the mass, and 3.2 is
        // roughly 0.6 of that.
        w.damper = h.mass * 3.2f;
        w.friction = front ? h.frontGrip : h.rearGrip;
        int vi = vehicle->AddWheel(w);
        SceneObject* visual =
            Wheel(car_parts::kWheelNames[i], wheels->transform(), {x, d.wheelRadius, z}, d.wheelRadius, left, kit);
        out.wheels[i] = visual->transform();
        car::CarWheel cw;
        // AddWheel returns the index of the physics wheel, and this record pairs it with the
        // matching visual pivot for the controller.
        cw.vehicleWheel = vi;
        cw.visual = visual->transform();
        cw.front = front;
        cw.steers = front;
        cw.left = left;
        controller->wheels.push_back(cw);
        SceneObject* sphere = Marker(car_parts::kWheelColliderNames[i], colliders->transform(), {x, d.wheelRadius, z});
        // A radius slightly under the wheel's keeps the sphere off the road at normal ride height,
        // about 1 cm clear on the sedan.
        sphere->AddComponent<engine::SphereCollider>()->SetRadius(d.wheelRadius * 0.97f);
    }

    // Where people go around the car.
    Marker(car_parts::kDriverSeat, t, {seatX, seatY, seatZ});
    // The points at height 0 are on the road beside the driver's door. A yaw of 90 faces the car
    // and -90 faces away from it, so someone stands at the door looking in and leaves looking out.
    Marker(car_parts::kDoorStandPoint, t, {-halfW - 0.55f, 0, doorFront - doorLen * 0.6f}, 90);
    Marker(car_parts::kExitPoint, t, {-halfW - 1.1f, 0, doorFront - doorLen * 0.5f}, -90);
    Marker(car_parts::kNpcGrabPoint, t, {-halfW - 0.45f, 0, doorFront - doorLen * 0.45f}, 90);
    Marker(car_parts::kNpcDropPoint, t, {-halfW - 2.2f, 0, doorFront - doorLen * 0.9f}, -90);
    // The hands are 17 cm either side of the wheel's centre, just inside its 19 cm radius.
    Marker(car_parts::kSteeringHandLeft, t, {seatX - 0.17f, wheelY + 0.06f, wheelZ - 0.03f});
    Marker(car_parts::kSteeringHandRight, t, {seatX + 0.17f, wheelY + 0.06f, wheelZ - 0.03f});
    Marker(car_parts::kPedalFootLeft, t, {seatX - 0.1f, d.clearance + 0.12f, wheelZ + 0.45f});
    Marker(car_parts::kPedalFootRight, t, {seatX + 0.12f, d.clearance + 0.12f, wheelZ + 0.45f});
    Marker(car_parts::kCameraTarget, t, {0, d.clearance + d.bodyHeight + 0.3f, 0});

    SceneObject* enterCam = Marker(car_parts::kEnterExitCamera, t, {-halfW - 3.4f, 1.9f, doorFront + 2.6f});
    // LookAt is given a world position, so the point in the middle of the door is converted from
    // the car's space first.
    enterCam->transform()->LookAt(t->TransformPoint({-halfW, 1.0f, doorFront - doorLen * 0.5f}));
    auto* vc = enterCam->AddComponent<vcam::VirtualCamera>();
    vc->lens.fieldOfView = 55;
    // The camera stays inactive until something switches it on, so a parked car does not compete
    // for the view.
    enterCam->SetActive(false);

    // Sounds and sparks the controller plays.
    auto sourceAt = [&](const char* name, Vector3 at) {
        auto* s = Marker(name, t, at)->AddComponent<engine::AudioSource>();
        s->playOnAwake = false;
        s->spatialBlend = 0.85f;
        s->minDistance = 4;
        return s;
    };
    auto* engineAudio = sourceAt("EngineAudio", {0, 0.6f, halfL - 0.6f});
    // Pitch and seed differ from car to car, so the clip name carries the index. The tyre squeal
    // below is the same for all the cars and uses one fixed name.
    engineAudio->clip = engine::synth::EngineHumLoop("car_engine_" + n, d.engineHz, 1.0f, 11 + index, 0.55f);
    engineAudio->loop = true;
    auto* tyreAudio = sourceAt("TyreAudio", {0, 0.3f, 0});
    tyreAudio->clip = engine::synth::EngineHumLoop("tyre_squeal", 780, 1.0f, 97, 0.35f);
    tyreAudio->loop = true;
    auto* crashAudio = sourceAt("CrashAudio", {0, 0.6f, 0});
    controller->engineSource = engineAudio;
    controller->tyreSource = tyreAudio;
    controller->crashSource = crashAudio;
    // These statics are generated when the first car is built and shared by the later ones. The
    // crash source itself gets no clip, as the controller holds the list.
    static const std::vector<std::shared_ptr<engine::AudioClip>> crashes = {
        engine::synth::NoiseBurst("car_crash_0", 0.45f, 301, 0.8f, 0.2f, 0.8f),
        engine::synth::NoiseBurst("car_crash_1", 0.6f, 302, 0.6f, 0.1f, 0.8f),
    };
    controller->crashClips = crashes;
    static const std::shared_ptr<engine::AudioClip> start =
        engine::synth::NoiseBurst("car_engine_start", 0.5f, 303, 0.3f, 0.15f, 0.6f);
    controller->engineStartClip = start;

    SceneObject* sparkObj = Marker("CollisionSparks", t, {0, 0.5f, halfL});
    auto* sparks = sparkObj->AddComponent<engine::ParticleSystem>();
    sparks->main.playOnAwake = false;
    sparks->main.loop = false;
    sparks->main.startLifetime = engine::MinMax{0.35f};
    sparks->main.startSpeed = engine::MinMax{5.0f};
    sparks->main.startSize = engine::MinMax{0.07f};
    sparks->main.startColor = Color(1, 0.75f, 0.25f, 1);
    sparks->main.gravityModifier = 1;
    // In world space the sparks stay where they were thrown off instead of being carried along
    // with the moving car.
    sparks->main.simulationSpace = engine::ParticleSimulationSpace::World;
    // A zero rate means the system gives off nothing by itself, even while playing, so the sparks
    // have to be emitted on request.
    sparks->emission.rateOverTime = 0;
    sparks->shape.angle = 50;
    sparks->shape.radius = 0.1f;
    sparks->SetSharedMaterial(Paint("CarSparks", Color(1, 0.75f, 0.25f, 1), "Particles/Additive"));
    controller->collisionSparks = sparks;

    // The tail pipe under the rear bumper and its exhaust, which follows the engine's load.
    const Vector3 pipeAt(halfW - 0.42f, d.clearance + 0.08f, -halfL - 0.02f);
    Part("TailPipe", t, pipeAt, {0.08f, 0.09f, 0.08f}, kit.rim, 90, engine::PrimitiveType::Cylinder);
    engine::ParticleSystem* pipe = AddExhaustPipe(t, "ExhaustSmoke", pipeAt + Vector3(0, 0, -0.08f),
                                                  Vector3(0, 0.12f, -1), 0x5eed0u + static_cast<uint32_t>(index));
    // The reading function runs after Build has returned, so it keeps a Ref it can test on each
    // call. If the controller is gone or the engine is off, it returns an empty reading.
    engine::Ref<car::CarController> engineOf(controller);
    AddExhaust(root, {pipe}, [engineOf]() -> EngineReading {
        const car::CarController* c = engineOf.get();
        if (!c || !c->engineRunning()) return {};
        const float span = c->handling.maxRpm - c->handling.idleRpm;
        const float revs = span > 0 ? (c->engineRpm() - c->handling.idleRpm) / span : 0.0f;
        // Load is the larger of the throttle and the position of the revs between idle and the
        // limit, so an engine coasting at high revs still smokes. With 0.2 throttle and revs
        // halfway up the range the load is 0.5. Taking the throttle's absolute value counts
        // reversing too, and keeps the result from going negative when the revs fall below idle.
        return {true, std::max(std::abs(c->throttleInput()), revs)};
    });

    controller->brakeLights = {out.tail[0], out.tail[1]};
    controller->reverseLights = {out.reverse[0], out.reverse[1]};
    // This equals the colour of the tail lamp material, so a lamp looks the same before and after
    // the controller first sets it to off. The two values should be changed together.
    controller->brakeLightOff = Color(0.45f, 0.03f, 0.03f, 1);
    controller->brakeLightOn = Color(1, 0.1f, 0.06f, 1);

    // This runs after all the parts exist, because it reaches only the children present at the
    // time. Anything added to the car further down would need its layer set separately.
    root->SetLayerRecursively(layers::kVehicles);
    // Parked until someone drives it.
    controller->SetEnabled(false);
    return root;
}

}  // namespace

// The one source of the name, used for both the template key and the root object, so that the two
// agree.
std::string CarTemplateName(int vehicleIndex) {
    return "Vehicle_Car_" + std::to_string(vehicleIndex);
}

// Returns an empty string for an index outside the garage. Otherwise the pointer refers to a
// literal in the static table and stays valid for the whole run.
const char* CarStyleName(int vehicleIndex) {
    if (vehicleIndex < 0 || vehicleIndex >= kGarageCarCount) return "";
    return Designs()[static_cast<size_t>(vehicleIndex)].style;
}

engine::SceneObject* BuildCar(int vehicleIndex) {
    if (vehicleIndex < 0 || vehicleIndex >= kGarageCarCount) {
        engine::Log::Error("No garage car with index " + std::to_string(vehicleIndex));
        return nullptr;
    }
    // The scope must be opened before Build and last until it returns, so it is a named local and
    // not a temporary.
    engine::BuildScope scope;
    return Build(vehicleIndex);
}

void RegisterCarTemplates() {
    // The index is captured by value, which keeps it right for a builder called after the loop has
    // ended.
    for (int i = 0; i < kGarageCarCount; ++i) engine::RegisterTemplate(CarTemplateName(i), [i] { return Build(i); });
}

}  // namespace content
