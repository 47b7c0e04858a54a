/*
 * Builds the city's motor vehicles out of boxes and cylinders from one table of proportions per
 * type. A type name selects a row; the shell, lamps, wheels and extras are laid out from its
 * numbers, then the root receives the collider, rigid body, traffic component and night lights.
 * Gameplay components are added in a separate last step, so the bare model can also be had alone.
 * Registration ties each type to a template whose factory runs the full build. Materials and
 * meshes come from statics shared by all vehicles.
 */
#include "content/traffic/TrafficVehicles.h"

#include "content/model/ModelParts.h"
#include "content/traffic/TrafficBikes.h"

#include <map>
#include <memory>

#include "content/model/ModelParts.h"
#include "content/traffic/TrafficGameplay.h"

#include "content/lights/NightLights.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "packages/traffic/TrafficVehicle.h"

namespace content {
using engine::Color;
using engine::PrimitiveType;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {
using MaterialPtr = std::shared_ptr<engine::Material>;

// What tells one type from another: proportions, where the glasshouse sits, paint and extras.
struct VehicleShape {
    float length, width;
    float bodyHeight;             // the lower shell, above the sill
    float cabinHeight;            // glasshouse above the shell
    float cabinFront, cabinBack;  // glasshouse extent along z, from the centre (front > back)
    float wheelRadius;
    // Goes straight to the rigid body, so it matters for collisions once the body is dynamic.
    float mass;
    Color paint;
    // Also selects the body style: VanBox, BusWindows and Ambulance get the tall box with a
    // windscreen, the others the car shape with a separate cabin.
    enum class Extra { None, TaxiSign, LightBar, BusWindows, VanBox, Ambulance } extra = Extra::None;
};

// Rows are filled by position, so their values must follow the field order of VehicleShape. Tall
// types have a cabin height of 0, which makes body plus cabin height the full height above the
// sill for every row.
const std::map<std::string, VehicleShape>& Shapes() {
    using E = VehicleShape::Extra;
    static const std::map<std::string, VehicleShape> shapes = {
        {"Sedan", {4.5f, 1.85f, 0.65f, 0.6f, 0.9f, -1.2f, 0.34f, 1300, Color(0.2f, 0.36f, 0.7f), E::None}},
        {"Hatchback", {3.8f, 1.75f, 0.65f, 0.62f, 0.7f, -1.6f, 0.32f, 1050, Color(0.78f, 0.18f, 0.16f), E::None}},
        {"Taxi", {4.5f, 1.85f, 0.65f, 0.6f, 0.9f, -1.2f, 0.34f, 1300, Color(0.95f, 0.78f, 0.12f), E::TaxiSign}},
        {"Van", {5.0f, 2.0f, 1.55f, 0.0f, 2.5f, -2.5f, 0.36f, 2200, Color(0.92f, 0.92f, 0.9f), E::VanBox}},
        {"Bus", {11.0f, 2.55f, 2.5f, 0.0f, 5.5f, -5.5f, 0.5f, 11000, Color(0.12f, 0.55f, 0.32f), E::BusWindows}},
        {"Police", {4.7f, 1.9f, 0.65f, 0.6f, 0.9f, -1.3f, 0.35f, 1450, Color(0.95f, 0.95f, 0.97f), E::LightBar}},
        {"Ambulance", {5.4f, 2.1f, 1.7f, 0.0f, 2.7f, -2.7f, 0.38f, 2800, Color(0.97f, 0.97f, 0.95f), E::Ambulance}},
    };
    return shapes;
}

using model::Paint;

struct Kit {
    MaterialPtr glass, tyre, hub, trim, headlight, taillight, red, blue, sign, policeBlue;
    std::shared_ptr<engine::Mesh> cube, cylinder;
};

// Built once, on first use; the emission settings below are therefore made a single time for all
// vehicles.
const Kit& Parts() {
    static const Kit kit = [] {
        Kit k;
        k.glass = Paint("TrafficGlass", Color(0.22f, 0.32f, 0.42f));
        k.tyre = Paint("TrafficTyre", Color(0.07f, 0.07f, 0.08f));
        k.hub = Paint("TrafficHub", Color(0.7f, 0.7f, 0.72f));
        k.trim = Paint("TrafficTrim", Color(0.16f, 0.16f, 0.18f));
        k.headlight = Paint("TrafficHeadlight", Color(1.0f, 0.97f, 0.82f));
        k.taillight = Paint("TrafficTaillight", Color(0.75f, 0.06f, 0.06f));
        k.red = Paint("LightBarRed", Color(0.95f, 0.1f, 0.1f));
        k.blue = Paint("LightBarBlue", Color(0.1f, 0.25f, 0.95f));
        k.sign = Paint("TaxiSign", Color(0.98f, 0.98f, 0.92f));
        // After dark the lamps glow; the light bar always does.
        k.headlight->SetColor("_EmissionColor", Color(0.9f, 0.85f, 0.7f));
        k.headlight->EnableKeyword("_EMISSION_AT_NIGHT");
        k.taillight->SetColor("_EmissionColor", Color(0.7f, 0.04f, 0.03f));
        k.taillight->EnableKeyword("_EMISSION_AT_NIGHT");
        k.red->SetColor("_EmissionColor", Color(0.8f, 0.05f, 0.05f));
        k.blue->SetColor("_EmissionColor", Color(0.05f, 0.15f, 0.85f));
        k.policeBlue = Paint("PoliceStripe", Color(0.08f, 0.16f, 0.45f));
        k.cube = engine::Mesh::CreatePrimitive(PrimitiveType::Cube);
        k.cylinder = engine::Mesh::CreatePrimitive(PrimitiveType::Cylinder);
        return k;
    }();
    return kit;
}

// The cache is keyed by type alone, so the colour counts only on the first call for a type. The
// reference into the map lets the assignment fill the cache entry directly.
MaterialPtr PaintFor(const std::string& type, Color c) {
    static std::map<std::string, MaterialPtr> cache;
    auto& m = cache[type];
    if (!m) m = Paint("TrafficPaint" + type, c);
    return m;
}

// Without a mesh the part is a cube, so size is then its full extent; wheels pass the cylinder and
// a rotation.
SceneObject* Box(const std::string& name, Transform* parent, const MaterialPtr& material, Vector3 centre, Vector3 size,
                 const std::shared_ptr<engine::Mesh>& mesh = nullptr, Vector3 euler = Vector3::zero) {
    return model::MeshPart(name, parent, mesh ? mesh : Parts().cube, material, centre, size, euler);
}

// Works in body space with the ground at y = 0, the nose towards +z and the right side at +x. A
// Sedan has its sill at 0.255, the top of its shell at 0.905 and its ends at z = 2.25 and -2.25.
void BuildShell(const std::string& type, const VehicleShape& v, Transform* body) {
    const Kit& k = Parts();
    const MaterialPtr paint = PaintFor(type, v.paint);
    const float sill = v.wheelRadius * 0.75f;
    const float top = sill + v.bodyHeight;
    const float halfL = v.length * 0.5f, halfW = v.width * 0.5f;
    using E = VehicleShape::Extra;

    Box("Shell", body, paint, {0, sill + v.bodyHeight * 0.5f, 0}, {v.width, v.bodyHeight, v.length});
    // Bumpers stand a little proud of the shell at both ends.
    Box("FrontBumper", body, k.trim, {0, sill + 0.15f, halfL + 0.04f}, {v.width * 1.01f, 0.3f, 0.12f});
    Box("RearBumper", body, k.trim, {0, sill + 0.15f, -halfL - 0.04f}, {v.width * 1.01f, 0.3f, 0.12f});

    if (v.extra == E::VanBox || v.extra == E::BusWindows || v.extra == E::Ambulance) {
        // Tall bodies: a windscreen across the front, side windows along the upper half.
        const float glassH = v.bodyHeight * (v.extra == E::BusWindows ? 0.4f : 0.38f);
        // Leaves 0.12 of bodywork above the glass. For the Van the top is 1.82 and the glass 0.589
        // high, so its centre comes to about 1.41.
        const float glassY = top - glassH * 0.5f - 0.12f;
        Box("Windscreen", body, k.glass, {0, glassY, halfL + 0.01f}, {v.width * 0.9f, glassH, 0.04f});
        if (v.extra == E::BusWindows) {
            Box("WindowsLeft", body, k.glass, {-halfW - 0.01f, glassY, 0.3f}, {0.04f, glassH, v.length * 0.8f});
            Box("WindowsRight", body, k.glass, {halfW + 0.01f, glassY, 0.3f}, {0.04f, glassH, v.length * 0.8f});
            // The door is on the right side only and overlaps the window strip, so it stands 0.01
            // further out to keep the two faces from coinciding.
            Box("Door", body, k.glass, {halfW + 0.02f, sill + v.bodyHeight * 0.45f, halfL - 1.4f},
                {0.04f, v.bodyHeight * 0.8f, 1.1f});
            Box("RoofUnit", body, k.hub, {0, top + 0.12f, -halfL * 0.4f}, {v.width * 0.7f, 0.24f, 2.2f});
        } else {
            Box("CabWindowLeft", body, k.glass, {-halfW - 0.01f, glassY, halfL - 0.7f}, {0.04f, glassH, 1.0f});
            Box("CabWindowRight", body, k.glass, {halfW + 0.01f, glassY, halfL - 0.7f}, {0.04f, glassH, 1.0f});
            Box("RearDoors", body, k.trim, {0, sill + v.bodyHeight * 0.5f, -halfL - 0.01f},
                {0.03f, v.bodyHeight * 0.9f, 0.02f});
        }
    } else {
        // Cars: a glasshouse on the shell, its roof in the body colour.
        const float cabinLen = v.cabinFront - v.cabinBack, cabinMid = (v.cabinFront + v.cabinBack) * 0.5f;
        // The cabin is centred between its front and back limits, not on the car: a Sedan's runs
        // from -1.2 to 0.9, so it is 2.1 long and centred at -0.15.
        Box("Cabin", body, k.glass, {0, top + v.cabinHeight * 0.5f, cabinMid},
            {v.width * 0.8f, v.cabinHeight, cabinLen});
        Box("Roof", body, paint, {0, top + v.cabinHeight + 0.04f, cabinMid - 0.05f},
            {v.width * 0.82f, 0.08f, cabinLen * 0.86f});
        // A single slab across the middle of the cabin; being slightly wider than the glass, it
        // shows on both flanks as a pillar.
        Box("Pillars", body, paint, {0, top + v.cabinHeight * 0.5f, cabinMid}, {v.width * 0.82f, v.cabinHeight, 0.12f});
        // Fills the stretch from the cabin's front to the nose, for a Sedan z = 0.9 to 2.25, and
        // rises 0.01 above the shell so that their top faces do not coincide.
        Box("Bonnet", body, paint, {0, top - 0.02f, (halfL + v.cabinFront) * 0.5f},
            {v.width * 0.98f, 0.06f, halfL - v.cabinFront});
    }

    // Lights: two in front, two behind, near the corners.
    for (float side : {-1.0f, 1.0f}) {
        const std::string s = side < 0 ? "Left" : "Right";
        Box("Headlight" + s, body, k.headlight, {side * (halfW - 0.3f), top - 0.2f, halfL + 0.02f},
            {0.36f, 0.16f, 0.05f});
        Box("Taillight" + s, body, k.taillight, {side * (halfW - 0.25f), top - 0.2f, -halfL - 0.02f},
            {0.3f, 0.16f, 0.05f});
    }

    // Wheels: cylinders turned onto their side, with a hub cap.
    const float axle = v.length * (v.extra == E::BusWindows ? 0.34f : 0.32f);
    for (float z : {axle, -axle})
        for (float side : {-1.0f, 1.0f}) {
            const std::string n = std::string(z > 0 ? "Front" : "Rear") + (side < 0 ? "Left" : "Right");
            const float d = v.wheelRadius * 2;
            // The cylinder's axis is its local y, so 90 degrees about z lays it across the car.
            // With the centre one radius up, the tyre just touches y = 0.
            Box("Wheel" + n, body, k.tyre, {side * (halfW - 0.12f), v.wheelRadius, z}, {d, 0.13f, d}, k.cylinder,
                {0, 0, 90});
            // Set 0.1 further out than the tyre's centre so that the cap shows on the outer side.
            Box("Hub" + n, body, k.hub, {side * (halfW - 0.02f), v.wheelRadius, z}, {d * 0.5f, 0.02f, d * 0.5f},
                k.cylinder, {0, 0, 90});
        }

    if (v.extra == E::TaxiSign) {
        Box("TaxiSign", body, k.sign, {0, top + v.cabinHeight + 0.16f, (v.cabinFront + v.cabinBack) * 0.5f},
            {0.6f, 0.18f, 0.25f});
    }
}

// The roof height adds sill, shell, cabin and the 0.08 thick roof panel, which gives 1.5925 for
// Police. The names LightBar, Red and Blue are looked up again when the night lights are added, so
// renaming one drops its glow.
void BuildLightBar(const VehicleShape& v, Transform* root) {
    const Kit& k = Parts();
    const float roof = v.wheelRadius * 0.75f + v.bodyHeight + v.cabinHeight + 0.08f;
    const float z = (v.cabinFront + v.cabinBack) * 0.5f;
    SceneObject* bar = SceneObject::Create("LightBar", root);
    bar->transform()->SetLocalPosition({0, roof + 0.08f, z});
    Box("Base", bar->transform(), k.trim, {0, -0.02f, 0}, {1.2f, 0.06f, 0.28f});
    Box("Red", bar->transform(), k.red, {-0.32f, 0.06f, 0}, {0.54f, 0.14f, 0.24f});
    Box("Blue", bar->transform(), k.blue, {0.32f, 0.06f, 0}, {0.54f, 0.14f, 0.24f});
}
}  // namespace

// Each name here needs a row in Shapes, or its template would build nothing.
const std::vector<std::string>& TrafficVehicleTypes() {
    static const std::vector<std::string> types = {"Sedan", "Hatchback", "Taxi", "Van", "Bus", "Police", "Ambulance"};
    return types;
}

std::string TrafficTemplateName(const std::string& type) {
    return "Traffic_" + type;
}

// An unknown type yields null and skips the gameplay step.
SceneObject* BuildTrafficVehicle(const std::string& type) {
    SceneObject* root = BuildTrafficVehicleModel(type);
    if (root) FitOutTrafficVehicle(root, type);
    return root;
}

// Visible parts hang under Body, except the light bar, which is a child of the root; the physics
// and traffic components sit on the root itself. Returns null for a type without a row, before any
// object is created.
SceneObject* BuildTrafficVehicleModel(const std::string& type) {
    auto it = Shapes().find(type);
    if (it == Shapes().end()) return nullptr;
    const VehicleShape& v = it->second;
    SceneObject* root = SceneObject::Create(TrafficTemplateName(type));
    SceneObject* body = SceneObject::Create("Body", root->transform());
    BuildShell(type, v, body->transform());
    if (v.extra == VehicleShape::Extra::LightBar) {
        BuildLightBar(v, root->transform());
        // A stripe along each flank in police blue.
        const Kit& k = Parts();
        for (float side : {-1.0f, 1.0f})
            Box(side < 0 ? "StripeLeft" : "StripeRight", body->transform(), k.policeBlue,
                {side * (v.width * 0.5f + 0.01f), v.wheelRadius * 0.75f + v.bodyHeight * 0.45f, 0},
                {0.03f, 0.22f, v.length * 0.9f});
    }
    if (v.extra == VehicleShape::Extra::Ambulance) {
        // Lamps over the cab, a red band along the flanks and a red cross on each side of the box.
        BuildLightBar(v, root->transform());
        Transform* bar = root->transform()->Find("LightBar");
        // BuildLightBar centres the bar on the cabin limits, which for the Ambulance is z = 0.
        // Only z changes here, to 1.7, one unit behind the nose; the height is kept.
        bar->SetLocalPosition({0, bar->localPosition().y, v.length * 0.5f - 1.0f});
        const Kit& k = Parts();
        const float sill = v.wheelRadius * 0.75f;
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * (v.width * 0.5f + 0.01f);
            const std::string s = side < 0 ? "Left" : "Right";
            // Painted with the taillight material, so the band shares its glow after dark.
            Box("Band" + s, body->transform(), k.taillight, {x, sill + v.bodyHeight * 0.35f, 0},
                {0.03f, 0.2f, v.length * 0.95f});
            // Both bars of the cross share this centre, a little behind the middle of the vehicle;
            // swapping their height and length makes the shape.
            const Vector3 cross{x, sill + v.bodyHeight * 0.62f, -v.length * 0.15f};
            Box("CrossUp" + s, body->transform(), k.red, cross, {0.04f, 0.6f, 0.2f});
            Box("CrossAcross" + s, body->transform(), k.red, cross, {0.04f, 0.2f, 0.6f});
        }
    }

    const float sill = v.wheelRadius * 0.75f;
    const float height = v.bodyHeight + v.cabinHeight;
    auto* box = root->AddComponent<engine::BoxCollider>();
    box->SetSize({v.width, height + sill * 0.5f, v.length});
    // The box starts half a sill above the ground, leaving clearance below, and ends at the top of
    // the cabin. For a Sedan it is 1.3775 high and centred at 0.81625, so it spans 0.1275 to
    // 1.505.
    box->SetCenter({0, sill * 0.5f + (height + sill * 0.5f) * 0.5f, 0});
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetMass(v.mass);
    // While kinematic, the body is moved by code and ignores forces; mass and angular drag take
    // effect once it is made dynamic.
    rb->SetIsKinematic(true);
    rb->SetAngularDrag(0.5f);
    auto* vehicle = root->AddComponent<traffic::TrafficVehicle>();
    vehicle->vehicleType = type;
    // The traffic component gets the same length and width as the collider, so both agree on the
    // vehicle's footprint.
    vehicle->length = v.length;
    vehicle->width = v.width;
    // At night the headlights light the road ahead and a police light bar its surroundings.
    auto* night = root->AddComponent<lights::NightLights>();
    // The beam starts 0.1 ahead of the shell so that it is not inside the bodywork; for a Sedan
    // that is z = 2.35 at a height of 0.645.
    night->lights.emplace_back(
        lights::AddHeadlightBeam(root->transform(), v.length * 0.5f + 0.1f, sill + v.bodyHeight * 0.6f));
    // Finds a bar only on Police and Ambulance, and must come after the bar is built. The glows
    // are attached to the lamp boxes and so follow the bar wherever it was moved.
    if (Transform* bar = root->transform()->Find("LightBar")) {
        if (Transform* r = bar->Find("Red"))
            night->lights.emplace_back(lights::AddLampGlow(r, Color(1, 0.1f, 0.1f), 9));
        if (Transform* b = bar->Find("Blue"))
            night->lights.emplace_back(lights::AddLampGlow(b, Color(0.15f, 0.3f, 1), 9));
    }
    return root;
}

// Each factory keeps its own copy of the type name, so it can run long after this loop has ended.
void RegisterTrafficVehicleTemplates() {
    RegisterTrafficGameplayTemplates();
    for (const std::string& type : TrafficVehicleTypes())
        engine::RegisterTemplate(TrafficTemplateName(type), [type] { return BuildTrafficVehicle(type); });
    RegisterTrafficBikeTemplate();
}

}  // namespace content
