// The three modes' levels: each a LevelInfo root under its mode's (inactive) parent, child i being
// level i, placed on the open plaza around the origin at ground height. Every level starts the
// player at its spawn facing +z and reads its opening text from its dialogue asset, and places the
// car chosen in the garage at its vehicle spawn. The driving challenges' bays and gates take the car
// only; every other level is won on foot as well as by car.
//
//   mode 0 (open world)        0: the marker straight ahead     1: parking bays and a red zone
//                              2: gems against the clock        3: choose a character, then fly
//                                                                  the helicopter onto the tower
//   mode 1 (driving challenge) 0: route fly-over, then drive     1: drive along the line through
//                                 into the bay                     the finish gate
//                              2: timed bay behind a red zone (on foot or by car)
//   mode 2 (gangster)          0: coin stash, hideout, police   1: timed drop-off with a cut scene
//                              2: fly-over and guide line to the getaway bay
// Every mode's level 3 is ridden on the motorbike parked ahead of the spawn:
//   mode 0: ride through the gate at the far end of the plaza, picking up coins
//   mode 1: follow the line right, round the crash barrier ahead, through the finish gate
//   mode 2: against the clock, the courier run to the drop-off bay straight ahead
#include <memory>
#include <string>
#include <vector>

#include "content/gameplay/GameplayContent.h"
#include "content/gameplay/GameplayParts.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/persist/DataAssets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/city/Death.h"
#include "game/core/GameDataAssets.h"
#include "game/gameplay/Checkpoint.h"
#include "game/gameplay/Collectibles.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/LineRendererPathDrawer.h"
#include "game/gameplay/ParkingCollectibles.h"
#include "game/gameplay/SimpleLevelWin.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/PlayerVehicleSpawn.h"

namespace content::gameplay {
using engine::Color;
using engine::SceneObject;
using engine::Vector3;

namespace {

const Color kGold(1, 0.82f, 0.2f, 1);
const Color kGemBlue(0.4f, 0.85f, 1, 1);
const Color kGoal(0.3f, 1, 0.55f, 1);
const Color kDanger(0.9f, 0.15f, 0.12f, 1);

std::shared_ptr<engine::Mesh> Primitive(engine::PrimitiveType type) {
    static std::shared_ptr<engine::Mesh> meshes[6];
    auto& m = meshes[static_cast<int>(type)];
    if (!m) m = engine::Mesh::CreatePrimitive(type);
    return m;
}

// Something to see, never in the way: no collider.
SceneObject* Visual(const std::string& name, engine::Transform* parent, engine::PrimitiveType type, Vector3 localPos,
                    Vector3 scale, Color color) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(localPos);
    o->transform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = Primitive(type);
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(PropMaterial("Level" + engine::ToText(color), color));
    return o;
}

engine::BoxCollider* TriggerBox(SceneObject* o, Vector3 size) {
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    return box;
}

struct LevelBuilder {
    SceneObject* root;
    LevelInfo* info;
    SceneObject* container;  // shown while one of the level's cut scenes plays
    const Player& player;

    engine::Transform* t() const { return root->transform(); }

    void Spawn(Vector3 at) {
        SceneObject* s = SceneObject::Create("Spawn", t());
        s->transform()->SetLocalPosition(at);
        info->spawn = s->transform();
    }

    // Where the player's garage car is parked when the level starts.
    void VehicleSpawn(Vector3 at, float yaw = 0) {
        SceneObject* s = SceneObject::Create("VehicleSpawn", t());
        s->transform()->SetLocalPosition(at);
        s->transform()->SetLocalEulerAngles({0, yaw, 0});
        s->AddComponent<PlayerVehicleSpawn>();
    }

    // Where the level's motorbike stands when the level starts.
    void BikeSpawn(Vector3 at, int model, float yaw = 0) {
        SceneObject* s = SceneObject::Create("BikeSpawn", t());
        s->transform()->SetLocalPosition(at);
        s->transform()->SetLocalEulerAngles({0, yaw, 0});
        auto* spawn = s->AddComponent<PlayerVehicleSpawn>();
        spawn->templatePrefix = "Driveable_Bike_";
        spawn->vehicleCount = 2;
        spawn->fixedIndex = model;
    }

    // A solid wall: whatever runs into it stops (or, on a bike at speed, loses its rider).
    void Barrier(const std::string& name, Vector3 at, Vector3 size) {
        SceneObject* wall = SceneObject::Create(name, t());
        wall->transform()->SetLocalPosition({at.x, size.y * 0.5f, at.z});
        wall->AddComponent<engine::BoxCollider>()->SetSize(size);
        Visual("Look", wall->transform(), engine::PrimitiveType::Cube, {}, size, Color(0.85f, 0.85f, 0.8f, 1));
        for (int i = 0; i < 3; ++i)
            Visual("Stripe" + std::to_string(i), wall->transform(), engine::PrimitiveType::Cube,
                   {size.x * (-0.33f + 0.33f * static_cast<float>(i)), 0, -size.z * 0.5f - 0.01f},
                   {size.x * 0.12f, size.y * 0.9f, 0.02f}, kDanger);
    }

    // A gate the player walks (or, vehiclesOnly, drives) into: SimpleLevelWin on a trigger box.
    void WinGate(const std::string& name, Vector3 at, Vector3 size, bool vehiclesOnly = false) {
        SceneObject* gate = SceneObject::Create(name, t());
        gate->transform()->SetLocalPosition({at.x, size.y * 0.5f, at.z});
        TriggerBox(gate, size);
        gate->AddComponent<SimpleLevelWin>()->vehiclesOnly = vehiclesOnly;
        Visual("Marker", gate->transform(), engine::PrimitiveType::Cube, {0, -size.y * 0.5f + 0.02f, 0},
               {size.x, 0.04f, size.z}, kGoal);
        Visual("PostLeft", gate->transform(), engine::PrimitiveType::Cylinder, {-size.x * 0.5f, 0, 0},
               {0.2f, size.y * 0.5f, 0.2f}, kGoal);
        Visual("PostRight", gate->transform(), engine::PrimitiveType::Cylinder, {size.x * 0.5f, 0, 0},
               {0.2f, size.y * 0.5f, 0.2f}, kGoal);
    }

    void Pickup(const std::string& name, Vector3 at, CollectibleType type, int value) {
        SceneObject* p = SceneObject::Create(name, t());
        p->transform()->SetLocalPosition({at.x, 0.9f, at.z});
        auto* sphere = p->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(0.6f);
        sphere->SetIsTrigger(true);
        auto* c = p->AddComponent<Collectibles>();
        c->ItemType = type;
        c->IncrementValue = value;
        Visual("Look", p->transform(), engine::PrimitiveType::Sphere, {}, Vector3{0.5f, 0.5f, 0.5f},
               type == CollectibleType::Coin ? kGold : kGemBlue);
    }

    void ParkingBay(const std::string& name, Vector3 at, ParkingType type, Color color, bool vehiclesOnly = false) {
        SceneObject* bay = SceneObject::Create(name, t());
        bay->transform()->SetLocalPosition({at.x, 1, at.z});
        // A car needs room to get in: its bays are a car's size and a half.
        const Vector3 size = vehiclesOnly ? Vector3{4.5f, 2, 7.5f} : Vector3{3, 2, 5};
        TriggerBox(bay, size);
        auto* spot = bay->AddComponent<ParkingCollectibles>();
        spot->parkingType = type;
        spot->alignTransform = bay->transform();
        spot->vehiclesOnly = vehiclesOnly;
        Visual("Paint", bay->transform(), engine::PrimitiveType::Cube, {0, -0.98f, 0}, {size.x, 0.04f, size.z}, color);
    }

    // A red zone: the player entering it, on foot or in their vehicle, fails the level. Nothing
    // else crossing it (a pedestrian, a car) changes anything.
    void ForbiddenZone(const std::string& name, Vector3 at, Vector3 size) {
        SceneObject* zone = SceneObject::Create(name, t());
        zone->transform()->SetLocalPosition({at.x, size.y * 0.5f, at.z});
        TriggerBox(zone, size);
        zone->AddComponent<city::Death>();
        Visual("Paint", zone->transform(), engine::PrimitiveType::Cube, {0, -size.y * 0.5f + 0.03f, 0},
               {size.x, 0.05f, size.z}, kDanger);
    }

    // A raised pad that only a vehicle landing on it wins: a solid tower with a painted deck and a
    // tall trigger over the deck, so a helicopter settling onto it counts however it comes down.
    void LandingPad(const std::string& name, Vector3 at, float height) {
        SceneObject* tower = SceneObject::Create(name, t());
        tower->transform()->SetLocalPosition({at.x, height * 0.5f, at.z});
        tower->AddComponent<engine::BoxCollider>()->SetSize({14, height, 14});
        Visual("Tower", tower->transform(), engine::PrimitiveType::Cube, {}, {14, height, 14},
               Color(0.45f, 0.47f, 0.5f, 1));
        SceneObject* deck = SceneObject::Create("Deck", t());
        deck->transform()->SetLocalPosition({at.x, height + 1.5f, at.z});
        TriggerBox(deck, {12, 3, 12});
        deck->AddComponent<SimpleLevelWin>()->vehiclesOnly = true;
        Visual("Paint", deck->transform(), engine::PrimitiveType::Cube, {0, -1.47f, 0}, {12, 0.04f, 12}, kGoal);
        Visual("Beacon", deck->transform(), engine::PrimitiveType::Cylinder, {5.5f, 0, 5.5f}, {0.3f, 1.5f, 0.3f},
               kDanger);
    }

    void GuideLine(const std::vector<Vector3>& route) {
        SceneObject* o = SceneObject::Create("GuideLine", t());
        auto* line = o->AddComponent<engine::LineRenderer>();
        line->startWidth = line->endWidth = 0.35f;
        line->startColor = line->endColor = Color(1, 0.9f, 0.3f, 1);
        line->SetSharedMaterial(PropMaterial("GuideLine", Color::white));
        auto* drawer = o->AddComponent<LineRendererPathDrawer>();
        drawer->lineRenderer = line;
        drawer->player = player.root->transform();
        drawer->blinkPath = true;
        drawer->disableOnEnd = true;
        drawer->PathHeightOffset = 0.15f;
        for (size_t i = 0; i < route.size(); ++i) {
            SceneObject* p = SceneObject::Create("Point" + std::to_string(i), o->transform());
            p->transform()->SetPosition(route[i]);
            drawer->points_objs.push_back(p->transform());
        }
    }

    // A fixed camera shot shown for `seconds` between the cinematic bars.
    SceneObject* CutScene(const std::string& name, Vector3 eye, Vector3 lookAt, float seconds) {
        SceneObject* shot = SceneObject::Create(name, container->transform());
        shot->transform()->SetPosition(eye);
        shot->transform()->LookAt(lookAt);
        auto* cam = shot->AddComponent<engine::Camera>();
        cam->depth = 5;  // over the player's camera while it is up
        shot->SetActive(false);
        info->levelCutScenes.push_back({shot, seconds});
        return shot;
    }
};

void BuildLevel(int mode, int level, SceneObject* parent, const Player& player) {
    SceneObject* root = SceneObject::Create("Level" + std::to_string(level), parent->transform());
    root->SetActive(false);
    LevelBuilder b{root, root->AddComponent<LevelInfo>(), nullptr, player};
    b.container = SceneObject::Create("CutSceneContainer", root->transform());
    b.container->SetActive(false);
    b.info->cutsceneContainer = b.container;
    const std::string dialoguePath =
        "ScriptableObjects/Dialogue/Dialogue_Mode" + std::to_string(mode) + "_Level" + std::to_string(level);
    b.info->dialogueSO = engine::LoadDataAsset<DialogueSO>(dialoguePath);
    b.Spawn({0, 0, 0});
    // Beside the spawn, out of the way of the walks the levels ask for.
    if (mode != 1) b.VehicleSpawn({-4.5f, 0, -1});

    switch (mode * 10 + level) {
        case 0:  // walk straight ahead into the marker, picking up two coins on the way
            b.Pickup("Coin0", {0, 0, 5}, CollectibleType::Coin, 10);
            b.Pickup("Coin1", {0, 0, 8}, CollectibleType::Coin, 10);
            b.GuideLine({{0, 0, 0}, {0, 0, 4}, {0, 0, 8}, {0, 0, 12}});
            b.WinGate("FinishMarker", {0, 0, 12}, {8, 2, 1});
            break;
        case 1:  // the green bay wins, the grey one is somebody else's, the red zone fails
            b.ParkingBay("GreenBay", {8, 0, 10}, ParkingType::SimpleWin, kGoal);
            b.ParkingBay("GreyBay", {-8, 0, 10}, ParkingType::None, Color(0.55f, 0.55f, 0.55f, 1));
            b.ForbiddenZone("RedZone", {0, 0, 18}, {10, 2, 3});
            b.GuideLine({{0, 0, 0}, {4, 0, 5}, {8, 0, 10}});
            break;
        case 2:  // gems against the clock, then the flag
            b.info->useTimer = true;
            b.Pickup("Gem0", {-4, 0, 6}, CollectibleType::Gem, 1);
            b.Pickup("Gem1", {-8, 0, 12}, CollectibleType::Gem, 1);
            b.Pickup("Gem2", {-12, 0, 18}, CollectibleType::Gem, 1);
            b.WinGate("Flag", {-15, 0, 24}, {4, 2, 2});
            break;
        case 4:  // pick a character, take the helicopter from its pad and land it on the tower across the plaza
            b.LandingPad("RoofPad", {-18, 0, 18}, 12);
            break;
        case 10:  // a fly-over of the route, then walk to the car ahead and drive it into the bay
            b.info->playLevelStartCS = true;
            b.CutScene("RouteFlyover", {12, 12, 0}, {0, 0, 30}, 3);
            b.VehicleSpawn({0, 0, 9});
            b.GuideLine({{0, 0, 4}, {0, 0, 16}, {0, 0, 28}, {0, 0, 40}});
            b.ParkingBay("CarBay", {0, 0, 42}, ParkingType::SimpleWin, kGoal, true);
            break;
        case 11:  // follow the line round to the finish gate and drive through it
            b.VehicleSpawn({-3, 0, 4});
            b.GuideLine({{-3, 0, 4}, {-3, 0, 18}, {-14, 0, 28}, {-14, 0, 36}});
            b.WinGate("FinishGate", {-14, 0, 36}, {7, 3, 1.5f}, true);
            break;
        case 12:  // against the clock, round the red zone to the green bay (on foot or by car)
            b.VehicleSpawn({-4.5f, 0, -1});
            b.info->useTimer = true;
            b.ForbiddenZone("RedZone", {0, 0, 10}, {4, 2, 2});
            b.ParkingBay("GreenBay", {0, 0, 20}, ParkingType::SimpleWin, kGoal);
            break;
        case 20:  // grab the stash, get to the hideout, keep away from the police
            for (int i = 0; i < 5; ++i)
                b.Pickup("Stash" + std::to_string(i), {6.0f + (i % 2) * 1.5f, 0, 6.0f + i * 1.2f},
                         CollectibleType::Coin, 20);
            b.ForbiddenZone("PoliceZone", {-6, 0, 8}, {4, 2, 6});
            b.WinGate("Hideout", {10, 0, 16}, {4, 2, 2});
            break;
        case 21:  // against the clock to the drop-off; the hand-over plays before the win
            b.info->useTimer = true;
            b.CutScene("DropOff", {8, 5, 6}, {12, 0, 12}, 2);
            b.ParkingBay("DropOffBay", {12, 0, 12}, ParkingType::WinAfterCutscene, Color(0.9f, 0.6f, 0.2f, 1));
            break;
        case 3:  // ride the bike ahead through the gate at the far end of the plaza
            b.BikeSpawn({0, 0, 5}, 0);
            b.Pickup("Coin0", {0, 0, 12}, CollectibleType::Coin, 10);
            b.Pickup("Coin1", {0, 0, 18}, CollectibleType::Coin, 10);
            b.GuideLine({{0, 0, 5}, {0, 0, 15}, {0, 0, 26}});
            b.WinGate("BikeGate", {0, 0, 26}, {6, 3, 1.5f}, true);
            break;
        case 13:  // the line turns right before the barrier; straight on at speed throws the rider off
            b.BikeSpawn({0, 0, 5}, 0);
            b.GuideLine({{0, 0, 5}, {0, 0, 9}, {4, 0, 12}, {15, 0, 12}});
            b.Barrier("CrashBarrier", {0, 0, 28}, {16, 2.2f, 1});
            b.WinGate("FinishGate", {15, 0, 12}, {1.5f, 3, 8}, true);
            break;
        case 23:  // the courier run: against the clock on the dirt bike to the drop-off bay
            b.info->useTimer = true;
            b.BikeSpawn({0, 0, 5}, 1);
            b.GuideLine({{0, 0, 5}, {0, 0, 14}, {0, 0, 22}});
            b.ParkingBay("CourierBay", {0, 0, 22}, ParkingType::SimpleWin, kGoal, true);
            break;
        default:  // 22: a fly-over of the getaway, then the guide line to the bay
            b.info->playLevelStartCS = true;
            b.CutScene("GetawayFlyover", {0, 14, -8}, {-10, 0, 20}, 3);
            b.GuideLine({{0, 0, 0}, {-4, 0, 8}, {-10, 0, 14}, {-10, 0, 20}});
            b.ParkingBay("GetawayBay", {-10, 0, 20}, ParkingType::SimpleWin, kGoal);
            break;
    }
}

}  // namespace

std::shared_ptr<engine::Material> PropMaterial(const std::string& name, Color color) {
    auto m = std::make_shared<engine::Material>("Standard", name);
    m->SetColor(color);
    return m;
}

SceneObject* BuildModeLevels(int mode, const Player& player) {
    SceneObject* parent = SceneObject::Create("Mode" + std::to_string(mode) + "Levels");
    parent->SetActive(false);
    for (int level = 0; level < kLevelsInMode[mode]; ++level) BuildLevel(mode, level, parent, player);
    return parent;
}

}  // namespace content::gameplay
