#pragma once
// What draws a frame: the window front end implements this with OpenGL; headless runs use the
// null renderer, which only counts what it would have drawn.
#include <cstdint>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace engine {

class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual void Submit(const RenderFrame& frame) = 0;
    // False when nobody looks at the frames: the render phase then builds no draw list at all
    // (RenderSystem::BuildFrame still builds one when asked).
    virtual bool WantsFrames() const { return true; }
};

class NullRenderer final : public IRenderer {
public:
    // By default it counts what every frame would have drawn; a headless run that shows nothing
    // makes one that skips the draw list entirely.
    explicit NullRenderer(bool countsFrames = true) : countsFrames_(countsFrames) {}
    void Submit(const RenderFrame& frame) override;
    bool WantsFrames() const override { return countsFrames_; }

    int64_t framesSubmitted() const { return frames_; }
    int64_t itemsSubmitted() const { return items_; }  // over all frames, counted per camera
    // The last frame: how many cameras, items of each kind, lights, and which renderers were drawn.
    int lastCameraCount() const { return lastCameras_; }
    int lastMeshCount() const { return lastCounts_[0]; }
    int lastLineCount() const { return lastCounts_[1]; }
    int lastParticleSystemCount() const { return lastCounts_[2]; }
    int lastBillboardCount() const { return lastBillboards_; }
    int lastLightCount() const { return lastLights_; }
    const std::vector<int32_t>& lastDrawnRendererIds() const { return lastDrawn_; }

private:
    bool countsFrames_ = true;
    int64_t frames_ = 0;
    int64_t items_ = 0;
    int lastCameras_ = 0;
    int lastCounts_[3] = {0, 0, 0};
    int lastBillboards_ = 0;
    int lastLights_ = 0;
    std::vector<int32_t> lastDrawn_;
};

}  // namespace engine
