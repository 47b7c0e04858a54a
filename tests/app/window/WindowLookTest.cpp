// The window's picture follows the graphics settings (under a display, else skipped): the sun
// throws shadows only when the shadow setting and quality level allow them, without darkening
// what the sun lights; multisampling, and a 3-D view drawn at a lower resolution, soften the
// edges of shapes while the picture keeps the window's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/window/WindowLoop.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "tests/app/window/PngDecode.h"
#include "tests/support/HeadlessWorld.h"

namespace app::window {
namespace {
using engine::Color;
using engine::Vector3;

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

#define REQUIRE_DISPLAY()                                                                                  \
    do {                                                                                                   \
        if (!WindowSupportBuilt()) GTEST_SKIP() << "this build has no window front end";                   \
        if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run, see scripts/test-window.sh)"; \
    } while (0)

engine::SceneObject* Shape(engine::PrimitiveType type, Vector3 at, Vector3 scale, Color c,
                           const char* shader = "Standard") {
    engine::SceneObject* o = engine::SceneObject::Create("Shape");
    o->transform()->SetPosition(at);
    o->transform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(type);
    auto m = std::make_shared<engine::Material>(shader, "Test");
    m->SetColor(c);
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
    return o;
}

struct Shot {
    bool skipped = false;
    Decoded image;
    std::vector<Vector3> screen;  // the asked world points in pixels, y from the bottom
};

// Builds a scene in a fresh engine, sets the quality as `configure` says, runs a few frames in the
// window and decodes its screenshot. `points` are turned into pixels with the scene's camera.
Shot Take(const std::string& tag, const std::function<engine::Camera*()>& build, const std::function<void()>& configure,
          const std::vector<Vector3>& points = {}) {
    Shot shot;
    const auto dir =
        std::filesystem::temp_directory_path() / ("citydrive-look-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testing_support::HeadlessWorld world;
    {
        engine::BuildScope scope;
        engine::Camera* camera = build();
        for (const Vector3& p : points) shot.screen.push_back(camera->WorldToScreenPoint(p));
    }
    configure();
    Options options;
    options.screenshotFile = dir / "shot.png";
    options.frames = 3;
    auto step = [&world]() {
        world.Step();
        return true;
    };
    std::ostringstream err;
    const WindowRunResult result = RunWindowLoop(world.engine(), options, step, 3, err);
    if (result == WindowRunResult::NoDisplay) {
        shot.skipped = true;
        return shot;
    }
    EXPECT_EQ(result, WindowRunResult::Finished) << err.str();
    shot.image = DecodeFile(options.screenshotFile);
    if (const char* keep = std::getenv("CITYDRIVE_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(options.screenshotFile, std::string(keep) + "-" + tag + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);
    return shot;
}

// Mean luminance of the 7 x 7 pixels around a screen point (y counted from the bottom).
double Luminance(const Decoded& d, Vector3 screen) {
    const int cx = static_cast<int>(screen.x), cy = d.height - 1 - static_cast<int>(screen.y);
    double sum = 0;
    int n = 0;
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x) {
            if (x < 0 || y < 0 || x >= d.width || y >= d.height) continue;
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(d.width) + static_cast<size_t>(x)) * 3;
            sum += 0.2126 * d.pixels[i] + 0.7152 * d.pixels[i + 1] + 0.0722 * d.pixels[i + 2];
            ++n;
        }
    return n ? sum / n : 0;
}

// A grey ground with a 1 m box on it, seen from above and in front, the sun 45 degrees high on the
// left: the box's shadow falls on the ground to its right, from x 0.5 to 1.5.
engine::Camera* BoxOnTheGround() {
    engine::SceneObject* cam = engine::SceneObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 4, -5});
    cam->transform()->LookAt(Vector3(0, 0, 0.5f));
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::Skybox;
    engine::SceneObject* sun = engine::SceneObject::Create("Sun");
    sun->transform()->SetPosition({-10, 10, 0});
    sun->transform()->LookAt(Vector3(0, 0, 0));
    sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    Shape(engine::PrimitiveType::Plane, {0, 0, 0}, {3, 1, 3}, Color(0.7f, 0.7f, 0.7f));
    Shape(engine::PrimitiveType::Cube, {0, 0.5f, 0}, {1, 1, 1}, Color(0.8f, 0.6f, 0.3f));
    return camera;
}

TEST(WindowLook, TheSunCastsShadowsOnlyWhenTheSettingsAllowThem) {
    REQUIRE_DISPLAY();
    const struct {
        const char* name;
        int level;
        engine::ShadowQuality shadows;
        bool expectShadow;
    } cases[] = {
        {"high, soft", 2, engine::ShadowQuality::All, true},
        {"medium, hard", 1, engine::ShadowQuality::HardOnly, true},
        {"high, shadows off", 2, engine::ShadowQuality::Disable, false},
        // The lowest level has no shadow map even when the shadow choice asks for one.
        {"low, shadows asked", 0, engine::ShadowQuality::All, false},
    };
    const std::vector<Vector3> points = {
        {1.0f, 0, 0},      // the middle of the box's shadow
        {0.6f, 0, 0},      // the ground at the box's foot: a shadow that floats leaves it lit
        {0, 0, -1.2f},     // sunlit ground before the box
        {2.2f, 0, 0},      // sunlit ground beyond the shadow
        {-1.4f, 0, 0},     // sunlit ground on the sun's side
        {0, 1.0f, -0.1f},  // the box's sunlit top
    };
    // The reference: the same scene without any shadow.
    const Shot plain = Take(
        "plain", BoxOnTheGround, [] { engine::QualitySettings::SetShadows(engine::ShadowQuality::Disable); }, points);
    if (plain.skipped) GTEST_SKIP() << "no window could be opened";
    ASSERT_EQ(plain.image.width, 1280);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shot shot = Take(
            "shadow-" + std::to_string(c.level) + "-" + std::to_string(static_cast<int>(c.shadows)), BoxOnTheGround,
            [&c] {
                engine::QualitySettings::SetQualityLevel(c.level, true);
                engine::QualitySettings::SetShadows(c.shadows);
            },
            points);
        ASSERT_FALSE(shot.skipped);
        ASSERT_EQ(shot.image.width, plain.image.width);
        for (int i : {0, 1}) {
            const double shadowed = Luminance(shot.image, shot.screen[i]);
            const double unshadowed = Luminance(plain.image, plain.screen[i]);
            if (c.expectShadow)
                EXPECT_LT(shadowed, unshadowed * 0.8) << "the ground right of the box lies in its shadow, point " << i;
            else
                EXPECT_NEAR(shadowed, unshadowed, 3.0) << "no shadow with shadows off, point " << i;
        }
        // What the sun lights stays as bright: no speckles of a surface shadowing itself.
        for (int i : {2, 3, 4, 5})
            EXPECT_NEAR(Luminance(shot.image, shot.screen[i]), Luminance(plain.image, plain.screen[i]), 4.0)
                << "sunlit point " << i;
    }
}

// A flat red diamond (an unlit cube turned about the view axis) on black: without multisampling
// every pixel is one colour or the other; with it, the slanted edges get in-between shades.
engine::Camera* DiamondOnBlack() {
    engine::SceneObject* cam = engine::SceneObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -4});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::black;
    engine::SceneObject* cube =
        Shape(engine::PrimitiveType::Cube, {0, 0, 0}, {1.5f, 1.5f, 0.1f}, Color::red, "Unlit/Color");
    cube->transform()->SetRotation(engine::Quaternion::Euler(0, 0, 33));
    return camera;
}

// Pixels that are neither the background nor the shape: the edge's blend.
int EdgeShades(const Decoded& d) {
    int n = 0;
    for (size_t i = 0; i + 2 < d.pixels.size(); i += 3) n += d.pixels[i] > 25 && d.pixels[i] < 230;
    return n;
}

TEST(WindowLook, MultisamplingAndTheResolutionScaleChangeTheEdges) {
    REQUIRE_DISPLAY();
    auto with = [](int samples, float scale) {
        return [samples, scale] {
            engine::QualitySettings::SetAntiAliasing(samples);
            engine::QualitySettings::SetResolutionScale(scale);
        };
    };
    const Shot hard = Take("aa-off", DiamondOnBlack, with(0, 1.0f));
    if (hard.skipped) GTEST_SKIP() << "no window could be opened";
    ASSERT_EQ(hard.image.width, 1280);
    const int hardEdges = EdgeShades(hard.image);
    // The diamond is there and its edges are hard: only a sliver of blended pixels.
    int red = 0;
    for (size_t i = 0; i + 2 < hard.image.pixels.size(); i += 3) red += hard.image.pixels[i] >= 230;
    EXPECT_GT(red, 20000);
    EXPECT_LT(hardEdges, 50);

    const struct {
        int samples;
        float scale;
    } cases[] = {{2, 1.0f}, {4, 1.0f}, {8, 1.0f}, {4, 0.5f}, {0, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + " samples at scale " + std::to_string(c.scale));
        const Shot soft = Take("aa-" + std::to_string(c.samples), DiamondOnBlack, with(c.samples, c.scale));
        ASSERT_FALSE(soft.skipped);
        ASSERT_EQ(soft.image.width, 1280) << "the picture keeps the window's size at any scale";
        ASSERT_EQ(soft.image.height, 720);
        // Multisampled or stretched, the edges blend over several hundred pixels.
        EXPECT_GT(EdgeShades(soft.image), hardEdges + 400);
        int red = 0;
        for (size_t i = 0; i + 2 < soft.image.pixels.size(); i += 3) red += soft.image.pixels[i] >= 230;
        EXPECT_GT(red, 20000) << "the same diamond, not a smaller or shifted one";
    }
}

// A stretch of dark road with white lane markings (marked static, so the window draws them from a
// merged batch), a street lamp whose head glows only in the dark, a brake lamp that is lit and its
// unlit twin, seen from a driver's height. `night` dims the sun to moonlight and the sky with it.
engine::Camera* Street(bool night) {
    engine::SceneObject* cam = engine::SceneObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 2.5f, -7});
    cam->transform()->LookAt(Vector3(0, 0.8f, 4));
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::Skybox;
    engine::SceneObject* sun = engine::SceneObject::Create("Sun");
    sun->transform()->SetRotation(engine::Quaternion::Euler(50, -30, 0));
    auto* light = sun->AddComponent<engine::Light>();
    light->type = engine::LightType::Directional;
    light->color = night ? Color(0.25f, 0.3f, 0.5f) : Color(1, 0.97f, 0.9f);
    engine::RenderSettings& env = engine::RenderSystem::Get().environment();
    env.ambientMode = engine::AmbientMode::Trilight;
    env.ambientSkyColor = night ? Color(0.06f, 0.07f, 0.12f) : Color(0.5f, 0.55f, 0.6f);
    env.ambientEquatorColor = night ? Color(0.04f, 0.04f, 0.07f) : Color(0.4f, 0.42f, 0.45f);
    env.ambientGroundColor = night ? Color(0.02f, 0.02f, 0.03f) : Color(0.2f, 0.2f, 0.2f);
    Shape(engine::PrimitiveType::Plane, {0, 0, 5}, {1, 1, 3}, Color(0.2f, 0.2f, 0.22f));
    for (int i = 0; i < 4; ++i) {
        engine::SceneObject* mark = Shape(engine::PrimitiveType::Cube, {0, 0.01f, static_cast<float>(i) * 4.0f},
                                          {0.25f, 0.02f, 2}, Color::white);
        mark->GetComponent<engine::MeshRenderer>()->isStatic = true;
    }
    Shape(engine::PrimitiveType::Cylinder, {3, 2, 6}, {0.15f, 2, 0.15f}, Color(0.3f, 0.3f, 0.32f));
    engine::SceneObject* head =
        Shape(engine::PrimitiveType::Sphere, {3, 4.1f, 6}, {0.6f, 0.6f, 0.6f}, Color(0.25f, 0.25f, 0.25f));
    engine::Material* glass = head->GetComponent<engine::MeshRenderer>()->sharedMaterial().get();
    glass->SetColor("_EmissionColor", Color(1, 0.9f, 0.65f));
    glass->EnableKeyword("_EMISSION_AT_NIGHT");
    engine::SceneObject* brake =
        Shape(engine::PrimitiveType::Cube, {-2, 0.6f, 2}, {0.6f, 0.3f, 0.1f}, Color(0.3f, 0.02f, 0.02f));
    brake->GetComponent<engine::MeshRenderer>()->sharedMaterial()->SetColor("_EmissionColor", Color(1, 0.1f, 0.05f));
    Shape(engine::PrimitiveType::Cube, {-3, 0.6f, 2}, {0.6f, 0.3f, 0.1f}, Color(0.3f, 0.02f, 0.02f));
    return camera;
}

TEST(WindowLook, AStreetShowsItsMarkingsByDayAndItsLampsAtNight) {
    REQUIRE_DISPLAY();
    const std::vector<Vector3> points = {
        {0, 0.02f, 4},      // a lane marking
        {1.2f, 0, 4},       // the road beside it
        {3, 4.1f, 6},       // the lamp head
        {-2, 0.6f, 1.94f},  // the lit brake lamp
        {-3, 0.6f, 1.94f},  // its unlit twin
    };
    const auto quality = [] { engine::QualitySettings::SetQualityLevel(2, true); };
    const Shot day = Take(
        "street-day", [] { return Street(false); }, quality, points);
    if (day.skipped) GTEST_SKIP() << "no window could be opened";
    const Shot night = Take(
        "street-night", [] { return Street(true); }, quality, points);
    ASSERT_FALSE(night.skipped);
    const double dayMark = Luminance(day.image, day.screen[0]), dayRoad = Luminance(day.image, day.screen[1]);
    EXPECT_GT(dayMark, dayRoad + 80) << "white markings on the dark road, drawn from their merged batch";
    EXPECT_LT(dayRoad, 120) << "the road is dark";
    const double dayLamp = Luminance(day.image, day.screen[2]), nightLamp = Luminance(night.image, night.screen[2]);
    EXPECT_GT(nightLamp, 200) << "the lamp glows at night";
    EXPECT_GT(nightLamp, dayLamp + 60) << "and only then";
    EXPECT_LT(Luminance(night.image, night.screen[1]), dayRoad * 0.6) << "the night is darker than the day";
    for (const Shot* shot : {&day, &night})
        EXPECT_GT(Luminance(shot->image, shot->screen[3]), Luminance(shot->image, shot->screen[4]) + 25)
            << "a lit brake lamp glows by day and by night";
}

}  // namespace
}  // namespace app::window
