// The garage cars in a window (under a display, else skipped): a three-quarter view of all six
// on a car park, each of them drawn where it stands, in its own paint. The picture stays in the
// temporary folder for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/Options.h"
#include "app/window/WindowLoop.h"
#include "content/vehicles/CarModels.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "tests/app/window/PngDecode.h"
#include "tests/support/HeadlessWorld.h"

namespace content_test {
namespace {
using namespace engine;

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

struct Shot {
    app::window::Decoded image;
    std::vector<Vector3> screen;  // a point of each car's bonnet on the screen (pixels, origin bottom-left)
};

// Renders the six cars seen from `eye` looking at `look`; empty image when there is no window.
Shot Render(const std::string& name, Vector3 eye, Vector3 look, bool doorsOpen, std::string& skip) {
    Shot shot;
    testing_support::HeadlessWorld world;
    Camera* cam = nullptr;
    std::vector<SceneObject*> cars;
    {
        BuildScope scope;
        SceneObject* camObj = SceneObject::Create("Camera");
        camObj->SetTag("MainCamera");
        camObj->transform()->SetPosition(eye);
        camObj->transform()->LookAt(look);
        cam = camObj->AddComponent<Camera>();
        cam->fieldOfView = 40;
        SceneObject* sun = SceneObject::Create("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(50, 150, 0));
        sun->AddComponent<Light>()->type = LightType::Directional;
        SceneObject* ground = SceneObject::Create("CarPark");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->transform()->SetLocalScale({80, 1, 40});
        ground->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
        auto asphalt = std::make_shared<Material>("Standard", "Asphalt");
        asphalt->SetColor(Color(0.33f, 0.34f, 0.36f, 1));
        ground->AddComponent<MeshRenderer>()->SetSharedMaterial(asphalt);
        ground->AddComponent<BoxCollider>();
    }
    for (int i = 0; i < content::kGarageCarCount; ++i) {
        SceneObject* car = content::BuildCar(i);
        car->transform()->SetPosition({(i - 2.5f) * 6.0f, 0.02f, 0});
        if (doorsOpen) {
            Transform* doors = car->transform()->Find(content::car_parts::kDoors);
            for (int d = 0; d < doors->childCount(); ++d) {
                Transform* door = doors->GetChild(d);
                door->SetLocalRotation(Quaternion::Euler(0, door->localPosition().x < 0 ? 45.0f : -45.0f, 0));
            }
        }
        cars.push_back(car);
    }
    world.Step(20);  // settle on the springs
    app::Options options;
    const auto dir = std::filesystem::temp_directory_path() / "citydrive-cars";
    std::filesystem::create_directories(dir);
    options.screenshotFile = dir / (name + ".png");
    options.frames = 30;
    auto step = [&world]() {
        world.Step();
        return true;
    };
    std::ostringstream err;
    auto result = app::window::RunWindowLoop(world.engine(), options, step, 30, err);
    if (result == app::window::WindowRunResult::NoDisplay) {
        skip = err.str();
        return shot;
    }
    EXPECT_EQ(result, app::window::WindowRunResult::Finished) << err.str();
    shot.image = app::window::DecodeFile(options.screenshotFile);
    // Where the bodies are, on the screen the picture was taken with.
    // A point on each bonnet, just behind the grille, where only paint is.
    for (SceneObject* car : cars) {
        Transform* chassis = car->transform()->Find("Body/Chassis");
        shot.screen.push_back(cam->WorldToScreenPoint(chassis->TransformPoint({0.15f, 0.45f, 0.42f})));
    }
    return shot;
}

struct Rgb {
    int r, g, b;
};
Rgb At(const app::window::Decoded& d, int x, int yFromTop) {
    const size_t i = (static_cast<size_t>(yFromTop) * static_cast<size_t>(d.width) + static_cast<size_t>(x)) * 3;
    return {d.pixels[i], d.pixels[i + 1], d.pixels[i + 2]};
}

TEST(CarRendering, SixCarsStandOnTheCarParkInTheirOwnPaint) {
    if (!app::window::WindowSupportBuilt()) GTEST_SKIP() << "this build has no window front end";
    if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string skip;
    Shot shot = Render("garage_row", {-12, 8, 28}, {0, 0.4f, 0}, false, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_GT(shot.image.width, 0);
    const Rgb asphalt = At(shot.image, shot.image.width / 2, shot.image.height - 5);
    // Each car's bonnet is on the screen and drawn in something other than the car park.
    std::vector<Rgb> seen;
    for (size_t i = 0; i < shot.screen.size(); ++i) {
        Vector3 s = shot.screen[i];
        ASSERT_GT(s.z, 0) << i;
        int x = static_cast<int>(s.x), y = shot.image.height - 1 - static_cast<int>(s.y);
        ASSERT_TRUE(x > 0 && x < shot.image.width && y > 0 && y < shot.image.height) << i;
        Rgb c = At(shot.image, x, y);
        EXPECT_GT(std::abs(c.r - asphalt.r) + std::abs(c.g - asphalt.g) + std::abs(c.b - asphalt.b), 20)
            << "car " << i << " is drawn";
        seen.push_back(c);
    }
    // The red hatchback reads red, the green sports car green.
    EXPECT_GT(seen[1].r, seen[1].g + 40);
    EXPECT_GT(seen[4].g, seen[4].r + 20);
    Render("doors_open", {-9, 2.6f, 9}, {-4, 0.8f, 0}, true, skip);
}

TEST(CarRendering, ParkedCarsAndBoostPadsOnACityStreet) {
    if (!app::window::WindowSupportBuilt()) GTEST_SKIP() << "this build has no window front end";
    if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    testing_support::HeadlessWorld world;
    Camera* cam = nullptr;
    SceneObject* city = nullptr;
    {
        BuildScope scope;
        city = content::BuildCityEnvironment();
        SceneObject* sun = SceneObject::Create("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(50, 150, 0));
        sun->AddComponent<Light>()->type = LightType::Directional;
    }
    // Down the street with the first boost pad, from a driver's height behind it.
    Vector3 pad = city->transform()->Find("BoostPads")->GetChild(0)->position();
    SceneObject* camObj = SceneObject::Create("Camera");
    camObj->SetTag("MainCamera");
    camObj->transform()->SetPosition({pad.x - 30, 3, pad.z - 3.5f});
    camObj->transform()->LookAt(Vector3{pad.x + 10, 0.5f, pad.z});
    cam = camObj->AddComponent<Camera>();
    std::vector<SceneObject*> cars;
    for (const auto& s : content::CityParkingSpots(400, 5)) {
        if (std::abs(s.position.z - pad.z) > 7 || std::abs(s.position.x - pad.x) > 60) continue;
        SceneObject* car = content::BuildCar(s.vehicleIndex);
        car->transform()->SetPositionAndRotation(s.position, Quaternion::Euler(0, s.yaw, 0));
        cars.push_back(car);
    }
    ASSERT_FALSE(cars.empty()) << "someone parks on this street";
    world.Step(20);
    app::Options options;
    const auto dir = std::filesystem::temp_directory_path() / "citydrive-cars";
    std::filesystem::create_directories(dir);
    options.screenshotFile = dir / "city_street.png";
    options.frames = 30;
    auto step = [&world]() {
        world.Step();
        return true;
    };
    std::ostringstream err;
    auto result = app::window::RunWindowLoop(world.engine(), options, step, 30, err);
    if (result == app::window::WindowRunResult::NoDisplay) GTEST_SKIP() << err.str();
    ASSERT_EQ(result, app::window::WindowRunResult::Finished) << err.str();
    const app::window::Decoded image = app::window::DecodeFile(options.screenshotFile);
    // The pad glows cyan where it lies on the road.
    Vector3 s = cam->WorldToScreenPoint(pad);
    ASSERT_GT(s.z, 0);
    Rgb c = At(image, static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
    EXPECT_GT(c.b, c.r + 60) << c.r << "," << c.g << "," << c.b;
    EXPECT_GT(c.g, c.r + 60);
}

}  // namespace
}  // namespace content_test
