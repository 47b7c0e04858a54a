// Scope objects, interface references, calls by registered name, connectivity and placement helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Hook.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/util/Disposables.h"
#include "game/util/InterfaceReference.h"
#include "game/util/TovrinExtensions.h"
#include "tests/support/HeadlessWorld.h"

using namespace Tovrin::Extensions;

namespace {

// A bare component: its enabled flag is switched by the scopes, it hosts the particle loop, and it
// serves as a component that lacks IDamageable.
struct Lamp : engine::Component {};

class ScopeTest : public testing_support::WorldTest {};

TEST_F(ScopeTest, GenericAndBooleanScopesUndoAtTheEnd) {
    std::vector<std::string> trace;
    {
        // The end action is the first argument, although the start action runs first, inside the
        // constructor.
        DisposableGeneric g([&] { trace.push_back("end"); }, [&] { trace.push_back("start"); });
        // Calls the setter with the given value now and with its opposite at the end. Locals are
        // destroyed in reverse order, so "off" comes before the "end" of g.
        DisposableSetBoolean b([&](bool v) { trace.push_back(v ? "on" : "off"); }, true);
        trace.push_back("body");
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "on", "body", "off", "end"}));
    trace.clear();
    {
        // With a single argument there is no start action. Two Dispose calls and the destructor
        // together must run the end action once.
        DisposableGeneric g([&] { trace.push_back("end"); });
        g.Dispose();
        g.Dispose();
    }
    EXPECT_EQ(trace, std::vector<std::string>{"end"}) << "disposed once only";
}

TEST_F(ScopeTest, ComponentObjectAndButtonScopes) {
    auto* obj = Make("Panel");
    auto* lamp = obj->AddComponent<Lamp>();
    {
        DisposableEnableComponent e(lamp, false);
        EXPECT_FALSE(lamp->enabled());
    }
    EXPECT_TRUE(lamp->enabled());
    {
        // The flag means "locked", so true disables the component at once and the same true
        // becomes its enabled state at the end.
        DisposableLockButton lockedNow(lamp, true);
        EXPECT_FALSE(lamp->enabled()) << "locked: not enabled";
    }
    EXPECT_TRUE(lamp->enabled()) << "afterwards enabled = the locked value";
    {
        DisposableSetObjectActive a(obj, false);
        EXPECT_FALSE(obj->activeSelf());
    }
    EXPECT_TRUE(obj->activeSelf());
    // The object may be gone before the scope ends: the end of the scope leaves it alone.
    engine::Ref<engine::SceneObject> ref(obj);
    {
        // The end of this scope would set the object inactive, but by then it has been destroyed.
        // The scope must notice that instead of using its old pointer.
        DisposableSetObjectActive a(obj, true);
        engine::DestroyImmediate(obj);
    }
    EXPECT_FALSE(ref);
}

TEST_F(ScopeTest, FreezeTimeRestoresTheEarlierScale) {
    // Deliberately not 1: a scope that simply reset the scale to 1 would pass with the usual value
    // and fail here.
    engine::Time::SetTimeScale(0.5f);
    {
        DisposableFreezeTime freeze;
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    }
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);
}

TEST_F(ScopeTest, ListenerForTheLengthOfTheScope) {
    // The hooks are declared outside the block, so they outlive the listener objects that
    // unsubscribe from them.
    engine::Hook<int> scored;
    engine::Hook<> clicked;
    int total = 0, clicks = 0, plain = 0;
    {
        DisposableAddListener<int> l(scored, [&](int v) { total += v; });
        // A hook with an int argument also takes a callback without parameters, which just ignores
        // the value.
        DisposableAddListener<int> p(scored, [&] { ++plain; });
        DisposableAddListener<> c(clicked, [&] { ++clicks; });
        scored.Invoke(5);
        clicked.Invoke();
    }
    // Comes after the scope, so 7 must not be added: the total stays 5 and the other counters stay
    // at 1.
    scored.Invoke(7);
    clicked.Invoke();
    EXPECT_EQ(total, 5);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scored.Empty());
}

TEST_F(ScopeTest, UiInputLockAndAnimationScopes) {
    auto* canvas = Make("Canvas");
    canvas->AddComponent<engine::ui::Canvas>();
    auto* image = Make("Blocker", canvas->transform())->AddComponent<engine::ui::Image>();
    {
        // The image stops taking raycasts for the length of the scope and takes them again
        // afterwards.
        DisposableLockUIInput lock(image);
        EXPECT_FALSE(image->raycastTarget);
    }
    EXPECT_TRUE(image->raycastTarget);

    auto* door = Make("Door");
    auto* legacy = door->AddComponent<engine::Animation>();
    legacy->AddClip({"Swing", 1.0f, false, {}, {}});
    legacy->AddClip({"Close", 1.0f, false, {}, {}});
    {
        DisposablePlayAnimation play(legacy, "Swing");
        EXPECT_TRUE(legacy->IsPlaying("Swing"));
    }
    EXPECT_FALSE(legacy->isPlaying());
    {
        // Plays the first clip on entry and the second on exit, so the animation is still running
        // after the block, unlike with DisposablePlayAnimation above.
        DisposablePlayEnterExitAnimation play(legacy, "Swing", "Close");
        EXPECT_TRUE(legacy->IsPlaying("Swing"));
    }
    EXPECT_TRUE(legacy->IsPlaying("Close"));

    auto controller = std::make_shared<engine::AnimatorController>();
    auto& layer = controller->AddLayer();
    layer.AddState("Idle", 1.0f, true);
    // A second state lets the name check tell a real switch to Wave from an animator that merely
    // runs.
    layer.AddState("Wave", 1.0f, true);
    auto* animator = Make("Npc")->AddComponent<engine::Animator>();
    animator->SetRuntimeAnimatorController(controller);
    // Disabled beforehand, so the scope has to enable the animator itself and disable it again at
    // the end.
    animator->SetEnabled(false);
    {
        DisposablePlayAnimation play(animator, engine::Animator::StringToHash("Wave"));
        EXPECT_TRUE(animator->enabled());
        Step();
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Wave"));
    }
    EXPECT_FALSE(animator->enabled());
}

TEST_F(ScopeTest, StopwatchWritesWholeMillisecondsToTheConsole) {
    // Log output to stdout is switched on for this capture alone and off again before the
    // comparison, so a failure here does not leave it on.
    engine::Log::SetStdout(true);
    ::testing::internal::CaptureStdout();
    { DisposableLogStopwatch watch; }
    const std::string out = ::testing::internal::GetCapturedStdout();
    engine::Log::SetStdout(false);
    // An empty scope lasts well under a millisecond, and whole milliseconds turn that into 0.
    EXPECT_EQ(out, "took: 0 ms\n");
}

// ---------------------------------------------------------------- interface references
struct IDamageable {
    virtual ~IDamageable() = default;
    virtual void Damage(int amount) = 0;
};
// Derives from both the component class and the interface. The two base parts have different
// addresses, so pointers must be converted by cast, not reinterpreted.
struct Crate : engine::Component, IDamageable {
    int hits = 0;
    void Damage(int amount) override { hits += amount; }
};
// Implements the interface without being a component, which is the case a reference has to refuse.
struct Plain : IDamageable {
    void Damage(int) override {}
};

TEST_F(ScopeTest, InterfaceReferenceChecksWhatItHolds) {
    auto* crate = Make("Crate")->AddComponent<Crate>();
    auto* lamp = Make("Lamp")->AddComponent<Lamp>();
    // The first type is the interface handed out, the second the engine type actually held. The
    // references further down leave the second to its default.
    Tovrin::InterfaceReference<IDamageable, engine::Component> ref;
    EXPECT_EQ(ref.Value(), nullptr);
    ref.Value(crate);
    ASSERT_NE(ref.Value(), nullptr);
    static_cast<IDamageable*>(ref)->Damage(3);
    EXPECT_EQ(crate->hits, 3);
    EXPECT_EQ(ref.UnderlyingValue(), crate);

    ref.UnderlyingValue(lamp);  // unchecked
    // The lamp is held, but it is no IDamageable, so reading through the interface gives null and
    // an error rather than a bad pointer.
    EXPECT_EQ(ref.Value(), nullptr);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Lamp (Lamp) needs to implement interface TInterface."));

    Plain plain;
    ref.Value(&plain);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Plain needs to be of type Component."));
    EXPECT_EQ(ref.UnderlyingValue(), lamp) << "a refused value leaves the reference alone";
    // Null is accepted and clears the reference, unlike a value of the wrong type, which leaves
    // the lamp in place.
    ref.Value(nullptr);
    EXPECT_EQ(ref.UnderlyingValue(), nullptr);

    Tovrin::InterfaceReference<IDamageable> fromInterface(static_cast<IDamageable*>(crate));
    EXPECT_EQ(fromInterface.Value(), static_cast<IDamageable*>(crate));
    // The constructor follows the same rule as the setter: an object that is no component leaves
    // the reference empty.
    Tovrin::InterfaceReference<IDamageable> fromPlain(static_cast<IDamageable*>(&plain));
    EXPECT_EQ(fromPlain.UnderlyingValue(), nullptr);
    engine::DestroyImmediate(crate->gameObject());
    // Reading has to notice the destruction, since the stored pointer alone would still look
    // valid.
    EXPECT_EQ(fromInterface.Value(), nullptr) << "reads empty once the object is gone";
}

// ---------------------------------------------------------------- calls by registered name
TEST(ReflectionToolsTest, OnlyRegisteredNamesAnswer) {
    using R = TovrinExtensions::ReflectionTools;
    // The registry is static and shared by the whole process, so it is emptied before and after to
    // keep entries from leaking between tests.
    R::ClearForTests();
    engine::LogCapture log;
    int calls = 0;
    R::RegisterMethod("CheatCodes", "AddCoins", [&] { ++calls; });
    R::RegisterField("Build", "Version", [] { return std::string("1.4"); });
    R::RegisterNestedType("TovrinExtensions", "ArrayType");
    EXPECT_TRUE(R::CallMethod("CheatCodes", "AddCoins"));
    EXPECT_EQ(calls, 1);
    // An unknown name is refused with a warning and a false result; there is no fallback lookup.
    EXPECT_FALSE(R::CallMethod("System", "Exit"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "CallMethod: System.Exit is not a registered method"));
    EXPECT_EQ(R::GetField("Build", "Version"), std::optional<std::string>("1.4"));
    EXPECT_EQ(R::GetField("Build", "Secret"), std::nullopt);
    // The answer is the outer and inner name joined by a dot, and nullopt for a pair that was not
    // registered.
    EXPECT_EQ(R::GetNestedType("TovrinExtensions", "ArrayType"),
              std::optional<std::string>("TovrinExtensions.ArrayType"));
    EXPECT_EQ(R::GetNestedType("TovrinExtensions", "Missing"), std::nullopt);
    R::ClearForTests();
}

// ---------------------------------------------------------------- connectivity
TEST_F(ScopeTest, ActionsRunOnlyWithANetwork) {
    // Offline, the first call adds nothing because it has no fallback, so three calls leave two
    // entries.
    const struct {
        engine::NetworkReachability reach;
        std::vector<std::string> expected;
    } cases[] = {
        {engine::NetworkReachability::ReachableViaLocalAreaNetwork, {"action", "action", "ad", "reward"}},
        {engine::NetworkReachability::ReachableViaCarrierDataNetwork, {"action", "action", "ad", "reward"}},
        {engine::NetworkReachability::NotReachable, {"offline", "no internet"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> trace;
        engine::Device::SetInternetReachability(c.reach);
        TovrinExtensions::MethodWithInternetReachability([&] { trace.push_back("action"); });
        TovrinExtensions::MethodWithInternetReachability([&] { trace.push_back("action"); },
                                                         [&] { trace.push_back("offline"); });
        // The first callback receives the reward and the not-available actions and decides which
        // to call. Here it calls the reward, so "not available" appears in none of the expected
        // traces.
        TovrinExtensions::MethodWithInternetReachability(
            [&](Action onReward, Action) {
                trace.push_back("ad");
                onReward();
            },
            [&] { trace.push_back("reward"); }, [&] { trace.push_back("not available"); },
            [&] { trace.push_back("no internet"); });
        EXPECT_EQ(trace, c.expected);
    }
    // Reachability is a device-wide setting, so it is put back for whatever runs next.
    engine::Device::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

// ---------------------------------------------------------------- cameras, placement, debug, particles
TEST_F(ScopeTest, CameraHelpers) {
    auto* cam = Make("Camera")->AddComponent<engine::Camera>();
    // Starts from an empty mask and sets bits 0 and 5: 1 + 32 = 33. Layer 6 is therefore outside
    // it.
    cam->cullingMask = TovrinExtensions::WithLayers(0, {0, 5});
    EXPECT_TRUE(TovrinExtensions::IsInCullingMask(cam, 5));
    EXPECT_FALSE(TovrinExtensions::IsInCullingMask(cam, 6));
    EXPECT_FALSE(TovrinExtensions::IsInCullingMask(nullptr, 5));
    TovrinExtensions::ChangeViewport(cam, 0.5f, 0, 0.5f, 1);
    EXPECT_EQ(cam->rect, engine::Rect(0.5f, 0, 0.5f, 1));
    TovrinExtensions::ChangeViewport(cam, 0.25f, 0.5f);
    // The form with two numbers changes width and height alone; x stays 0.5 and y stays 0 from the
    // call before.
    EXPECT_EQ(cam->rect, engine::Rect(0.5f, 0, 0.25f, 0.5f));
    TovrinExtensions::ChangeViewport(cam, engine::Vector2{0, 0}, engine::Vector2{1, 1});
    EXPECT_EQ(cam->rect, engine::Rect(0, 0, 1, 1));
    TovrinExtensions::ChangeViewport(nullptr, engine::Rect(0, 0, 1, 1));
    // A null camera is logged once and skipped rather than dereferenced.
    EXPECT_EQ(log().Count("Camera is null! Unable to change viewport."), 1);

    // Screen centre through a camera at z = -10 looking down +z meets the z = 0 plane at the origin.
    cam->transform()->SetPosition({0, 0, -10});
    const engine::Rect px = cam->pixelRect();
    const engine::Vector3 p = TovrinExtensions::GetWorldPositionFromUI_Perspective({px.width / 2, px.height / 2}, cam);
    EXPECT_NEAR(p.x, 0, 1e-3f);
    EXPECT_NEAR(p.y, 0, 1e-3f);
    EXPECT_NEAR(p.z, 0, 1e-3f);
    // The reverse direction: the world origin must come back to the middle of the screen, to
    // within half a pixel.
    const engine::Vector2 ui = TovrinExtensions::GetWorldUIPosition({0, 0, 0}, cam);
    EXPECT_NEAR(ui.x, px.width / 2, 0.5f);
    EXPECT_NEAR(ui.y, px.height / 2, 0.5f);
}

TEST_F(ScopeTest, CanvasDrawingAndWorldText) {
    EXPECT_EQ(TovrinExtensions::DrawSprite(engine::Color::red, {0, 0}, {10, 10}), nullptr);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "DrawSprite: there is no canvas to draw on"));
    auto* canvas = Make("HUD");
    canvas->AddComponent<engine::ui::Canvas>();
    // The transform is cached in a static member that outlives the scene objects, so it is cleared
    // before the new canvas is looked up.
    TovrinExtensions::cachedCanvasTransform.reset();
    EXPECT_EQ(TovrinExtensions::GetCanvasTransform(), canvas->transform());
    auto* img = TovrinExtensions::DrawSprite(engine::Color::red, {20, 30}, {10, 5}, "Marker");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->gameObject()->transform()->parent(), canvas->transform());
    EXPECT_TRUE(img->rectTransform()->anchoredPosition() == engine::Vector2(20, 30));
    EXPECT_TRUE(img->rectTransform()->sizeDelta() == engine::Vector2(10, 5));
    auto* label = TovrinExtensions::DrawTextUI("Lap 2", {0, 40}, 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Lap 2");
    EXPECT_EQ(label->font, "Arial.ttf");
    auto* world = TovrinExtensions::CreateWorldText("Taxi", canvas->transform(), {1, 2, 0}, 30, engine::Color::yellow);
    EXPECT_EQ(world->gameObject()->name(), "World_Text");
    EXPECT_EQ(world->fontSize, 30);
    auto* sprite =
        TovrinExtensions::CreateWorldSprite(nullptr, "Arrow", nullptr, {0, 1, 0}, {2, 2, 1}, engine::Color::green);
    EXPECT_NE(sprite->GetComponent<engine::Renderer>(), nullptr);
}

TEST_F(ScopeTest, DebugLinesLastTheirDuration) {
    auto* lines = TovrinExtensions::DebugDrawRectangle({0, 0, 0}, {2, 1, 0}, engine::Color::red, 0.5f);
    ASSERT_NE(lines, nullptr);
    engine::Ref<engine::SceneObject> ref(lines);
    auto* lr = lines->GetComponent<engine::LineRenderer>();
    // Four corners plus a fifth point that returns to the first and closes the outline. Index 2 is
    // the corner opposite the start.
    ASSERT_EQ(lr->positionCount(), 5);
    EXPECT_TRUE(lr->GetPosition(2) == engine::Vector3(2, 1, 0));
    StepSeconds(0.4f);
    // 0.4 s is still within the 0.5 s duration, while 0.6 s is past it. The Ref reports the
    // destruction, which the raw pointer could not.
    EXPECT_TRUE(ref);
    StepSeconds(0.2f);
    EXPECT_FALSE(ref);
    // One point makes no line, so no object is created.
    EXPECT_EQ(TovrinExtensions::DebugDrawLines({}, engine::Color::red, 1, 1, {{0, 0, 0}}), nullptr);
}

TEST_F(ScopeTest, ParticlesLoopWithAPause) {
    auto* fx = Make("Smoke")->AddComponent<engine::ParticleSystem>();
    fx->main.duration = 0.5f;
    fx->main.playOnAwake = false;
    fx->Stop();
    // Without a host there is nothing to run the loop on: the call logs an error and returns a
    // handle that is not running.
    EXPECT_FALSE(TovrinExtensions::PlayParticleWithLoopDelay(fx, nullptr, 0.25f).IsRunning());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                               "PlayParticleWithLoopDelay: a host component is required to run the loop"));
    auto* host = Make("Host")->AddComponent<Lamp>();
    auto handle = TovrinExtensions::PlayParticleWithLoopDelay(fx, host, 0.25f);
    EXPECT_TRUE(fx->isEmitting());
    // One round is 0.5 s of playing and 0.25 s of pause. At 0.6 s the effect is in the pause, and
    // at 0.85 s it is 0.1 s into the second round.
    StepSeconds(0.6f);
    EXPECT_FALSE(fx->isEmitting()) << "paused between loops";
    StepSeconds(0.25f);
    EXPECT_TRUE(fx->isEmitting()) << "and playing again";
    host->StopRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(ScopeTest, RigidBodyDirectionAndSpeed) {
    auto* obj = Make("Ball");
    auto* rb = obj->AddComponent<engine::Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({3, 4, 0});
    // The speed is kept and the direction is normalised first: (3, 4, 0) has length 5, so the
    // result is 5 along z, although the direction given has length 2.
    TovrinExtensions::ChangeDirection(rb, {0, 0, 2});
    EXPECT_NEAR(rb->velocity().z, 5, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 0, 1e-4f);
    // Keeps the direction and sets the length, so (0, 0, 5) becomes (0, 0, 2).
    TovrinExtensions::NormalizeVelocity(rb, 2);
    EXPECT_NEAR(rb->velocity().Magnitude(), 2, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 2, 1e-4f);
}

}  // namespace
