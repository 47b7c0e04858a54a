#pragma once
// Smooth drawing of rigid bodies that ask for interpolation. The simulation moves them in fixed
// physics steps (0.02 s) while frames come at the frame step, so their transforms advance in
// uneven jumps; this keeps the poses of the last two physics steps of each such body and works out
// where to draw it for the moment a frame shows (the time left in the step accumulator).
//
// It only reads the simulation: transforms are never written, so what the game computes is
// exactly what a headless run computes, and drawing just applies a correction to the matrices of
// the body's renderers (and of cameras mounted on it).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/window/Interpolation.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
class Transform;
class Scene;
}  // namespace engine

namespace app::window {

class BodyInterpolation final : public engine::EngineSystem {
public:
    // FixedDispatch: records the pose every tracked body reached in that step.
    void RunPhase(engine::SystemPhase phase) override;
    void OnSceneUnloading(engine::Scene& scene) override;

    // Before a frame is drawn: finds the interpolating bodies (again when objects came or went)
    // and works out each one's drawn pose for this moment.
    void PrepareForDraw();
    // The matrix that moves a renderer or camera from where the simulation put it to where it is
    // drawn (drawn pose x inverse simulated pose). False when it needs none.
    bool CorrectionFor(int32_t componentId, engine::Matrix4x4& out) const;
    int trackedBodyCount() const { return static_cast<int>(bodies_.size()); }

private:
    struct Body {
        engine::Ref<engine::Rigidbody> body;
        int32_t bodyId = 0;
        Pose previous, current;
        int samples = 0;  // physics steps seen, capped at 2
        bool corrected = false;
        engine::Matrix4x4 correction;
    };
    void Scan();

    std::vector<Body> bodies_;
    std::vector<Body> scratch_;
    std::unordered_map<int32_t, int> byComponent_;
    int lastObjectCount_ = -1;
    int64_t lastScanFrame_ = -1000;
    bool sceneChanged_ = true;
};

}  // namespace app::window
