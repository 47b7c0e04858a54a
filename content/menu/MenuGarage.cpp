/*
 * Builds the garage in two steps: BuildShowroom makes the 3D scene, and BuildGarageScreen makes
 * the controls that act on it. The Showroom struct links them, carrying the turntable, weather and
 * car slots, so the scene has to be built first. Weathers are matched by position alone: Presets,
 * BuildWeatherVariants and the button row each list day, dusk, night and fog in that order, and a
 * change to one must be made in all three. Behaviour sits in the components; the code here creates
 * them, fills their fields and connects clicks and start events.
 */
#include <memory>
#include <string>

#include "content/lights/NightLights.h"
#include "content/menu/MenuParts.h"
#include "content/vehicles/CarModels.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/ScreenType.h"
#include "game/flow/SoundManager.h"
#include "game/menu/ActivateRandomSceneObject.h"
#include "game/menu/Billboard.h"
#include "game/menu/CameraFar.h"
#include "game/menu/CarSpecsUI.h"
#include "game/menu/GarageScreenAudio.h"
#include "game/menu/GridGenerator.h"
#include "game/menu/LayerCullDistances.h"
#include "game/menu/LightSettingSO.h"
#include "game/menu/MenuButtonController.h"
#include "game/menu/MenuInput.h"
#include "game/menu/MovePathUpdateManager.h"
#include "game/menu/ObjectRotator.h"
#include "game/menu/ObjectUIDrag.h"
#include "game/menu/RuntimeMeshCombine.h"
#include "game/menu/SelectionSummary.h"
#include "game/menu/UM_EditorPath.h"
#include "game/menu/UM_MovePathScript.h"
#include "game/menu/VehicleSelection.h"
#include "game/menu/Weather.h"

namespace content::menu {
using engine::Color;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using ui::Place;
namespace pal = palette;

namespace {
// Each call makes a separate material, even for a name used before. Parts meant to share one, such
// as the floor tiles or the clouds, get the same pointer passed to them.
std::shared_ptr<engine::Material> Mat(const std::string& name, Color c) {
    auto m = std::make_shared<engine::Material>("Standard", name);
    m->SetColor(c);
    return m;
}

// Position and scale are relative to the parent. The result has a mesh and a renderer but no
// collider, so a part that needs one adds it afterwards, as the floor does.
SceneObject* Shape(const std::string& name, Transform* parent, engine::PrimitiveType type, Vector3 pos, Vector3 scale,
                   const std::shared_ptr<engine::Material>& material) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(pos);
    o->transform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(type);
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    return o;
}

std::shared_ptr<engine::Material> Sky(const std::string& name, Color tint) {
    auto m = std::make_shared<engine::Material>("Skybox", name);
    m->SetColor("_SkyTint", tint);
    return m;
}

// Day, dusk, night and fog: each sets the sky, the ambient colours, the fog and the sun's colour.
LightSettingSO& Presets(engine::Light* sun) {
    // Static because the Weather component keeps a plain pointer to it after BuildShowroom has
    // returned.
    static LightSettingSO presets;
    // The list outlives a visit, so it is emptied first. Otherwise a second showroom would append
    // four more entries after the old ones, and the first four would still refer to the previous
    // sun.
    presets.lightSettings.clear();
    auto add = [&](Color sky, Color equator, Color ground, float intensity, bool fog, Color fogColor, float start,
                   float end, Color sunColor, Color skyTint, const char* name) {
        LightSettings s;
        s.gradientColor = true;
        s.skyColor = sky;
        s.equatorColor = equator;
        s.groundColor = ground;
        s.colorIntensity = intensity;
        s.fog = fog;
        s.fogMode = engine::FogMode::Linear;
        s.fogColor = fogColor;
        s.fogStartEnd = {start, end};
        s.skyBox = Sky(name, skyTint);
        s.changeColor = true;
        // The presets share one light and recolour it, so changing the weather does not swap suns.
        s.directionalLight = sun;
        s.directionalLightColor = sunColor;
        presets.lightSettings.push_back(s);
    };
    // Arguments run sky, equator, ground, ambient intensity, fog on, fog colour, fog start and
    // end, sun colour, sky tint, name. Day has its fog off, so its colour and distances are only
    // placeholders.
    add(Color(0.55f, 0.65f, 0.8f, 1), Color(0.45f, 0.47f, 0.5f, 1), Color(0.25f, 0.22f, 0.2f, 1), 1.0f, false, Color(),
        0, 0, Color(1, 0.96f, 0.88f, 1), Color(0.32f, 0.55f, 0.88f, 1), "DaySky");
    add(Color(0.6f, 0.42f, 0.4f, 1), Color(0.55f, 0.35f, 0.25f, 1), Color(0.2f, 0.14f, 0.12f, 1), 0.85f, true,
        Color(0.85f, 0.5f, 0.35f, 1), 12, 70, Color(1, 0.55f, 0.3f, 1), Color(0.55f, 0.3f, 0.35f, 1), "DuskSky");
    add(Color(0.12f, 0.15f, 0.28f, 1), Color(0.08f, 0.09f, 0.15f, 1), Color(0.04f, 0.04f, 0.06f, 1), 0.7f, true,
        Color(0.04f, 0.05f, 0.1f, 1), 15, 80, Color(0.35f, 0.42f, 0.7f, 1), Color(0.03f, 0.05f, 0.14f, 1), "NightSky");
    // The distances suit a room, not a street. The camera stands at z -7.8 and the back wall at z
    // 9, about 16.8 apart, so fog from 2 to 26 covers the wall by (16.8 - 2) / 24, some 62
    // percent. Dusk, from 12 to 70, covers it by about 8 percent.
    add(Color(0.6f, 0.62f, 0.65f, 1), Color(0.55f, 0.56f, 0.58f, 1), Color(0.3f, 0.3f, 0.3f, 1), 0.9f, true,
        Color(0.7f, 0.72f, 0.75f, 1), 2, 26, Color(0.75f, 0.76f, 0.8f, 1), Color(0.66f, 0.68f, 0.72f, 1), "FogSky");
    return presets;
}

// What dresses each weather: sun disc and clouds by day, a low red sun at dusk, lamps at night,
// thick mist banks in fog.
void BuildWeatherVariants(Transform* root, Tovrin::Weather* weather) {
    // The position in this list becomes the index in switchObjects, which the code below uses
    // directly: 0 day, 1 dusk, 2 night, 3 fog. The loop has to fill all four before any shape is
    // attached.
    const char* names[4] = {"Day", "Dusk", "Night", "Fog"};
    for (int i = 0; i < 4; ++i) {
        SceneObject* v = SceneObject::Create(std::string("Weather") + names[i], root);
        weather->switchObjects.push_back(v->transform());
    }
    auto sunMat = Mat("SunDisc", Color(1, 0.95f, 0.7f, 1));
    Shape("Sun", weather->switchObjects[0]->transform(), engine::PrimitiveType::Sphere, {-9, 9, 22}, {2.5f, 2.5f, 2.5f},
          sunMat);
    auto cloud = Mat("Cloud", Color(0.95f, 0.96f, 1, 1));
    // The clouds stand at x -4, 2 and 8, and k % 2 raises the middle one from y 8.5 to 9.1 so they
    // do not form a straight row.
    for (int k = 0; k < 3; ++k)
        Shape("Cloud" + std::to_string(k), weather->switchObjects[0]->transform(), engine::PrimitiveType::Sphere,
              {-4.0f + 6.0f * k, 8.5f + 0.6f * (k % 2), 24}, {4, 1.2f, 1.5f}, cloud);
    Shape("LowSun", weather->switchObjects[1]->transform(), engine::PrimitiveType::Sphere, {8, 2.5f, 24},
          {3.2f, 3.2f, 3.2f}, Mat("DuskSun", Color(1, 0.45f, 0.2f, 1)));
    auto lamp = Mat("LampGlow", Color(1, 0.85f, 0.45f, 1));
    auto pole = Mat("LampPole", Color(0.15f, 0.15f, 0.17f, 1));
    for (int k = 0; k < 2; ++k) {
        // One lamp post on each side of the turntable, mirrored about x 0.
        const float x = k == 0 ? -5.5f : 5.5f;
        Transform* night = weather->switchObjects[2]->transform();
        // With a cylinder two units tall at scale 1, a y scale of 1.6 gives a pole 3.2 high.
        // Centred at 1.6 it stands on the floor, and the bulb at 3.3 overlaps its top. A new
        // height means changing all three numbers.
        Shape("Pole" + std::to_string(k), night, engine::PrimitiveType::Cylinder, {x, 1.6f, 2}, {0.12f, 1.6f, 0.12f},
              pole);
        SceneObject* bulb = Shape("Lamp" + std::to_string(k), night, engine::PrimitiveType::Sphere, {x, 3.3f, 2},
                                  {0.45f, 0.45f, 0.45f}, lamp);
        // The bulb's material does not light its surroundings, so a point light sits on the same
        // object and belongs to the night variant along with it.
        auto* light = bulb->AddComponent<engine::Light>();
        light->type = engine::LightType::Point;
        light->color = Color(1, 0.8f, 0.5f, 1);
        light->intensity = 2.5f;
        light->range = 9;
    }
    auto mist = Mat("Mist", Color(0.8f, 0.82f, 0.85f, 1));
    for (int k = 0; k < 3; ++k)
        Shape("Mist" + std::to_string(k), weather->switchObjects[3]->transform(), engine::PrimitiveType::Cube,
              {-6.0f + 6.0f * k, 0.4f, 6.0f + 2.0f * k}, {5, 0.8f, 0.6f}, mist);
}
}  // namespace

// Places the scene's parts under the Garage root and returns the ones the screen needs. The order
// matters in places: the sun must exist before Presets refers to it, and the Weather component
// before BuildWeatherVariants fills its list.
Showroom BuildShowroom() {
    Showroom s;
    s.root = SceneObject::Create("Garage");
    Transform* root = s.root->transform();

    SceneObject* cam = SceneObject::Create("GarageCamera", root);
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 2.3f, -7.8f});
    // LookAt works from the current position, so the camera has to be placed first. From height
    // 2.3 to a point at 0.7, 7.8 ahead, it looks down by about 12 degrees.
    cam->transform()->LookAt(Vector3{0, 0.7f, 0});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->fieldOfView = 45;
    camera->farClipPlane = 300;
    cam->AddComponent<LayerCullDistances>();
    cam->AddComponent<CameraFar>();
    cam->AddComponent<engine::AudioListener>();

    SceneObject* sunObj = SceneObject::Create("Sun", root);
    sunObj->transform()->SetEulerAngles({50, -30, 0});
    // No colour is set here because each weather preset carries the sun's colour; intensity and
    // shadows stay the same in all of them.
    auto* sun = sunObj->AddComponent<engine::Light>();
    sun->type = engine::LightType::Directional;
    sun->intensity = 1.1f;
    sun->shadows = engine::LightShadows::Soft;

    // The cube is 0.2 thick and centred at -0.1, which puts its top at y 0, the level the other
    // heights in the room are measured from.
    Shape("Floor", root, engine::PrimitiveType::Cube, {0, -0.1f, 0}, {60, 0.2f, 60},
          Mat("ShowroomFloor", Color(0.2f, 0.21f, 0.24f, 1)))
        ->AddComponent<engine::BoxCollider>();
    // A tiled square around the turntable, laid out by the grid generator.
    auto tileMat = Mat("FloorTile", Color(0.3f, 0.31f, 0.35f, 1));
    // The material is captured by value, so the factory keeps it alive however late it runs, and
    // all tiles share it. The tile has no parent here because it is a pattern for copies, not a
    // part of the room.
    engine::Template tile = engine::MakeTemplate("ShowroomTile", [tileMat] {
        return Shape("Tile", nullptr, engine::PrimitiveType::Cube, {0, 0, 0}, {0.9f, 0.02f, 0.9f}, tileMat);
    });
    SceneObject* tiles = SceneObject::Create("Tiles", root);
    tiles->transform()->SetPosition({-5.5f, 0.01f, -5.5f});
    auto* grid = tiles->AddComponent<Tovrin::GridGenerator::GridGenerator>();
    grid->prefab = tile;
    grid->width = 10;
    grid->depth = 10;
    // Tiles are 0.9 wide on a spacing of 1, which leaves a joint of 0.1 between neighbours.
    // Changing the tile size without the spacing closes or widens it.
    grid->width_Space = 1;
    grid->depth_Space = 1;

    // The back wall: panels merged into one mesh when the scene starts.
    SceneObject* wall = SceneObject::Create("BackWall", root);
    // The wall's own filter starts without a mesh; until the merge, the picture comes from the
    // panels' own filters and renderers.
    wall->AddComponent<engine::MeshFilter>();
    wall->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(Mat("WallPanel", Color(0.34f, 0.36f, 0.42f, 1)));
    // Panels stand at x -10, -5, 0, 5 and 10, each 4.8 wide, so a gap of 0.2 shows between them.
    // Centred at y 2.5 and 5 high, they reach from the floor to y 5.
    for (int k = 0; k < 5; ++k)
        Shape("Panel" + std::to_string(k), wall->transform(), engine::PrimitiveType::Cube, {-10.0f + 5.0f * k, 2.5f, 9},
              {4.8f, 5, 0.3f}, Mat("WallPanel", Color(0.34f, 0.36f, 0.42f, 1)));
    auto* combine = wall->AddComponent<Tovrin::RuntimeMeshCombine>();
    // The listener captures a Ref and tests it before the call, so it does not depend on the local
    // pointer still being valid when the event fires. The weather listener and the button clicks
    // below do the same.
    engine::Ref<Tovrin::RuntimeMeshCombine> combineRef(combine);
    combine->OnStartEvent.AddListener([combineRef] {
        if (combineRef) combineRef->Combine();
    });

    // One of three posters hangs on the wall each visit.
    auto* posters = SceneObject::Create("Posters", root)->AddComponent<ActivateRandomSceneObject>();
    // All three posters hang in the same spot, so they would overlap if more than one were active.
    // Their z of 8.8 puts them just in front of the wall, whose face is at 8.85.
    const Color posterColors[3] = {Color(0.9f, 0.5f, 0.1f, 1), Color(0.2f, 0.6f, 0.9f, 1), Color(0.8f, 0.2f, 0.3f, 1)};
    for (int k = 0; k < 3; ++k)
        posters->sceneObjects.push_back(Shape("Poster" + std::to_string(k), posters->transform(),
                                              engine::PrimitiveType::Cube, {4.5f, 2.6f, 8.8f}, {2.2f, 3, 0.05f},
                                              Mat("Poster", posterColors[k])));

    // A sign that keeps facing the camera around its vertical axis.
    SceneObject* sign = Shape("Sign", root, engine::PrimitiveType::Cube, {-4.5f, 2.6f, 8.7f}, {2.6f, 1.1f, 0.05f},
                              Mat("Sign", Color(0.98f, 0.62f, 0.12f, 1)));
    auto* bb = sign->AddComponent<Tovrin::Billboard>();
    bb->mainCamera = cam->transform();
    bb->billboardType = Tovrin::BillboardType::CameraForward;
    // The camera looks slightly down, and without these two locks the sign would take over that
    // tilt instead of standing upright.
    bb->lockX = true;
    bb->lockZ = true;

    // A service drone circling the ceiling, moved every third frame.
    SceneObject* paths = SceneObject::Create("PathManager", root);
    paths->AddComponent<MovePathUpdateManager>()->interval = 3;
    SceneObject* loop = SceneObject::Create("DronePath", root);
    const Vector3 corners[4] = {{-5, 4.5f, -2}, {-5, 4.5f, 6}, {5, 4.5f, 6}, {5, 4.5f, -2}};
    // The points are created in the order of the corners, which makes a closed rectangle 10 by 8
    // at height 4.5, in front of the back wall and above the cars.
    for (int k = 0; k < 4; ++k)
        SceneObject::Create("Point" + std::to_string(k), loop->transform())->transform()->SetPosition(corners[k]);
    auto* path = loop->AddComponent<UM_EditorPath>();
    // Has to come after the loop above, since it gathers the points from the children that exist
    // at this moment.
    path->CollectChildren();
    SceneObject* drone = Shape("Drone", root, engine::PrimitiveType::Cube, corners[3], {0.6f, 0.15f, 0.6f},
                               Mat("Drone", Color(0.85f, 0.86f, 0.9f, 1)));
    auto* mover = drone->AddComponent<UM_MovePathScript>();
    mover->PathFollow = path;
    mover->speed = 2;

    // The turntable: the six car slots turn with it.
    s.turntable = SceneObject::Create("Turntable", root);
    auto* rotator = s.turntable->AddComponent<ObjectRotator>();
    rotator->vehicleRoot = s.turntable->transform();
    // With the same two-unit cylinder, the platform's top is at 0.06 + 0.06 = 0.12, the height at
    // which the car slots are placed below. The rim is wider and lower, so it shows as a ring
    // around the foot.
    Shape("Platform", s.turntable->transform(), engine::PrimitiveType::Cylinder, {0, 0.06f, 0}, {4.6f, 0.06f, 4.6f},
          Mat("Platform", Color(0.55f, 0.57f, 0.62f, 1)));
    Shape("Rim", s.turntable->transform(), engine::PrimitiveType::Cylinder, {0, 0.03f, 0}, {4.9f, 0.03f, 4.9f},
          Mat("PlatformRim", Color(0.98f, 0.62f, 0.12f, 1)));
    // Static, so a build without car models logs one warning in a program run, naming the first
    // model it missed, rather than six on each visit.
    static bool warned = false;
    for (int i = 0; i < 6; ++i) {
        // The slot is made even when its model is missing, so the index still fits the names and
        // prices and the screen finds six objects. All slots share the centre of the platform.
        SceneObject* slot = SceneObject::Create("Car_" + std::to_string(i), s.turntable->transform());
        slot->transform()->SetLocalPosition({0, 0.12f, 0});
        const std::string name = "Vehicle_Car_" + std::to_string(i);
        if (engine::Template t = engine::FindTemplate(name)) {
            // A showroom model: it turns with the turntable instead of falling or driving off.
            if (SceneObject* car = engine::Instantiate(t, slot->transform())) {
                // Passing true includes bodies on inactive children, which would otherwise start
                // to fall once they were switched on.
                for (auto* body : car->GetComponentsInChildren<engine::Rigidbody>(true)) body->SetIsKinematic(true);
                // Shown at night, its headlights are on.
                lights::AddOwnHeadlights(car, {car_parts::kHeadLights[0], car_parts::kHeadLights[1]}, nullptr);
            }
        } else if (!warned) {
            warned = true;
            engine::Log::Warning("Garage: no car model registered as " + name + "; the turntable stays empty");
        }
        // Stored outside the template check on purpose: an empty slot is still a valid object for
        // VehicleSelection, while a null would not be.
        s.carSlots[i] = slot;
    }

    SceneObject* weatherObj = SceneObject::Create("Weather", root);
    s.weather = weatherObj->AddComponent<Tovrin::Weather>();
    s.weather->lightSetting = &Presets(sun);
    BuildWeatherVariants(root, s.weather);
    engine::Ref<Tovrin::Weather> weatherRef(s.weather);
    // Left to the start event because the weather has no buttons yet at this point;
    // BuildGarageScreen adds them to switchButtons afterwards.
    s.weather->OnStartEvent.AddListener([weatherRef] {
        if (weatherRef) weatherRef->SequenceWeatherSwitch();
    });
    // The showroom's engine hum, heard instead of the menu music while the garage screen is shown.
    auto* hum = s.root->AddComponent<engine::AudioSource>();
    hum->loop = true;
    hum->playOnAwake = true;
    // Without a SoundManager the source simply keeps no clip, and the rest of the showroom is
    // built as usual.
    if (SoundManager* sm = SoundManager::Instance()) hum->clip = sm->engineAudioClip;
    // Starts disabled, so playOnAwake does not sound the hum while another screen is open. The
    // source is handed to GarageSoundManager through audioSrcs.
    hum->SetEnabled(false);
    s.root->AddComponent<GarageSoundManager>()->audioSrcs.push_back(hum);
    return s;
}

// Needs a Showroom filled by BuildShowroom: the turntable and weather pointers are used without a
// null check. Controls are created from back to front, then VehicleSelection receives pointers to
// those it works with, and the clicks are connected last.
SceneObject* BuildGarageScreen(Transform* canvas, const Showroom& showroom) {
    SceneObject* root = ScreenRoot("VehicleSelection", canvas, static_cast<int>(ScreenType::VehicleSelection));
    root->AddComponent<GarageScreenAudio>();
    Transform* t = root->transform();
    // The drag surface lies behind every control: dragging anywhere else turns the turntable.
    auto* drag = ui::Image("DragSurface", t, Place::Fill(), Color(0, 0, 0, 0.01f));
    // The rotator is the one BuildShowroom put on the turntable, so a drag in the UI reaches the
    // 3D scene through this single reference.
    drag->gameObject()->AddComponent<ObjectUIDrag>()->objectRotator = showroom.turntable->GetComponent<ObjectRotator>();
    auto* back = Header(t, "Garage");
    auto* backCtl = back->gameObject()->AddComponent<MenuButtonController>();
    backCtl->buttonType = ButtonType::Back_From_Vehicle;
    backCtl->_buttonParam.screen = ScreenType::MainMenu;

    auto* name = ui::Label("CarName", t, {{0.5f, 1}, {0.5f, 1}, {0, -122}, {600, 56}}, "", 44, pal::kText);
    SceneObject* lock = ui::Panel("LockBadge", t, {{0.5f, 1}, {0.5f, 1}, {0, -170}, {180, 34}}, pal::kRed);
    ui::Label("Label", lock->transform(), Place::Fill(), "LOCKED", 22, pal::kText);
    auto* prev = ui::Button("Previous", t, {{0, 0.5f}, {0, 0.5f}, {70, 0}, {90, 130}}, "<", pal::kMuted, 56);
    auto* next = ui::Button("Next", t, {{1, 0.5f}, {1, 0.5f}, {-70, 0}, {90, 130}}, ">", pal::kMuted, 56);

    SceneObject* priceBox = ui::Panel("PriceBox", t, {{0.5f, 0}, {0.5f, 0}, {0, 150}, {260, 56}}, pal::kCard);
    ui::Panel("Coin", priceBox->transform(), Place::Center({-100, 0}, {28, 28}), pal::kAccent);
    auto* price = ui::Label("Price", priceBox->transform(), Place::Center({14, 0}, {200, 50}), "", 32, pal::kText);
    auto* buy = ui::Button("BuyButton", t, {{0.5f, 0}, {0.5f, 0}, {0, 75}, {260, 76}}, "BUY", pal::kAccent, 34);
    // Select has exactly the same rectangle as Buy and would cover it if both were visible. Both
    // go to VehicleSelection below; moving one means moving the other.
    auto* select = ui::Button("SelectButton", t, {{0.5f, 0}, {0.5f, 0}, {0, 75}, {260, 76}}, "SELECT", pal::kGreen, 34);
    auto* selected = ui::Label("Selection", t, {{0.5f, 0}, {0.5f, 0}, {0, 24}, {700, 30}}, "", 22, pal::kDimText);
    auto* summary = root->AddComponent<SelectionSummary>();
    summary->label = selected;
    summary->onlyVehicle = true;
    summary->vehicleNames.assign(std::begin(kCarNames), std::end(kCarNames));

    // Specification bars at the lower right.
    SceneObject* specs = ui::Panel("Specs", t, {{1, 0}, {1, 0}, {-190, 150}, {340, 200}}, pal::kCard);
    auto* specsUi = specs->AddComponent<CarSpecsUI>();
    const char* specNames[4] = {"Speed", "Acceleration", "Handling", "Braking"};
    for (int i = 0; i < 4; ++i) {
        // The rows are at y 66, 22, -22 and -66, evenly spread around the middle of the 200 high
        // panel.
        const float y = 66 - 44.0f * i;
        ui::Label(specNames[i], specs->transform(), Place::Center({-95, y}, {140, 30}), specNames[i], 20,
                  pal::kDimText);
        // The track and the bar have the same rectangle. The track comes first, so it lies behind
        // and shows as the part of the bar that is not filled.
        ui::Image("Track" + std::to_string(i), specs->transform(), Place::Center({40, y}, {130, 14}), pal::kMuted);
        auto* bar =
            ui::Image("Bar" + std::to_string(i), specs->transform(), Place::Center({40, y}, {130, 14}), pal::kAccent);
        bar->type = engine::ui::ImageType::Filled;
        bar->fillMethod = engine::ui::FillMethod::Horizontal;
        bar->SetFillAmount(0);
        // The bar and its number are added in the same pass, so index i means the same quality in
        // specsFillers and specsTexts, in the order of specNames.
        specsUi->specsFillers.push_back(bar);
        specsUi->specsTexts.push_back(ui::Label("Value" + std::to_string(i), specs->transform(),
                                                Place::Center({138, y}, {60, 30}), "0", 20, pal::kText));
    }
    specsUi->lerpDuration = 1.2f;

    // Time of day for the showroom, remembered for the next visit.
    SceneObject* weatherRow = ui::Panel("WeatherButtons", t, {{0, 0}, {0, 0}, {190, 60}, {340, 50}});
    const char* weatherNames[4] = {"Day", "Dusk", "Night", "Fog"};
    // The buttons are 78 wide on a step of 84, from x -126 to 126, so the outer edges at 165 stay
    // inside the panel's half width of 170. They are appended to the showroom's list, so building
    // this screen twice for one showroom would leave eight entries there.
    for (int i = 0; i < 4; ++i)
        showroom.weather->switchButtons.push_back(ui::Button(weatherNames[i], weatherRow->transform(),
                                                             Place::Center({-126.0f + 84.0f * i, 0}, {78, 46}),
                                                             weatherNames[i], pal::kMuted, 20));
    auto* paint = ui::Button("PaintShop", t, {{0, 0}, {0, 0}, {190, 122}, {200, 50}}, "Paint shop", pal::kMuted, 22);
    auto* paintCtl = paint->gameObject()->AddComponent<MenuButtonController>();
    paintCtl->buttonType = ButtonType::Vehicle_Customization;
    paintCtl->_buttonParam.screen = ScreenType::VehicleCustomization;

    // Made after the other controls, so the message lies in front of them.
    SceneObject* error =
        ui::Panel("BuyError", t, Place::Center({0, 40}, {720, 110}), Color(0.45f, 0.08f, 0.08f, 0.95f));
    auto* errorText = ui::Label("Message", error->transform(), Place::Fill(), "", 28, pal::kText);

    auto* vs = root->AddComponent<VehicleSelection>();
    vs->selectButton = select;
    vs->buyButton = buy;
    vs->incrementButton = next;
    vs->decrementButton = prev;
    vs->uiDrag = drag->gameObject();
    vs->carSpecsUI = specsUi;
    vs->vehicleLockedImageObj = lock;
    vs->priceContainer = priceBox;
    vs->priceText = price;
    vs->buyErrorObj = error;
    vs->buyErrorText = errorText;
    vs->priceLerpDuration = 1.0f;
    vs->useBuyCoinTextLerp = true;
    vs->vehicleNameText = name;
    vs->vehicleNames.assign(std::begin(kCarNames), std::end(kCarNames));
    // Joins slot i to price i, and the names above follow the same order. The count of six is
    // repeated here, in the slot loop of BuildShowroom and in the template names, so another car
    // has to be added in each place.
    for (int i = 0; i < 6; ++i) vs->vehicles.push_back({showroom.carSlots[i], kCarPrices[i], nullptr});
    engine::Ref<VehicleSelection> ref(vs);
    OnClick(next, [ref] {
        if (ref) ref->OnIncrementButton();
    });
    OnClick(prev, [ref] {
        if (ref) ref->OnDecrementButton();
    });
    OnClick(buy, [ref] {
        if (ref) ref->OnBuyButton();
    });
    OnClick(select, [ref] {
        // This listener plays the button sound itself, before the Ref is tested, so the click is
        // heard even if the selection component is gone.
        MenuInput::PlayButtonSound();
        if (ref) ref->OnSelectButton();
    });
    return root;
}

}  // namespace content::menu
