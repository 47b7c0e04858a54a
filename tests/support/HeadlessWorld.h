#pragma once
// The headless world fixture: a fresh engine per test, objects built in code, frames stepped at a
// fixed real-time step, and the log captured for exact-line assertions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace testing_support {

class HeadlessWorld {
public:
    explicit HeadlessWorld(float frameStep = 1.0f / 60.0f, uint64_t seed = 1234);
    ~HeadlessWorld();

    engine::Engine& engine() { return *engine_; }
    engine::LogCapture& log() { return *log_; }

    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of real time have passed.
    void StepSeconds(float seconds);
    engine::SceneObject* Make(const std::string& name, engine::Transform* parent = nullptr);
    // Registers a scene builder under a build index and loads it at once.
    void StartScene(int buildIndex, engine::SceneBuilder build, std::string name = "Test");
    float frameStep() const { return frameStep_; }

private:
    float frameStep_;
    std::unique_ptr<engine::LogCapture> log_;
    std::unique_ptr<engine::Engine> engine_;
};

// gtest fixture form.
class WorldTest : public ::testing::Test {
protected:
    HeadlessWorld world;
    engine::Engine& engine() { return world.engine(); }
    engine::LogCapture& log() { return world.log(); }
    void Step(int frames = 1) { world.Step(frames); }
    void StepSeconds(float s) { world.StepSeconds(s); }
    engine::SceneObject* Make(const std::string& name, engine::Transform* parent = nullptr) {
        return world.Make(name, parent);
    }
};

}  // namespace testing_support
