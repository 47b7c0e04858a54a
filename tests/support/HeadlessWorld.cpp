/*
 * Drives one engine by explicit ticks of equal length, with log capture and seeding done before
 * the engine exists.
 */
#include "tests/support/HeadlessWorld.h"

#include <cmath>

namespace testing_support {

HeadlessWorld::HeadlessWorld(float frameStep, uint64_t seed) : frameStep_(frameStep) {
    log_ = std::make_unique<engine::LogCapture>();
    engine::Log::SetEnabled(true);
    engine::Random::InitState(seed);
    engine_ = std::make_unique<engine::Engine>();
}

HeadlessWorld::~HeadlessWorld() {
    // The engine goes first, so the capture outlives its teardown.
    engine_.reset();
    log_.reset();
}

void HeadlessWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) engine_->Tick(frameStep_);
}

void HeadlessWorld::StepSeconds(float seconds) {
    // The slack absorbs float error: a quotient just above 30 gives 30 frames, not 31, while 30.6
    // still gives 31.
    int frames = static_cast<int>(std::ceil(seconds / frameStep_ - 1e-4f));
    Step(frames);
}

engine::SceneObject* HeadlessWorld::Make(const std::string& name, engine::Transform* parent) {
    return engine::SceneObject::Create(name, parent);
}

void HeadlessWorld::StartScene(int buildIndex, engine::SceneBuilder build, std::string name) {
    engine_->RegisterScene({buildIndex, std::move(name), std::move(build)});
    engine_->StartWithScene(buildIndex);
}

}  // namespace testing_support
