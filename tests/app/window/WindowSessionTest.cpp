// The window itself, under a display (CI runs these through scripts/test-window.sh under xvfb-run;
// without a display they skip): it draws the world and the UI into its screenshot, and a session
// played in it with real window events replays headless to the same state.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/GameApp.h"
#include "app/Options.h"
#include "app/window/WindowLoop.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/app/window/PngDecode.h"
#include "tests/support/HeadlessWorld.h"

namespace app::window {
namespace {

// Checks the window by what it leaves behind: the pixels of a screenshot, the state hash a run
// prints and the lines of its input file. The rendering test builds a scene by hand and drives
// RunWindowLoop itself; the session tests start the whole game through RunGame and push SDL events
// from a hook called before each frame. The hook and the unpaced switch outlive a single run, so
// the session tests set both before RunGame and reset both after it.
bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test body would go on.
#define REQUIRE_DISPLAY()                                                                                  \
    do {                                                                                                   \
        if (!WindowSupportBuilt()) GTEST_SKIP() << "this build has no window front end";                   \
        if (!HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run, see scripts/test-window.sh)"; \
    } while (0)

// The process id keeps test processes that run at the same time out of each other's directories,
// and removing the directory first clears what an earlier process with the same id may have left.
std::filesystem::path TempDir(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() / ("citydrive-window-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct Rgb {
    int r, g, b;
};
// Pixels are three bytes each, row by row from the top. In a picture 1280 wide, (640, 5) starts at
// byte (5 x 1280 + 640) x 3 = 21120. There is no range check, so x and y must lie inside the
// picture.
Rgb At(const Decoded& d, int x, int yFromTop) {
    const size_t i = (static_cast<size_t>(yFromTop) * static_cast<size_t>(d.width) + static_cast<size_t>(x)) * 3;
    return {d.pixels[i], d.pixels[i + 1], d.pixels[i + 2]};
}

// Every call makes a new material, so shapes of different colours do not share one.
std::shared_ptr<engine::Material> Colour(engine::Color c) {
    auto m = std::make_shared<engine::Material>("Standard", "Test");
    m->SetColor(c);
    return m;
}

engine::SceneObject* Shape(engine::PrimitiveType type, engine::Vector3 at, engine::Vector3 scale, engine::Color c) {
    engine::SceneObject* o = engine::SceneObject::Create("Shape");
    o->transform()->SetPosition(at);
    o->transform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(type);
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(Colour(c));
    return o;
}

TEST(WindowRendering, ScreenshotShowsTheWorldAndTheUi) {
    REQUIRE_DISPLAY();
    const auto dir = TempDir("render");
    testing_support::HeadlessWorld world;
    {
        engine::BuildScope scope;
        engine::SceneObject* cam = engine::SceneObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 2, -6});
        cam->transform()->LookAt(engine::Vector3(0, 0.5f, 0));
        cam->AddComponent<engine::Camera>()->clearFlags = engine::CameraClearFlags::Skybox;
        engine::SceneObject* sun = engine::SceneObject::Create("Sun");
        sun->transform()->SetRotation(engine::Quaternion::Euler(50, 30, 0));
        sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
        Shape(engine::PrimitiveType::Plane, {0, 0, 0}, {3, 1, 3}, engine::Color(0.4f, 0.4f, 0.4f));
        Shape(engine::PrimitiveType::Cube, {0, 0.5f, 0}, {1, 1, 1}, engine::Color::red);
        Shape(engine::PrimitiveType::Sphere, {2, 0.5f, 0}, {1, 1, 1}, engine::Color::green);
        Shape(engine::PrimitiveType::Cylinder, {-2, 0.5f, 0}, {1, 0.5f, 1}, engine::Color::blue);
        auto* line = engine::SceneObject::Create("Line")->AddComponent<engine::LineRenderer>();
        line->SetPositions({{-3, 0.05f, -2}, {3, 0.05f, -2}});
        line->startWidth = line->endWidth = 0.3f;
        line->startColor = line->endColor = engine::Color::yellow;
        engine::SceneObject* smoke = engine::SceneObject::Create("Smoke");
        smoke->transform()->SetPosition({0, 2.5f, 0});
        smoke->AddComponent<engine::ParticleSystem>()->main.startSpeed = engine::MinMax(0.2f);

        auto* canvas = engine::SceneObject::Create("Canvas")->AddComponent<engine::ui::Canvas>();
        canvas->scaleMode = engine::ui::CanvasScaleMode::ConstantPixelSize;
        auto* badgeRect =
            engine::SceneObject::Create("Badge", canvas->transform())->AddComponent<engine::ui::RectTransform>();
        // The offset (70, -50) goes right and down from the corner, since UI y grows upwards. It
        // lands on pixel (70, 50) counted from the top, which is the one sampled below.
        badgeRect->SetAnchors({0, 1}, {0, 1});  // top-left corner
        badgeRect->SetSizeDelta({100, 60});
        badgeRect->SetAnchoredPosition({70, -50});
        badgeRect->gameObject()->AddComponent<engine::ui::Image>()->color = engine::Color::magenta;
        auto* labelRect =
            engine::SceneObject::Create("Label", canvas->transform())->AddComponent<engine::ui::RectTransform>();
        // Anchored to the middle of the bottom edge: 600 wide around x 640 gives 340 to 940, and
        // 80 high around 60 gives 20 to 100 from the bottom, or 620 to 700 from the top. The loop
        // that looks for glyphs scans this same box, so move both together.
        labelRect->SetAnchors({0.5f, 0}, {0.5f, 0});
        labelRect->SetSizeDelta({600, 80});
        labelRect->SetAnchoredPosition({0, 60});
        auto* label = labelRect->gameObject()->AddComponent<engine::ui::Text>();
        label->text = "Reach the garage";
        label->fontSize = 48;
        label->alignment = engine::ui::TextAnchor::MiddleCenter;
    }
    Options options;
    options.screenshotFile = dir / "shot.png";
    options.frames = 30;
    // The step always returns true, so the run ends by its frame limit of 30. The lambda holds the
    // world by reference, so the world must outlive the loop.
    auto step = [&world]() {
        world.Step();
        return true;
    };
    std::ostringstream err;
    const WindowRunResult result = RunWindowLoop(world.engine(), options, step, 30, err);
    // A display variable can be set while no display answers, so opening the window can still fail
    // after the check at the top; that is a skip, not a failure.
    if (result == WindowRunResult::NoDisplay) GTEST_SKIP() << err.str();
    ASSERT_EQ(result, WindowRunResult::Finished) << err.str();
    EXPECT_EQ(world.engine().time().frameCount, 30);

    const Decoded shot = DecodeFile(options.screenshotFile);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    const Rgb sky = At(shot, 640, 5), cube = At(shot, 640, 370), badge = At(shot, 70, 50);
    EXPECT_GT(sky.b, sky.r) << "sky at the top";
    // Lighting changes how bright the cube is, so the channels are compared with each other. The
    // extra 20 keeps nearly black pixels out: red 3 against green 1 is three times as much, yet 3
    // is not above 22.
    EXPECT_GT(cube.r, 2 * cube.g + 20) << "the red cube in the middle";
    EXPECT_GT(cube.r, 60) << "the cube is lit";
    EXPECT_TRUE(badge.r > 200 && badge.g < 40 && badge.b > 200) << "the magenta badge in the top-left corner";
    // The label: bright glyph pixels inside its box, none of them outside it.
    int bright = 0;
    for (int y = 620; y < 700; ++y)
        for (int x = 340; x < 940; ++x) {
            const Rgb p = At(shot, x, y);
            // Adds one for each pixel that is nearly white in all three channels.
            bright += p.r > 230 && p.g > 230 && p.b > 230;
        }
    EXPECT_GT(bright, 300) << "text drawn at the bottom";
    // The ground left and right of the cube: the green sphere to the right, the blue cylinder left.
    int green = 0, blue = 0;
    for (int y = 300; y < 500; ++y)
        for (int x = 0; x < 1280; ++x) {
            const Rgb p = At(shot, x, y);
            // Columns from 580 to 700, where the cube stands, count for neither side. A sphere and
            // a cylinder that swapped places would fail, since each colour is looked for only on
            // its own side.
            if (x > 700) green += p.g > 2 * p.r + 20 && p.g > 2 * p.b + 20;
            if (x < 580) blue += p.b > 2 * p.r + 20 && p.b > 2 * p.g + 20;
        }
    EXPECT_GT(green, 500);
    EXPECT_GT(blue, 500);
    // The window is gone: the engine draws with the null renderer again.
    EXPECT_NE(dynamic_cast<engine::NullRenderer*>(&engine::RenderSystem::Get().renderer()), nullptr);
    // The copy has to be made before the directory is removed; a picture already at that place is
    // overwritten.
    if (const char* keep = std::getenv("CITYDRIVE_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(options.screenshotFile, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);
}

// The status stays -1 when the command could not be started or did not end by a normal exit, so a
// check for 0 catches both.
struct Exec {
    int status = -1;
    std::string out;
};
// Each argument goes in single quotes, so the shell does not split a path with spaces. Standard
// error is thrown away; out holds only what the program prints on standard output.
Exec RunExecutable(const std::vector<std::string>& args) {
    std::string command = std::string("'") + CITYDRIVE_EXE + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " 2>/dev/null";
    Exec r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // pclose waits for the child and gives a wait status, not an exit code, so the code has to be
    // unpacked. It comes after the read loop has reached the end of the output; closing earlier
    // could cut the child off while it still writes.
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Takes the 16 characters after the last mention of the key, so earlier ones do not matter.
// Without the key the result is empty, and if the text ends early it is shorter than 16; callers
// check the length or compare with a hash already checked.
std::string HashIn(const std::string& text) {
    const std::string key = "State hash: ";
    const size_t at = text.rfind(key);
    return at == std::string::npos ? std::string() : text.substr(at + key.size(), 16);
}

// SDL copies the event into its queue, so the address of this parameter need not stay valid after
// the call.
void Push(SDL_Event e) {
    SDL_PushEvent(&e);
}
// SDL_Event is a union, so a motion must be written through its motion member and a press or
// release through its button member. The positions are window pixels with y from the top.
SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x, e.button.y = y;
    }
    return e;
}
// Only the scancode, the key's place on the keyboard, is filled in; the key code stays zero.
SDL_Event KeyEvent(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    return e;
}

// The player boots the game, waits in the menu, clicks Play with the mouse (the button is drawn at
// the middle of the screen, 40 % up), walks about in the city with the keys and a finger, and the
// run stops at a frame limit. The input file the window recorded then drives a headless run.
TEST(WindowSession, RecordedSessionReplaysHeadlessToTheSameState) {
    REQUIRE_DISPLAY();
    const auto dir = TempDir("session");
    const std::string record = (dir / "session.jsonl").string();
    // Both runs get these same arguments: a different seed, clock or frame count could lead to
    // another state and make the hashes useless to compare.
    const std::vector<std::string> common = {"--frames",    "1100", "--seed", "4242", "--clock", "2024-05-01T12:00:00",
                                             "--state-hash"};
    std::vector<std::string> windowArgs = common;
    // The window run and the replay each get their own data directory, so nothing the first one
    // saves is found by the second.
    for (const std::string& a : std::vector<std::string>{"--data-dir", (dir / "window").string(), "--record", record})
        windowArgs.push_back(a);
    ParseResult parsed = ParseOptions(windowArgs);
    ASSERT_TRUE(parsed.ok) << parsed.error;

    int menuFrames = 0;
    // Stays -1 until the last menu click. The inputs in the city are timed from that click, not
    // from the start of the run.
    int64_t clickedAt = -1;
    bool reachedGameplay = false;
    bool resized = false;
    SetUnpaced(true);
    SetBeforeFrameHook([&](engine::Engine& engine, int64_t frame) {
        // Once set this stays set, so a window that changes size for even one frame is noticed.
        resized |= engine::Screen::width() != 1280 || engine::Screen::height() != 720;
        const int scene = engine.ActiveScene().buildIndex();
        // Counts frames spent in the menu scene only, so the click times below do not depend on
        // how long the game takes to reach it.
        if (scene == 2) ++menuFrames;
        if (scene == 3) reachedGameplay = true;
        if (frame == 3) Push(Mouse(SDL_MOUSEMOTION, 100, 100));
        // Through the menu with the mouse, each click once the panel before it has slid in: the
        // profile that opens on a first start (Done), the daily reward (X), Play, the first mode, and
        // the level panel's Play for its preselected level.
        const auto click = [](int x, int y) {
            // The pointer is moved to the spot before the press, and all three events are queued
            // ahead of the same frame.
            Push(Mouse(SDL_MOUSEMOTION, x, y));
            Push(Mouse(SDL_MOUSEBUTTONDOWN, x, y));
            Push(Mouse(SDL_MOUSEBUTTONUP, x, y));
        };
        if (scene == 2 && menuFrames == 70) click(640, 585);
        if (scene == 2 && menuFrames == 80) click(1155, 115);
        if (scene == 2 && menuFrames == 100) click(790, 630);
        if (scene == 2 && menuFrames == 240) click(250, 370);
        if (scene == 2 && menuFrames == 360) {
            click(640, 640);
            clickedAt = frame;
        }
        // W and Shift go down together at 200 frames after the click, Shift comes up at 260, W
        // gives way to D at 300, and D ends at 330. The last input thus comes about 690 frames
        // after the menu first shows (360 + 330), which must fit in the 1100 of the run.
        if (clickedAt > 0 && frame == clickedAt + 200) {
            Push(KeyEvent(SDL_SCANCODE_W, true));
            Push(KeyEvent(SDL_SCANCODE_LSHIFT, true));
        }
        if (clickedAt > 0 && frame == clickedAt + 260) Push(KeyEvent(SDL_SCANCODE_LSHIFT, false));
        if (clickedAt > 0 && frame == clickedAt + 300) {
            Push(KeyEvent(SDL_SCANCODE_W, false));
            Push(KeyEvent(SDL_SCANCODE_D, true));
        }
        if (clickedAt > 0 && frame == clickedAt + 330) {
            Push(KeyEvent(SDL_SCANCODE_D, false));
            SDL_Event finger{};
            finger.type = SDL_FINGERDOWN;
            finger.tfinger.fingerId = 77;
            // SDL gives finger positions as fractions of the window: (0.2, 0.8) is pixel (256,
            // 576) from the top at 1280 x 720. Down and up share one finger id and are pushed
            // ahead of the same frame.
            finger.tfinger.x = 0.2f, finger.tfinger.y = 0.8f;
            Push(finger);
            finger.type = SDL_FINGERUP;
            Push(finger);
        }
    });
    // The game prints its lines (and the state hash) on standard output: catch them in a file.
    const std::string printed = (dir / "stdout.txt").string();
    std::ostringstream err;
    int status = -1;
    {
        // Text still in the buffer belongs to the old output and must be written out before
        // descriptor 1 is pointed at the file.
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ::dup2(fd, 1);
        ::close(fd);
        status = RunGame(parsed.options, err);
        // Flushed again before the old output returns; otherwise the last lines, the hash perhaps
        // among them, could miss the file.
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
    // The hook refers to local variables of this test, so it is removed before the skips and
    // assertions below can leave the body.
    SetBeforeFrameHook(nullptr);
    SetUnpaced(false);
    // Without a window the game runs headless and the pushed events have nothing to act on, so
    // there is no session to compare.
    if (err.str().find("running headless instead") != std::string::npos) GTEST_SKIP() << err.str();
    // The input file does not carry the screen size, and the UI lays out for it.
    if (resized) GTEST_SKIP() << "the window manager changed the window from 1280 x 720; the replay would differ";
    ASSERT_EQ(status, 0) << err.str();
    std::stringstream out;
    out << std::ifstream(printed).rdbuf();
    const std::string windowHash = HashIn(out.str());
    // Checking the length first matters: HashIn gives an empty string when it finds nothing, and
    // two empty strings would compare equal at the end.
    ASSERT_EQ(windowHash.size(), 16u) << out.str();
    EXPECT_NE(out.str().find("Scene loaded: Gameplay (3)"), std::string::npos) << "the clicks through the menu went through";
    EXPECT_TRUE(reachedGameplay);

    std::ifstream in(record);
    std::stringstream recorded;
    recorded << in.rdbuf();
    // The input file counts y from the bottom: the last menu click at 640 from the top is recorded
    // as 720 - 640 = 80.
    EXPECT_NE(recorded.str().find(R"("pointer":"down","x":640,"y":80)"), std::string::npos) << recorded.str();
    EXPECT_NE(recorded.str().find(R"("key":"W","down":true)"), std::string::npos);
    EXPECT_NE(recorded.str().find(R"("touch":"down")"), std::string::npos);

    std::vector<std::string> replayArgs = common;
    for (const std::string& a :
         std::vector<std::string>{"--headless", "--data-dir", (dir / "replay").string(), "--input", record})
        replayArgs.push_back(a);
    // The replay runs in a process of its own, so nothing the window run left in this one's memory
    // can help it reach the same hash.
    const Exec replay = RunExecutable(replayArgs);
    ASSERT_EQ(replay.status, 0) << replay.out;
    EXPECT_EQ(HashIn(replay.out), windowHash) << "the headless replay ended in another state";
    std::filesystem::remove_all(dir);
}

// Closing the window is a quit like any other: the quit callbacks run, and the recording ends with
// the quit so that its replay stops at the same frame.
TEST(WindowSession, ClosingTheWindowQuitsAndIsRecorded) {
    REQUIRE_DISPLAY();
    const auto dir = TempDir("close");
    const std::string record = (dir / "session.jsonl").string();
    // No frame limit is given, so the pushed quit event is what is meant to end this run.
    ParseResult parsed = ParseOptions({"--seed", "9", "--data-dir", (dir / "data").string(), "--record", record});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    SetUnpaced(true);
    SetBeforeFrameHook([](engine::Engine&, int64_t frame) {
        if (frame == 40) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    std::ostringstream err;
    // Stays -1 if the log has no such line, which then fails the comparison below.
    int64_t framesRun = -1;
    {
        // Must exist before RunGame starts, since the frame count is read from the lines logged
        // during the run.
        engine::LogCapture log;
        const int status = RunGame(parsed.options, err);
        SetBeforeFrameHook(nullptr);
        SetUnpaced(false);
        if (err.str().find("running headless instead") != std::string::npos) GTEST_SKIP() << err.str();
        EXPECT_EQ(status, 0) << err.str();
        // The prefix is 21 characters long, so the number starts at index 21; stoll reads the
        // digits and stops at the first character that is not one.
        for (const auto& line : log.Lines())
            if (line.rfind("[info] Stopped after ", 0) == 0) framesRun = std::stoll(line.substr(21));
    }
    // The quit is pushed before frame 40 runs, so 39 frames are complete, while the recording
    // names frame 40 as the one where it arrived.
    EXPECT_EQ(framesRun, 39);
    std::ifstream in(record);
    std::string line, last;
    // Keeps the last line that is not empty, so a blank line at the end of the file does not hide
    // the quit.
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    EXPECT_EQ(last, R"({"frame":40,"quit":true})");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace app::window
