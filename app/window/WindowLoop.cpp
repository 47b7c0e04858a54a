/*
 * Runs the game in an SDL window with OpenGL: it gathers input, steps the game at a fixed rate,
 * draws what the ticks left behind and paces the presents. RunWindowLoop translates SDL events
 * into a queue that is applied just before the next tick. During a tick's render phase,
 * CapturingRenderer and WindowSink copy the world's and the UI's draw data into Shared, and the
 * loop later draws from there, possibly several times per tick or once after several ticks. Shared
 * belongs to one run, while the sink stays with the engine, so it must be disconnected before
 * Shared goes. Everything that uses OpenGL has to shut down before the window closes.
 */
#include "app/window/WindowLoop.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/window/BodyInterpolation.h"
#include "app/window/DeviceBridge.h"
#include "app/window/Png.h"
#include "app/window/SdlAudio.h"
#include "app/window/SdlInput.h"
#include "app/window/UiCapture.h"
#include "app/window/UiPainter.h"
#include "app/window/WorldRenderer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/profile/FrameProfiler.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

namespace app::window {
namespace {

// A slow machine runs the game slower than the wall clock rather than spiralling: at most this
// many frames catch up before one is shown.
constexpr int kMaxFramesPerPresent = 4;
// A pause longer than this (a debugger, a dragged window) is not caught up at all.
constexpr double kMaxCatchUpSeconds = 0.25;

// This and the two functions below hold settings that outlive a single run. Each value is built on
// first use, so a setter works however early it is called.
BeforeFrameHook& FrameHook() {
    static BeforeFrameHook hook;
    return hook;
}
bool& Unpaced() {
    static bool unpaced = false;
    return unpaced;
}
FrameTimeObserver& FrameObserver() {
    static FrameTimeObserver observer;
    return observer;
}

double Now() {
    using namespace std::chrono;
    // A steady clock never jumps when the system time is changed. Only differences between two
    // readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What a tick hands over to the window: the world's draw list (through the renderer the render
// system calls) and the UI's, both read in the render phase while every pointer is valid.
struct Shared {
    WorldRenderer world;
    // Not owned; set once the window is up and cleared again during teardown.
    BodyInterpolation* bodies = nullptr;
    UiFrame ui;
    // Drawable pixels, not window units; the two differ on high-density displays.
    int width = 1280, height = 720;
    int renderVSync = 1;
};

class CapturingRenderer final : public engine::IRenderer {
public:
    explicit CapturingRenderer(Shared& shared) : shared_(shared) {}
    // Called from inside a tick, so it only captures. The sync count is stored rather than
    // applied, and the main loop hands it to SetVSync once the ticks are done.
    void Submit(const engine::RenderFrame& frame) override {
        if (shared_.bodies) shared_.bodies->PrepareForDraw();
        shared_.world.Capture(frame, shared_.bodies);
        shared_.renderVSync = frame.quality.vSyncCount;
    }

private:
    // Shared must outlive this renderer, which is why Disconnect takes the renderer out of the
    // render system before Shared is freed.
    Shared& shared_;
};

// Runs in every tick's render phase. Render systems and audio systems appear when content first
// needs them, so this also plugs the window in as soon as they do.
class WindowSink final : public engine::EngineSystem {
public:
    explicit WindowSink(Shared* shared) : shared_(shared) {}
    // A second window on the same engine plugs in afresh.
    void Attach(Shared* shared) {
        // The sink may be left over from an earlier run. Forgetting the old renderer makes Connect
        // install one bound to the new Shared, and clearing audioTried_ gives the audio device
        // another attempt.
        shared_ = shared;
        renderer_ = nullptr;
        audioTried_ = false;
    }

    void RunPhase(engine::SystemPhase phase) override {
        // After Disconnect shared_ is null, so later ticks pass through here without touching
        // freed data.
        if (phase != engine::SystemPhase::Render || !shared_) return;
        Connect();
        CaptureUi(shared_->ui, shared_->width, shared_->height);
    }

    // Called on every tick, yet does nothing more once both systems are plugged in.
    void Connect() {
        if (!shared_) return;
        engine::Engine& engine = engine::Engine::Current();
        // Comparing addresses covers both a render system that has just appeared and one whose
        // renderer was replaced since.
        if (auto* render = engine.GetSystem<engine::RenderSystem>(); render && &render->renderer() != renderer_) {
            auto r = std::make_unique<CapturingRenderer>(*shared_);
            // Taken before the move, which empties r. The render system owns the renderer; this
            // pointer is only compared, never followed.
            renderer_ = r.get();
            render->SetRenderer(std::move(r));
            // A render system that has just appeared missed the earlier Resize calls, so it gets
            // the current size here.
            render->SetScreenSize(shared_->width, shared_->height);
            // What stands still is drawn from a few merged meshes instead of a call per box.
            render->SetStaticBatching(true);
        }
        if (auto* audio = engine.GetSystem<engine::AudioSystem>(); audio && !audioTried_) {
            // Set before the attempt, so a machine without a working audio device gets the null
            // output once instead of a new try on each tick.
            audioTried_ = true;
            if (!audio->SetOutput(std::make_unique<SdlAudioOutput>()))
                audio->SetOutput(std::make_unique<engine::NullAudioOutput>());
        }
    }

    void Resize(int width, int height) {
        if (!shared_) return;
        // With no render system yet there is nothing to tell; Connect passes on the size stored in
        // Shared later.
        if (auto* render = engine::Engine::Current().GetSystem<engine::RenderSystem>())
            render->SetScreenSize(width, height);
    }

    // The window is going: the engine keeps running headless parts (quit callbacks) without it.
    void Disconnect() {
        engine::Engine& engine = engine::Engine::Current();
        // Removes the renderer only if it is still the one installed here, so one set by other
        // code is left alone.
        if (auto* render = engine.GetSystem<engine::RenderSystem>(); render && &render->renderer() == renderer_) {
            render->SetRenderer(nullptr);
            render->SetStaticBatching(false);
        }
        // The SDL output is replaced while SDL is still running; Window::Close calls SDL_Quit
        // later.
        if (auto* audio = engine.GetSystem<engine::AudioSystem>(); audio && audioTried_)
            audio->SetOutput(std::make_unique<engine::NullAudioOutput>());
        renderer_ = nullptr;
        // Has to be cleared, because the engine keeps this sink and may go on ticking after Shared
        // is gone.
        shared_ = nullptr;
    }

private:
    Shared* shared_;
    engine::IRenderer* renderer_ = nullptr;
    bool audioTried_ = false;
};

// Text typing goes to the focused input field only; elsewhere keys are just keys.
bool InputFieldFocused() {
    // No event system, no selection, or a selection without an input field all count as not
    // focused.
    engine::ui::EventSystem* es = engine::ui::EventSystem::current();
    engine::SceneObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return false;
    auto* field = selected->GetComponent<engine::ui::InputField>();
    return field && field->isFocused();
}

class Window {
public:
    ~Window() { Close(); }

    // Can fail at any step and leaves what it has already made in the fields; Close, also run by
    // the destructor, frees just those parts. On failure `why` holds the reason.
    bool Open(const Options& options, std::string& why) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
            why = SDL_GetError();
            return false;
        }
        sdl_ = true;
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                             (options.fullScreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
        window_ = SDL_CreateWindow("citydrive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowWidth,
                                   options.windowHeight, flags);
        if (!window_) {
            why = SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            why = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Opens the controllers that are already plugged in; later ones arrive as
        // SDL_CONTROLLERDEVICEADDED events.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
        return true;
    }

    // Undoes Open in reverse, with SDL_Quit last since the other calls need SDL running. The
    // fields are reset, so the destructor's call after an explicit one does nothing.
    void Close() {
        for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
        controllers_.clear();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        if (sdl_) SDL_Quit();
        sdl_ = false;
    }

    void OpenController(int index) {
        if (!SDL_IsGameController(index)) return;
        if (SDL_GameController* c = SDL_GameControllerOpen(index)) {
            // SDL counts repeated opens of one device, so each successful open gets its own entry
            // and its own close.
            controllers_.push_back(c);
            engine::Log::Info(std::string("Game controller connected: ") + SDL_GameControllerName(c));
        }
    }

    void Sizes(int& windowW, int& windowH, int& pixelW, int& pixelH) const {
        SDL_GetWindowSize(window_, &windowW, &windowH);
        SDL_GL_GetDrawableSize(window_, &pixelW, &pixelH);
    }

    void SetVSync(int count) {
        // Called on every pass, so only a change reaches the driver. The starting value of -1 lets
        // the first request through, even 0.
        if (count == vsync_) return;
        vsync_ = count;
        // A driver may refuse to wait for two or more refreshes, and then plain sync is used.
        // vsync_ keeps the count asked for, so the refused one isn't tried again each frame.
        if (SDL_GL_SetSwapInterval(count) != 0 && count > 1) SDL_GL_SetSwapInterval(1);
    }
    int vsync() const { return vsync_; }

    void ToggleFullScreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void Request(int width, int height, bool fullScreen) {
        SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // Desktop full screen takes the desktop's resolution, so a size only matters for a
        // windowed request.
        if (!fullScreen) SDL_SetWindowSize(window_, width, height);
    }

    void KeepAwake(bool awake) {
        if (awake == awake_) return;
        awake_ = awake;
        if (awake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }

    void TextInput(bool on) {
        if (on == textInput_) return;
        textInput_ = on;
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

    int RefreshRate() const {
        SDL_DisplayMode mode;
        // SDL reports 0 when the rate is unknown. The fallback keeps the result above zero, which
        // the pacing needs because it divides by it.
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
        return 60;
    }

    bool Minimised() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
    void Swap() { SDL_GL_SwapWindow(window_); }
    Uint32 id() const { return SDL_GetWindowID(window_); }

private:
    bool sdl_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::vector<SDL_GameController*> controllers_;
    int vsync_ = -1;
    bool awake_ = false;
    // Starts true because SDL turns text input on by itself on desktop systems; the first
    // TextInput(false) then really stops it.
    bool textInput_ = true;
};

// Reads the back buffer, so it must run after drawing and before a swap, which leaves that
// buffer's contents undefined. Alpha is dropped on the way to three channels.
bool ReadScreen(int width, int height, PngImage& out) {
    out.width = width;
    out.height = height;
    out.channels = 3;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // OpenGL's rows start at the bottom; a picture file's at the top.
    for (int y = 0; y < height; ++y) {
        // With height 720, picture row 0 comes from OpenGL row 719.
        const uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
        uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return true;
}

}  // namespace

bool WindowSupportBuilt() {
    return true;
}

// The hook runs at the top of each pass of the loop, before events are read, with the number of
// the frame to come. An empty hook turns it off.
void SetBeforeFrameHook(BeforeFrameHook hook) {
    FrameHook() = std::move(hook);
}

// Read once when RunWindowLoop starts, so a change during a run counts from the next run.
void SetUnpaced(bool unpaced) {
    Unpaced() = unpaced;
}

// Called after each present with the seconds since the previous one, the pacing sleep included.
void SetFrameTimeObserver(FrameTimeObserver observer) {
    FrameObserver() = std::move(observer);
}

WindowRunResult RunWindowLoop(engine::Engine& engine, const Options& options, const StepFrame& stepFrame,
                              int64_t frameLimit, std::ostream& err) {
    // Declared before Shared and the painter so that it is destroyed after them; on an early
    // return their clean-up still has an OpenGL context.
    Window window;
    std::string why;
    if (!window.Open(options, why)) {
        err << "citydrive: cannot open a window (" << why << "); running headless instead\n";
        return WindowRunResult::NoDisplay;
    }
    auto shared = std::make_unique<Shared>();
    UiPainter painter;
    // The painter starts only if the world renderer did. If the painter fails, the world is shut
    // down by hand below, and the caller can go on headless.
    if (!shared->world.Init(why) || !painter.Init(why)) {
        err << "citydrive: the window cannot draw (" << why << "); running headless instead\n";
        shared->world.Shutdown();
        return WindowRunResult::NoDisplay;
    }
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
        device::ReportGraphicsDevice(renderer);

    SdlInputTranslator translator;
    // Handles two sizes: window units, in which SDL reports the mouse, and drawable pixels, in
    // which everything is drawn. The translator gets both so it can convert between them.
    auto applySizes = [&](WindowSink* sink) {
        int ww, wh, pw, ph;
        window.Sizes(ww, wh, pw, ph);
        if (pw <= 0 || ph <= 0) return;  // minimised: keep the last real size
        shared->width = pw;
        shared->height = ph;
        translator.SetWindowSize(ww, wh, pw, ph);
        device::ReportWindowSize(pw, ph);
        if (sink) sink->Resize(pw, ph);
    };

    shared->bodies = &engine.GetOrAddSystem<BodyInterpolation>();
    WindowSink& sink = engine.GetOrAddSystem<WindowSink>(shared.get());
    sink.Attach(shared.get());
    // Comes before Connect, so a renderer installed there gets the real size and not the 1280 x
    // 720 default.
    applySizes(&sink);
    device::ReportRefreshRate(window.RefreshRate());
    // Plugs into systems that already exist; those that appear later are picked up in a tick's
    // render phase.
    sink.Connect();
    // The callback holds a reference to the window, so the handle is reset at the end before the
    // window closes.
    auto resolutionRequests =
        device::OnResolutionRequested([&window](int w, int h, bool full) { window.Request(w, h, full); });

    auto& input = engine.GetOrAddSystem<engine::InputSystem>();
    // A screenshot run needs no real-time pacing: each pass runs one tick and presents without
    // sync or sleep.
    const bool unpaced = Unpaced() || !options.screenshotFile.empty();
    const double step = options.frameStep;
    std::vector<engine::InputEvent> pending;
    std::vector<engine::InputEvent> translated;
    bool overlay = false;
    // The frame-stats overlay reads the --profile run's profiler when there is one, else its own
    // (a few seconds of frames), attached for as long as the window runs.
    std::unique_ptr<engine::FrameProfiler> ownProfiler;
    engine::FrameProfiler* profiler = dynamic_cast<engine::FrameProfiler*>(engine.phaseObserver());
    // The own profiler is attached only when the engine has no observer at all, so an observer of
    // another type is not pushed out; the overlay then shows no phase times.
    if (!profiler && !engine.phaseObserver()) {
        ownProfiler = std::make_unique<engine::FrameProfiler>(240);
        ownProfiler->Attach(engine);
        profiler = ownProfiler.get();
    }
    bool closed = false;
    bool scriptedQuit = false;
    double accumulator = step;  // the first frame runs at once
    double last = Now();
    double lastPresent = last;
    double worstThisSecond = 0, worstShown = 0, secondStart = last;
    int presentsThisSecond = 0;
    double fps = 0, frameMs = 0;
    const double start = last;

    // A negative limit means no limit.
    auto limitReached = [&] { return frameLimit >= 0 && engine.time().frameCount >= frameLimit; };
    auto queue = [&](const engine::InputEvent& e) {
        // Only the newest pointer position of a frame matters; a mouse sends hundreds.
        if (e.type == engine::InputEvent::Type::Pointer && e.phase == engine::InputEvent::PointerPhase::Move &&
            !pending.empty() && pending.back().type == engine::InputEvent::Type::Pointer &&
            pending.back().phase == engine::InputEvent::PointerPhase::Move) {
            pending.back() = e;
            return;
        }
        pending.push_back(e);
    };

    while (!engine.QuitRequested() && !limitReached() && !scriptedQuit) {
        if (FrameHook()) FrameHook()(engine, engine.time().frameCount + 1);
        // Switched before the events are read, so a field that gained focus in the last tick gets
        // text from this pass on.
        window.TextInput(InputFieldFocused());
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    closed = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                        applySizes(&sink);
                    else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                        device::SetFocus(true);
                    else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        device::SetFocus(false);
                        // Keys released while another window has the keyboard never arrive here.
                        translated.clear();
                        // Queued like real releases, so the game sees them in order on its next
                        // tick and no key stays held.
                        translator.ReleaseAll(translated);
                        for (const auto& t : translated) queue(t);
                    } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                        closed = true;
                    }
                    break;
                case SDL_KEYDOWN:
                    // Ignoring key repeats makes a held F11 or F3 toggle once. The event still
                    // goes on to the translator below.
                    if (!e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) window.ToggleFullScreen();
                    if (!e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F3) overlay = !overlay;
                    break;
                case SDL_CONTROLLERDEVICEADDED:
                    window.OpenController(e.cdevice.which);
                    break;
                default:
                    break;
            }
            translated.clear();
            translator.Translate(e, translated);
            for (const auto& t : translated) queue(t);
        }
        if (closed) {
            // Recorded like any quit, so a replay of this session stops where the player stopped.
            input.Apply(engine::InputEvent::QuitEvent());
            break;
        }

        const double now = Now();
        if (unpaced) {
            // Exactly one step is due on each pass, whatever the clock says.
            accumulator = step;
        } else {
            // After a pause of 3 seconds only 0.25 is added; the rest is dropped and the game
            // simply resumes.
            accumulator += std::min(now - last, kMaxCatchUpSeconds);
        }
        last = now;
        int ran = 0;
        // The tiny margin keeps rounding from putting off a tick that is due. When the display is
        // faster than the game, some passes run no tick at all and only draw again.
        while (accumulator + 1e-9 >= step && ran < kMaxFramesPerPresent) {
            // Input goes to the first tick of the pass. If no tick runs, it stays queued for the
            // next pass instead of getting lost.
            for (const auto& p : pending) input.Apply(p);
            pending.clear();
            // False means the game wants to stop; the loop then ends without drawing this pass.
            if (!stepFrame()) {
                scriptedQuit = true;
                break;
            }
            // Called after each tick, not once per present, so it also runs for catch-up ticks
            // that are never shown.
            shared->world.EndTick();
            accumulator -= step;
            ++ran;
            // Stops catching up as soon as the run is over, but the frame just made is still drawn
            // before the outer loop ends.
            if (engine.QuitRequested() || limitReached()) break;
        }
        // Drops the backlog after the maximum catch-up. With a step of 0.02 and 0.25 waiting, four
        // ticks use 0.08, and the 0.17 left is cut to 0.02.
        if (ran == kMaxFramesPerPresent) accumulator = std::min(accumulator, step);
        if (scriptedQuit) break;

        const bool vsync = shared->renderVSync > 0;
        window.SetVSync(unpaced ? 0 : shared->renderVSync);
        window.KeepAwake(device::KeepDisplayAwake());
        // The game keeps ticking while minimised, but nothing is drawn or swapped. As no swap
        // waits here, the short sleep keeps the loop from spinning.
        if (window.Minimised() && !unpaced) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // How far the clock has got towards the next tick: 0.005 left over from a step of 0.02
        // gives 0.25. Unpaced runs show the newest state as it is.
        const double alpha = unpaced ? 1.0 : std::clamp(accumulator / step, 0.0, 1.0);
        shared->world.Draw(static_cast<float>(alpha), shared->width, shared->height);
        OverlayStats stats;
        if (overlay) {
            stats.fps = fps;
            stats.frameMs = frameMs;
            stats.worstMs = worstShown;
            stats.gameFrame = engine.time().frameCount;
            // These counts are read after world.Draw above, so they belong to the frame about to
            // be shown.
            stats.cameras = shared->world.stats().cameras;
            stats.meshItems = shared->world.stats().meshItems;
            stats.drawCalls = shared->world.stats().drawCalls;
            if (profiler) {
                for (size_t i = 0; i < engine::kFramePhaseCount; ++i) {
                    const auto phase = static_cast<engine::FramePhase>(i);
                    const engine::PhaseFigures f = profiler->Phase(phase);
                    stats.parts.push_back({engine::FramePhaseName(phase), f.medianMs, f.p99Ms});
                }
                if (profiler->countsAllocations()) {
                    stats.allocationsLastFrame = static_cast<double>(profiler->lastAllocations());
                    stats.allocationsMedian = profiler->medianAllocationsPerFrame();
                }
            }
        }
        // Drawn after the world so that the UI lies on top. It comes from the last tick and is not
        // interpolated.
        painter.Draw(shared->ui, shared->width, shared->height, now - start, overlay ? &stats : nullptr);
        window.Swap();

        // Pacing beyond vertical sync: the game's target frame rate when sync is off, and a
        // fallback for drivers whose sync does not wait (a virtual display).
        const int target = device::TargetFrameRate();
        if (!unpaced) {
            double minInterval = 0;
            if (!vsync && target > 0) minInterval = 1.0 / target;
            // At 60 Hz this is 15 ms, less than the 16.7 ms of a real refresh, so a working sync
            // never waits here while one that doesn't block is still held near the display's rate.
            if (vsync) minInterval = 0.9 / window.RefreshRate();
            // Counted from the last present, so time already spent on ticks and drawing shortens
            // the sleep. A minimum of 0 means no sleep.
            const double wait = lastPresent + minInterval - Now();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
        const double presented = Now();
        frameMs = (presented - lastPresent) * 1000.0;
        if (FrameObserver()) FrameObserver()(presented - lastPresent);
        lastPresent = presented;
        worstThisSecond = std::max(worstThisSecond, frameMs);
        ++presentsThisSecond;
        // The overlay's figures change about once a second and cover the span just ended: 90
        // presents in 1.5 seconds show as 60 fps.
        if (presented - secondStart >= 1.0) {
            fps = presentsThisSecond / (presented - secondStart);
            worstShown = worstThisSecond;
            worstThisSecond = 0;
            presentsThisSecond = 0;
            secondStart = presented;
        }
    }

    WindowRunResult result = WindowRunResult::Finished;
    if (!options.screenshotFile.empty()) {
        // The picture is the last frame as the game left it.
        shared->world.Draw(1.0f, shared->width, shared->height);
        // Drawn again because the swap left the back buffer undefined. Passing 0.0 seconds puts
        // the caret in the visible part of its blink, and the overlay is left out of the picture.
        painter.Draw(shared->ui, shared->width, shared->height, 0.0, nullptr);
        PngImage image;
        std::string error;
        if (!ReadScreen(shared->width, shared->height, image)) {
            err << "citydrive: cannot read the window's picture for " << options.screenshotFile.string() << "\n";
            // A failed screenshot only changes the result; the teardown below still runs.
            result = WindowRunResult::Failed;
        } else if (!WritePng(options.screenshotFile, image, error)) {
            err << "citydrive: cannot write the screenshot: " << error << "\n";
            result = WindowRunResult::Failed;
        } else {
            engine::Log::Info("Screenshot of frame " + std::to_string(engine.time().frameCount) + " written to " +
                              options.screenshotFile.string());
        }
    }

    // The order matters: first the callback and the sink let go of the window and Shared, then the
    // painter and the world renderer free their OpenGL objects, and only then does the window take
    // the context away.
    resolutionRequests.reset();
    sink.Disconnect();
    shared->bodies = nullptr;
    painter.Shutdown();
    shared->world.Shutdown();
    window.Close();
    return result;
}

}  // namespace app::window
