// The city in a window (under a display, else skipped): from above, streets, blocks and green
// read as such; at street level a zebra crossing's stripes are drawn bright on dark asphalt.
// The pictures stay in the temporary folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/Options.h"
#include "app/window/WindowLoop.h"
#include "content/world/CityEnvironment.h"
#include "content/world/CityStreets.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "tests/app/window/PngDecode.h"
#include "tests/support/HeadlessWorld.h"

namespace city_test {
namespace {
using namespace engine;

// Only the environment is looked at, so a variable naming a display that cannot be opened still
// passes; Render covers that case through its NoDisplay result.
bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

struct Rgb {
    int r, g, b;
};
// Pixels lie row by row from the top, three values each, with no bounds check, so callers keep x
// and y inside the picture. In an image 100 wide, x = 5 and y = 2 start at (2 * 100 + 5) * 3 =
// 615.
Rgb At(const app::window::Decoded& d, int x, int yFromTop) {
    const size_t i = (static_cast<size_t>(yFromTop) * static_cast<size_t>(d.width) + static_cast<size_t>(x)) * 3;
    return {d.pixels[i], d.pixels[i + 1], d.pixels[i + 2]};
}

// When `skip` is not empty there was no display, and `image` was never filled. `camera` points
// into the scene built in the caller's world, so it may be used only while that world lives.
struct Picture {
    app::window::Decoded image;
    Camera* camera = nullptr;
    std::string skip;
};

// The whole city seen from `eye` toward `look`; `world` keeps the scene for screen projections.
Picture Render(testing_support::HeadlessWorld& world, const std::string& name, Vector3 eye, Vector3 look) {
    Picture p;
    {
        // The inner braces end this scope before the first world.Step, so the scene is complete
        // when it starts to run.
        BuildScope scope;
        content::BuildCityEnvironment();
        SceneObject* sun = SceneObject::Create("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(50, 150, 0));
        sun->AddComponent<Light>()->type = LightType::Directional;
        SceneObject* camObj = SceneObject::Create("Camera");
        camObj->SetTag("MainCamera");
        camObj->transform()->SetPosition(eye);
        camObj->transform()->LookAt(look);
        p.camera = camObj->AddComponent<Camera>();
        // The view from above looks at a point about 626 units away (300, 330 and 440 along the
        // axes), so the far plane has to lie well beyond that.
        p.camera->farClipPlane = 2000;
    }
    world.Step(3);
    app::Options options;
    const auto dir = std::filesystem::temp_directory_path() / "citydrive-city";
    std::filesystem::create_directories(dir);
    options.screenshotFile = dir / (name + ".png");
    // The step function returns true each time and so never ends the loop itself; this limit
    // bounds the run.
    options.frames = 4;
    auto step = [&world]() {
        world.Step();
        return true;
    };
    std::ostringstream err;
    auto result = app::window::RunWindowLoop(world.engine(), options, step, 30, err);
    // GTEST_SKIP returns without a value and cannot stand in a function that returns a Picture, so
    // the reason is handed to the test, which skips.
    if (result == app::window::WindowRunResult::NoDisplay) {
        p.skip = err.str();
        return p;
    }
    EXPECT_EQ(result, app::window::WindowRunResult::Finished) << err.str();
    p.image = app::window::DecodeFile(options.screenshotFile);
    return p;
}

TEST(CityRendering, FromAboveStreetsBlocksAndGreenAllShow) {
    if (!app::window::WindowSupportBuilt()) GTEST_SKIP() << "this build has no window front end";
    if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    testing_support::HeadlessWorld world;
    Picture p = Render(world, "city_from_above", {-260, 330, -380}, {40, 0, 60});
    if (!p.skip.empty()) GTEST_SKIP() << p.skip;
    ASSERT_GT(p.image.width, 0);
    int asphalt = 0, green = 0, warm = 0, total = 0;
    // Every second pixel of every second row is sampled: 640 x 480 gives 76800 samples, so more
    // than 1536 must be asphalt, more than 1536 green and more than 768 warm.
    for (int y = 0; y < p.image.height; y += 2)
        for (int x = 0; x < p.image.width; x += 2) {
            const Rgb c = At(p.image, x, y);
            ++total;
            // The spread between the strongest and weakest channel tells grey from colour: (70,
            // 72, 78) has a spread of 8 and counts as asphalt, while (20, 70, 20) is as dark but
            // has 50 and counts as green.
            const int spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
            if (c.r < 80 && c.g < 80 && c.b < 90 && spread < 25) ++asphalt;  // streets and shade
            if (c.g > c.r + 15 && c.g > c.b + 15) ++green;                   // lawns, gardens, trees
            if (c.r > c.b + 40) ++warm;                                      // brick, tiles, sandstone
        }
    EXPECT_GT(asphalt, total / 50) << "streets";
    EXPECT_GT(green, total / 50) << "green";
    EXPECT_GT(warm, total / 100) << "brick and tiled roofs";
}

TEST(CityRendering, AZebraCrossingIsDrawnBrightOnTheRoad) {
    if (!app::window::WindowSupportBuilt()) GTEST_SKIP() << "this build has no window front end";
    if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    content::city::StreetLayout layout;
    layout.blocksPerSide = content::CityBlocksPerSide();
    const int street = layout.blocksPerSide / 2 + 1;  // the street just north of the plaza
    const float z = layout.line(street);
    const float junction = layout.line(street - 1);
    // The crossing lies across the street that runs along x at `z`; its own x is measured from the
    // neighbouring line, as line() serves both axes.
    const float zebra = junction + layout.crossingFromJunction();
    testing_support::HeadlessWorld world;
    // The eye stands 22 past the crossing at a height of 1.6 and looks at a point 10 beyond it, so
    // the stripes lie in the line of sight.
    Picture p = Render(world, "city_street_level", {zebra + 22, 1.6f, z - 3.5f}, {zebra - 10, 0, z});
    if (!p.skip.empty()) GTEST_SKIP() << p.skip;
    ASSERT_GT(p.image.width, 0);
    // Stripes start a metre in from the kerb and repeat every 1.1 m; the gaps between are asphalt.
    int bright = 0, dark = 0;
    for (int k = 0; k < 12; ++k) {
        const float s = -layout.roadWidth * 0.5f + 1.0f + 1.1f * static_cast<float>(k);
        // Half of the 1.1 m period separates the two samples, so offset 0 aims at a stripe and
        // 0.55 at the gap after it.
        for (float offset : {0.0f, 0.55f}) {
            const Vector3 screen = p.camera->WorldToScreenPoint({zebra, 0.04f, z + s + offset});
            // A point with no positive depth is not in front of the camera, and its x and y would
            // mean nothing.
            if (screen.z <= 0) continue;
            // Screen y counts up from the bottom while image rows count down from the top: in a
            // picture 480 high, screen y 0 is row 479.
            const int x = static_cast<int>(screen.x), y = p.image.height - 1 - static_cast<int>(screen.y);
            if (x < 0 || x >= p.image.width || y < 0 || y >= p.image.height) continue;
            const Rgb c = At(p.image, x, y);
            const int lum = (c.r + c.g + c.b) / 3;
            // Brightness from 90 to 150 counts for neither side, so a blurred edge cannot pass as
            // stripe or asphalt.
            if (offset == 0 && lum > 150) ++bright;
            if (offset > 0 && lum < 90) ++dark;
        }
    }
    // Twelve samples of each kind are tried, but those off the picture are dropped, so about half
    // the stripes and a third of the gaps are enough.
    EXPECT_GE(bright, 6) << "stripes";
    EXPECT_GE(dark, 4) << "asphalt between the stripes";
}

}  // namespace
}  // namespace city_test
