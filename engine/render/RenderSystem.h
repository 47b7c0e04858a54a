#pragma once
// The render system: knows every camera, renderer and light, simulates particles after the late
// updates, and in the render phase builds the frame's draw list and hands it to the renderer.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/IRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/StaticBatches.h"

namespace engine {

class Camera;
class Renderer;
class Light;
class ParticleSystem;

class RenderSystem final : public EngineSystem {
public:
    RenderSystem();              // starts with the null renderer and a 1280 x 720 screen
    static RenderSystem& Get();  // of the current engine, made on first use
    static RenderSystem* GetIfExists();

    void RunPhase(SystemPhase phase) override;

    void SetRenderer(std::unique_ptr<IRenderer> renderer);
    IRenderer& renderer() { return *renderer_; }
    // The draw list of the last rendered frame.
    const RenderFrame& frame() const { return frame_; }
    // Builds the draw list now (the render phase does this every frame).
    void BuildFrame();

    // The screen (window) size cameras map onto; the device layer keeps it current.
    void SetScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // Merging what stands still into static batches (off by default: the draw list then has one
    // item per renderer). The window front end switches it on; turning it off drops the batches.
    void SetStaticBatching(bool on);
    bool staticBatching() const { return staticBatching_; }
    StaticBatches& staticBatches() { return staticBatches_; }

    RenderSettings& environment() { return environment_; }
    QualitySettings::State& quality() { return quality_; }

    // Enabled cameras on active objects, in draw order (depth, then creation).
    std::vector<Camera*> ActiveCameras() const;
    Camera* MainCamera() const;
    bool IsVisibleToAnyCamera(const Renderer& renderer) const;

    // Called by the components.
    void Register(Camera* c);
    void Register(Renderer* r);
    void Register(Light* l);
    void Register(ParticleSystem* p);
    // A particle system started playing or emitting: it is stepped every frame until it has
    // stopped with no particles left (or is paused), as only then a step would change nothing.
    void NoteParticlesLive(ParticleSystem* p);

private:
    void Prune();
    void CollectActiveCameras(std::vector<Camera*>& out) const;
    int AddItem(Renderer& r, const Bounds& worldBounds);
    int AddBatchItem(const StaticBatches::Batch& b);

    std::unique_ptr<IRenderer> renderer_;
    RenderFrame frame_;
    int screenWidth_ = 1280, screenHeight_ = 720;
    RenderSettings environment_;
    QualitySettings::State quality_;
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<Renderer>> renderers_;
    std::vector<Ref<Light>> lights_;
    std::vector<Ref<ParticleSystem>> particleSystems_;
    std::vector<Ref<ParticleSystem>> liveParticles_;
    // Scratch of BuildFrame, per registered renderer; kept to avoid allocating every frame.
    std::vector<int> itemOf_;
    std::vector<Bounds> boundsScratch_;
    std::vector<char> drawableScratch_;
    std::vector<Camera*> cameraScratch_;
    std::vector<int> itemOfBatch_;
    bool staticBatching_ = false;
    StaticBatches staticBatches_;
    uint64_t prunedAtDestroyCount_ = ~uint64_t{0};
    size_t prunedRegistered_ = 0;
};

}  // namespace engine
