#include "app/window/BodyInterpolation.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace app::window {
namespace {
// Rescanning walks every object; when traffic keeps spawning, once in this many frames is enough
// (a new car is drawn uninterpolated for at most that long).
constexpr int64_t kMinFramesBetweenScans = 15;

Pose PoseOf(const engine::Transform& t) {
    return {t.position(), t.rotation(), engine::Vector3::one};
}

bool SamePose(const Pose& a, const Pose& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.rotation.ExactlyEquals(b.rotation);
}
}  // namespace

void BodyInterpolation::RunPhase(engine::SystemPhase phase) {
    if (phase != engine::SystemPhase::FixedDispatch) return;
    for (Body& b : bodies_) {
        engine::Rigidbody* body = b.body.get();
        if (!body || !body->transform()) continue;
        b.previous = b.samples > 0 ? b.current : PoseOf(*body->transform());
        b.current = PoseOf(*body->transform());
        b.samples = std::min(b.samples + 1, 2);
    }
}

void BodyInterpolation::OnSceneUnloading(engine::Scene& /*scene*/) {
    sceneChanged_ = true;
}

void BodyInterpolation::Scan() {
    engine::Engine& engine = engine::Engine::Current();
    scratch_.clear();
    byComponent_.clear();
    engine.ForEachObject(
        [&](engine::SceneObject& o) {
            if (o.destroyPending()) return true;
            auto* body = o.GetComponent<engine::Rigidbody>();
            if (!body || !body->isActiveAndEnabled() || body->interpolation() == engine::RigidbodyInterpolation::None)
                return true;
            const int index = static_cast<int>(scratch_.size());
            Body entry;
            entry.body = body;
            entry.bodyId = body->GetInstanceID();
            // A body seen before keeps its history, so a rescan never makes it jump.
            for (const Body& old : bodies_)
                if (old.bodyId == entry.bodyId) {
                    entry = old;
                    break;
                }
            scratch_.push_back(entry);
            // Walked parents first: a body nested in another one claims its own subtree.
            for (auto* r : o.GetComponentsInChildren<engine::Renderer>(true)) byComponent_[r->GetInstanceID()] = index;
            for (auto* c : o.GetComponentsInChildren<engine::Camera>(true)) byComponent_[c->GetInstanceID()] = index;
            return true;
        },
        false);
    bodies_.swap(scratch_);
    lastObjectCount_ = engine.ObjectCount();
    lastScanFrame_ = engine.time().frameCount;
    sceneChanged_ = false;
}

void BodyInterpolation::PrepareForDraw() {
    engine::Engine& engine = engine::Engine::Current();
    const int64_t frame = engine.time().frameCount;
    if (sceneChanged_ || (engine.ObjectCount() != lastObjectCount_ && frame - lastScanFrame_ >= kMinFramesBetweenScans))
        Scan();
    const auto& time = engine.time();
    const float alpha = time.fixedDeltaTime > 0
                            ? std::clamp(static_cast<float>(time.accumulator / time.fixedDeltaTime), 0.0f, 1.0f)
                            : 1.0f;
    for (Body& b : bodies_) {
        b.corrected = false;
        engine::Rigidbody* body = b.body.get();
        if (!body || !body->transform() || b.samples < 2) continue;
        const Pose actual = PoseOf(*body->transform());
        if (!SamePose(actual, b.current)) {
            // Moved since its last step by something other than the simulation (a teleport, a
            // script placing it): drawn where it is, and its history starts again from there.
            b.previous = b.current = actual;
            continue;
        }
        const float t = body->interpolation() == engine::RigidbodyInterpolation::Extrapolate ? 1.0f + alpha : alpha;
        // Interpolation draws the body a fraction of a step behind; at the end of the step there
        // is nothing to correct.
        if (t == 1.0f) continue;
        if (engine::Vector3::Distance(b.previous.position, b.current.position) > kCutDistance) continue;
        const Pose drawn = InterpolatePose(b.previous, b.current, t);
        b.correction = Compose(drawn) * Compose(actual).Inverse();
        b.corrected = true;
    }
}

bool BodyInterpolation::CorrectionFor(int32_t componentId, engine::Matrix4x4& out) const {
    auto it = byComponent_.find(componentId);
    if (it == byComponent_.end()) return false;
    const Body& b = bodies_[static_cast<size_t>(it->second)];
    if (!b.corrected) return false;
    out = b.correction;
    return true;
}

}  // namespace app::window
