#include "content/traffic/TrafficGameplay.h"

#include <map>
#include <memory>

#include "content/Layers.h"
#include "content/characters/Humanoid.h"
#include "content/gameplay/GameplayParts.h"
#include "content/model/ModelParts.h"
#include "content/traffic/TrafficBikes.h"
#include "content/traffic/TrafficVehicles.h"
#include "content/vehicles/Bikes.h"
#include "content/vehicles/CarModels.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/persist/DataAssets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/traffic/BlastForceOnSpawn.h"
#include "game/traffic/NPCDriverController.h"
#include "game/traffic/NavMeshTriggerRespawn.h"
#include "game/traffic/PoliceLightEffect.h"
#include "game/traffic/PoliceSirenWithMaterial.h"
#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficVehicleDamage.h"
#include "game/traffic/TrafficVehicleDestruction.h"
#include "game/traffic/TrafficVehicleDriveable.h"
#include "game/traffic/VehicleCrashDamage.h"
#include "game/traffic/VehicleDamageEffect.h"
#include "game/vehicles/DriveableCar.h"
#include "game/vehicles/DriverSO.h"
#include "packages/character/CharacterParts.h"
#include "packages/traffic/TrafficVehicle.h"

namespace content {
using engine::Color;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr float kTrafficHealth = 100;
// The player's own car takes a lot more: a few hard crashes, not one, end the run.
constexpr float kPlayerCarHealth = 1000;

DriverSO* TrafficDrivers() {
    RegisterDriverSOType();
    return engine::LoadDataAsset<DriverSO>(kTrafficDriversPath);
}

// The garage body each traffic type is driven away in.
int DriveableBodyFor(const std::string& type) {
    static const std::map<std::string, int> bodies = {{"Sedan", 0}, {"Hatchback", 1}, {"Taxi", 3},     {"Van", 2},
                                                      {"Bus", 5},   {"Police", 0},    {"Ambulance", 2}};
    auto it = bodies.find(type);
    return it == bodies.end() ? 0 : it->second;
}

std::shared_ptr<engine::AudioClip> SirenClip() {
    static std::shared_ptr<engine::AudioClip> clip = [] {
        if (auto known = engine::AudioClips::Find("siren_wail")) return known;
        using namespace engine::synth;
        // A wail: up and down twice in two seconds, a square edge so it cuts through the traffic.
        Tone up;
        up.wave = Wave::Square;
        up.duty = 0.4f;
        up.frequency = 620;
        up.endFrequency = 1250;
        up.duration = 0.5f;
        up.volume = 0.35f;
        up.envelope = {0.01f, 0, 1, 0.01f};
        Tone down = up;
        down.frequency = 1250;
        down.endFrequency = 620;
        Synth s;
        for (int i = 0; i < 2; ++i) s.Add(up, i * 1.0f).Add(down, i * 1.0f + 0.5f);
        auto c = s.Normalize(0.6f).Build("siren_wail");
        engine::AudioClips::Register(c);
        return c;
    }();
    return clip;
}

SceneObject* SmokeOrFire(const std::string& name, Transform* parent, Vector3 at, Color colour, float rate, float size,
                         float speed) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(at);
    o->transform()->SetLocalEulerAngles({-90, 0, 0});  // the cone opens upwards
    auto* fx = o->AddComponent<engine::ParticleSystem>();
    fx->main.startLifetime = engine::MinMax(0.8f, 1.6f);
    fx->main.startSpeed = engine::MinMax(speed * 0.6f, speed);
    fx->main.startSize = engine::MinMax(size * 0.6f, size);
    fx->main.startColor = colour;
    fx->main.simulationSpace = engine::ParticleSimulationSpace::World;
    fx->main.maxParticles = 60;
    fx->emission.rateOverTime = rate;
    fx->shape.angle = 15;
    fx->shape.radius = 0.3f;
    o->SetActive(false);
    return o;
}

// Smoke that thickens and then fire over the bonnet, for the damage look.
std::vector<engine::Ref<SceneObject>> DamageEffects(Transform* root, float bonnetZ, float bonnetY) {
    const Vector3 at{0, bonnetY, bonnetZ};
    return {SmokeOrFire("DamageSmokeLight", root, at, Color(0.85f, 0.85f, 0.85f, 0.5f), 6, 0.5f, 1.2f),
            SmokeOrFire("DamageSmokeHeavy", root, at, Color(0.2f, 0.2f, 0.22f, 0.8f), 14, 0.9f, 1.6f),
            SmokeOrFire("DamageFire", root, at, Color(1.0f, 0.45f, 0.08f, 0.9f), 24, 0.7f, 2.0f)};
}

void AddDamageLook(SceneObject* root, character::Health* health) {
    auto* box = root->GetComponent<engine::BoxCollider>();
    const Vector3 half = box ? box->size() * 0.5f : Vector3{1, 0.8f, 2.2f};
    const float top = box ? box->center().y + half.y : 1.5f;
    auto* look = root->AddComponent<VehicleDamageEffect>();
    look->vhealthController = health;
    look->SetParticleEffects(DamageEffects(root->transform(), half.z * 0.6f, top));
}

// Emergency lamps: the light bar's red and blue halves glow in turn, and the siren wails.
void AddEmergencyLights(SceneObject* root) {
    Transform* bar = root->transform()->Find("LightBar");
    if (!bar) return;
    Transform* red = bar->Find("Red");
    Transform* blue = bar->Find("Blue");
    if (!red || !blue) return;
    auto lamp = [](Transform* half, Color c) {
        SceneObject* glow =
            model::MeshPart("Glow", half, nullptr, model::Paint("LampGlow", c), {0, 0, 0}, {1.08f, 1.1f, 1.08f});
        if (auto* r = glow->GetComponent<engine::MeshRenderer>())
            if (engine::Material* m = r->material()) m->SetColor("_EmissionColor", c);
        auto* light = glow->AddComponent<engine::Light>();
        light->type = engine::LightType::Point;
        light->color = c;
        light->intensity = 2.5f;
        light->range = 9;
        return glow;
    };
    auto* blink = root->AddComponent<PoliceLightEffect>();
    blink->Light1 = lamp(red, Color(1, 0.1f, 0.1f));
    blink->Light2 = lamp(blue, Color(0.15f, 0.3f, 1));
    blink->CheckPolice = true;
    auto* strobe = root->AddComponent<PoliceSirenWithMaterial>();
    if (auto* r = red->gameObject()->GetComponent<engine::Renderer>()) strobe->redLights.emplace_back(r);
    if (auto* r = blue->gameObject()->GetComponent<engine::Renderer>()) strobe->blueLights.emplace_back(r);
    strobe->SetSiren(SirenMode::On);
    auto* siren = bar->gameObject()->AddComponent<engine::AudioSource>();
    siren->clip = SirenClip();
    siren->loop = true;
    siren->spatialBlend = 1;
    siren->volume = 0.6f;
    siren->maxDistance = 120;
    siren->playOnAwake = true;
}

bool IsBike(const std::string& type) {
    return type == kTrafficBikeType;
}

// The seat and the hand and foot targets of the NPC in a traffic model: behind the wheel of a car,
// or astride a bike with his hands on the grips and his feet on the pegs.
void AddDriverSeat(SceneObject* root, const std::string& type) {
    SceneObject* seat = nullptr;
    Driveable::Core::DriverIK ik;
    if (IsBike(type)) {
        const BikeRiderPoints points = RiderPointsOf(kTrafficBikeModel);
        seat = model::Marker("DriverSeat", root->transform(), points.seat);
        ik.leftHandIK = root->transform()->Find("ForkPivot/BikeSteering/LeftGrip");
        ik.rightHandIK = root->transform()->Find("ForkPivot/BikeSteering/RightGrip");
        ik.leftFootIK = model::Marker("LeftFootPeg", root->transform(), points.leftFootPeg)->transform();
        ik.rightFootIK = model::Marker("RightFootPeg", root->transform(), points.rightFootPeg)->transform();
    } else {
        auto* box = root->GetComponent<engine::BoxCollider>();
        const Vector3 half = box ? box->size() * 0.5f : Vector3{0.9f, 0.8f, 2.2f};
        const bool tall = type == "Van" || type == "Bus";
        const float seatZ = tall ? half.z - 1.3f : 0.2f;
        const float seatY = tall ? 1.1f : 0.35f;
        seat = model::Marker("DriverSeat", root->transform(), {-half.x * 0.45f, seatY, seatZ});
        Transform* s = seat->transform();
        ik.leftHandIK = model::Marker("SteeringHandIK_L", s, {-0.18f, 0.75f, 0.45f})->transform();
        ik.rightHandIK = model::Marker("SteeringHandIK_R", s, {0.18f, 0.75f, 0.45f})->transform();
        ik.leftFootIK = model::Marker("PedalFootIK_L", s, {-0.12f, 0.05f, 0.85f})->transform();
        ik.rightFootIK = model::Marker("PedalFootIK_R", s, {0.12f, 0.05f, 0.85f})->transform();
    }
    auto* driver = seat->AddComponent<TrafficDriver>();
    driver->driverSO = TrafficDrivers();
    driver->driverIK = ik;
    if (IsBike(type)) {
        driver->seatedState = humanoid_states::kRiding;
        // The riders of the traffic's bikes take turns through the list, as the bikes come, rather
        // than each drawing from the game's one random sequence: how the rest of the city plays out
        // for a seed stays as it was before bikes had riders of their own.
        static int nextRider = 0;
        if (const DriverSO* list = driver->driverSO; list && !list->drivers.empty())
            driver->chosenDriverIndex = nextRider++ % static_cast<int>(list->drivers.size());
    }
    auto* voice = seat->AddComponent<engine::AudioSource>();
    voice->playOnAwake = false;
    voice->spatialBlend = 1;
    driver->profanityAudio.audioSource = voice;
    if (auto* take = root->GetComponent<TrafficVehicleDriveable>()) take->trafficDriver = driver;
}

// A darkened copy of `m`, one per source material.
std::shared_ptr<engine::Material> Burnt(const std::shared_ptr<engine::Material>& m) {
    static std::map<const engine::Material*, std::shared_ptr<engine::Material>> cache;
    auto& out = cache[m.get()];
    if (!out) {
        const Color c = m ? m->color() : Color(0.5f, 0.5f, 0.5f);
        out = model::Paint((m ? m->name : std::string("Paint")) + "_Burnt",
                           Color(0.12f + c.r * 0.12f, 0.11f + c.g * 0.1f, 0.1f + c.b * 0.08f));
    }
    return out;
}

bool IsGlass(const std::string& part) {
    for (const char* g : {"Cabin", "Windscreen", "WindowsLeft", "WindowsRight", "CabWindowLeft", "CabWindowRight",
                          "Door", "Headlight", "Taillight", "TaxiSign"})
        if (part.rfind(g, 0) == 0) return true;
    return false;
}

SceneObject* BuildWreck(const std::string& type) {
    SceneObject* root = BuildTrafficVehicleModel(type);
    if (!root) return nullptr;
    root->SetName(TrafficWreckTemplateName(type));
    if (auto* v = root->GetComponent<traffic::TrafficVehicle>()) engine::DestroyImmediate(v);
    if (Transform* bar = root->transform()->Find("LightBar")) engine::DestroyImmediate(bar->gameObject());
    if (Transform* body = root->transform()->Find("Body")) {
        // Burnt out: no glass or lamps left, every panel blackened, the shell crushed onto its rims.
        std::vector<SceneObject*> gone;
        for (Transform* part : body->children()) {
            if (IsGlass(part->gameObject()->name())) {
                gone.push_back(part->gameObject());
                continue;
            }
            if (auto* r = part->gameObject()->GetComponent<engine::MeshRenderer>())
                r->SetSharedMaterial(Burnt(r->sharedMaterial()));
        }
        for (SceneObject* o : gone) engine::DestroyImmediate(o);
        body->SetLocalPosition({0, -0.12f, 0});
        body->SetLocalScale({1.0f, 0.82f, 0.97f});
        body->SetLocalEulerAngles({1.5f, 0, -2.5f});
    }
    if (auto* rb = root->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(false);
    root->SetLayer(layers::kDefault);
    // Still smouldering.
    auto* box = root->GetComponent<engine::BoxCollider>();
    const float top = box ? box->center().y + box->size().y * 0.5f : 1.2f;
    SmokeOrFire("WreckSmoke", root->transform(), {0, top, 0}, Color(0.18f, 0.18f, 0.2f, 0.8f), 10, 1.0f, 1.4f)
        ->SetActive(true);
    root->AddComponent<BlastForceOnSpawn>()->desiredHeight = 2.5f;
    return root;
}

SceneObject* BuildDriveableCopy(const std::string& type) {
    SceneObject* car = BuildCar(DriveableBodyFor(type));
    if (!car) return nullptr;
    car->SetName(DriveableTrafficTemplateName(type));
    gameplay::MakeDriveable(car);
    if (auto* drive = car->GetComponent<DriveableCar>()) drive->driver.driverSO = TrafficDrivers();
    // Taken from traffic, it is the player's car now: it can be wrecked, which ends the run.
    SceneObject* healthObj = SceneObject::Create(kTrafficHealthChild, car->transform());
    auto* health = healthObj->AddComponent<character::Health>();
    health->maxHealth = kPlayerCarHealth;
    auto* destruction = healthObj->AddComponent<TrafficVehicleDestruction>();
    destruction->isPlayerCar = true;
    destruction->root = car->transform();
    destruction->destroyedPrefab = engine::FindTemplate(TrafficWreckTemplateName(type));
    car->AddComponent<VehicleCrashDamage>()->health = health;
    AddDamageLook(car, health);
    // Traffic that bumps into the player's car has a driver who lets him hear it.
    auto* box = car->GetComponent<engine::BoxCollider>();
    SceneObject* bumper = SceneObject::Create("SwearZone", car->transform());
    bumper->SetLayer(layers::kIgnoreRaycast);
    auto* zone = bumper->AddComponent<engine::BoxCollider>();
    zone->SetIsTrigger(true);
    zone->SetCenter(box ? box->center() : Vector3{0, 0.8f, 0});
    zone->SetSize((box ? box->size() : Vector3{1.9f, 1.4f, 4.5f}) + Vector3{0.6f, 0.2f, 0.8f});
    bumper->AddComponent<TrafficVehicleDamage>();
    // The car the player gets wears the traffic vehicle's paint, and an emergency vehicle keeps
    // its light bar, so the one taken still looks the part.
    SceneObject* model = BuildTrafficVehicleModel(type);
    if (Transform* shell = model ? model->transform()->Find("Body/Shell") : nullptr)
        if (auto* shellRenderer = shell->gameObject()->GetComponent<engine::MeshRenderer>())
            for (auto* r : car->GetComponentsInChildren<engine::MeshRenderer>(true))
                if (r->sharedMaterial() && r->sharedMaterial()->name.rfind("CarPaint_", 0) == 0)
                    r->SetSharedMaterial(shellRenderer->sharedMaterial());
    if (Transform* bar = model ? model->transform()->Find("LightBar") : nullptr) {
        const float roof = box ? box->center().y + box->size().y * 0.5f : 1.5f;
        bar->SetParent(car->transform(), false);
        bar->SetLocalPosition({0, roof + 0.05f, -0.2f});
        AddEmergencyLights(car);
    }
    if (model) engine::DestroyImmediate(model);
    return car;
}

SceneObject* BuildTrafficNpc(int look) {
    engine::Template base = engine::FindTemplate("NpcDriver_" + std::to_string(look));
    if (!base) return nullptr;
    SceneObject* npc = engine::Instantiate(base);
    npc->SetName("TrafficNpcDriver_" + std::to_string(look));
    // Seated the agent is off; standing on the ground again he gets it back and runs.
    auto* agent = npc->AddComponent<engine::NavMeshAgent>();
    agent->SetEnabled(false);
    agent->radius = 0.35f;
    npc->AddComponent<NPCDriverController>();
    // Long enough to be seen getting away down the pavement.
    if (auto* vanish = npc->GetComponent<character::SelfDestruct>()) vanish->delay = 20;
    return npc;
}

}  // namespace

void CityNavMeshGuard::OnStart() {
    if (engine::NavMesh::HasMesh()) return;
    engine::Log::Info("No navigation mesh for the city yet: baking it from the city's sources");
    engine::NavMeshBuildSettings settings;
    settings.workerThreads = 2;
    if (!engine::NavMesh::Build(settings)) engine::Log::Error("The city's navigation mesh could not be baked");
}

std::string DriveableTrafficTemplateName(const std::string& type) {
    return "DriveableTraffic_" + type;
}

std::string TrafficWreckTemplateName(const std::string& type) {
    return "Wreck_" + type;
}

void FitOutTrafficVehicle(SceneObject* root, const std::string& type) {
    // A traffic bike is taken as the rideable bike of its model and leaves that model's loose bike
    // as its wreck; a car has a drivable copy and a burnt-out wreck of its type.
    const bool bike = IsBike(type);
    auto* take = root->AddComponent<TrafficVehicleDriveable>();
    take->root = root->transform();
    take->driveableTemplate = engine::FindTemplate(bike ? gameplay::DriveableBikeTemplateName(kTrafficBikeModel)
                                                        : DriveableTrafficTemplateName(type));
    AddDriverSeat(root, type);

    SceneObject* healthObj = SceneObject::Create(kTrafficHealthChild, root->transform());
    auto* health = healthObj->AddComponent<character::Health>();
    health->maxHealth = kTrafficHealth;
    auto* destruction = healthObj->AddComponent<TrafficVehicleDestruction>();
    destruction->root = root->transform();
    destruction->destroyedPrefab = engine::FindTemplate(
        bike ? kBikeWreckTemplatePrefix + std::to_string(kTrafficBikeModel) : TrafficWreckTemplateName(type));
    root->AddComponent<VehicleCrashDamage>()->health = health;
    AddDamageLook(root, health);
    if (type == "Police" || type == "Ambulance") AddEmergencyLights(root);
}

void RegisterTrafficGameplayTemplates() {
    NPCDriverController::RegisterMethods();
    for (const std::string& type : TrafficVehicleTypes()) {
        engine::RegisterTemplate(DriveableTrafficTemplateName(type), [type] { return BuildDriveableCopy(type); });
        engine::RegisterTemplate(TrafficWreckTemplateName(type), [type] { return BuildWreck(type); });
    }
    for (int look = 0; look < 4; ++look)
        engine::RegisterTemplate("TrafficNpcDriver_" + std::to_string(look), [look] { return BuildTrafficNpc(look); });
}

void PlaceRespawnVolumes(SceneObject* city, const traffic::StreetGrid& grid) {
    SceneObject* group = SceneObject::Create("RespawnVolumes", city->transform());
    // Road points to respawn on and footpaths for fleeing drivers need the city's mesh.
    group->AddComponent<CityNavMeshGuard>();
    const float spanX = (grid.nodesX - 1) * grid.pitch;
    const float spanZ = (grid.nodesZ - 1) * grid.pitch;
    const Vector3 centre = grid.origin + Vector3{spanX * 0.5f, 0, spanZ * 0.5f};
    // Past the outer streets and their footpaths: leaving the town's edge puts the car back on it.
    const float gap = grid.roadWidth * 0.5f + 12.0f;
    const float band = 40.0f;
    auto volume = [&](const std::string& name, Vector3 at, Vector3 size) {
        SceneObject* o = SceneObject::Create(name, group->transform());
        o->SetLayer(layers::kIgnoreRaycast);
        o->transform()->SetPosition(at);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize(size);
        o->AddComponent<NavMeshTriggerRespawn>();
    };
    const float outerX = spanX * 0.5f + gap + band * 0.5f;
    const float outerZ = spanZ * 0.5f + gap + band * 0.5f;
    const float longX = spanX + 2 * (gap + band), longZ = spanZ + 2 * (gap + band);
    volume("RespawnEdgeNorth", centre + Vector3{0, 3, outerZ}, {longX, 8, band});
    volume("RespawnEdgeSouth", centre + Vector3{0, 3, -outerZ}, {longX, 8, band});
    volume("RespawnEdgeEast", centre + Vector3{outerX, 3, 0}, {band, 8, longZ});
    volume("RespawnEdgeWest", centre + Vector3{-outerX, 3, 0}, {band, 8, longZ});
    // Anything that falls through or off the world lands here.
    volume("RespawnBelowTown", centre + Vector3{0, -25, 0}, {longX + 200, 10, longZ + 200});
}

}  // namespace content
