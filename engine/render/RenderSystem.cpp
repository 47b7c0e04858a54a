/*
 * Keeps the lists of cameras, renderers, lights and particle systems and turns them into one
 * RenderFrame for the active renderer. Components add themselves through Register; destroyed ones
 * leave empty references that Prune removes. RunPhase steps the live particle systems after the
 * late updates and, in the Render phase, builds the frame and submits it. BuildFrame gathers
 * bounds and lights first, then culls per camera, adding an item the first time some camera sees
 * it.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Emission.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

// RunPhase uses renderer_ without a null check, so there has to be one from the start; SetRenderer
// keeps this up by replacing null with a NullRenderer.
RenderSystem::RenderSystem() : renderer_(std::make_unique<NullRenderer>()) {}

RenderSystem& RenderSystem::Get() {
    return Engine::Current().GetOrAddSystem<RenderSystem>();
}

// Unlike Get, this does not create the system, and it returns null when there is no engine.
RenderSystem* RenderSystem::GetIfExists() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetSystem<RenderSystem>() : nullptr;
}

void RenderSystem::SetRenderer(std::unique_ptr<IRenderer> renderer) {
    renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

void RenderSystem::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Warning("Screen size " + std::to_string(width) + "x" + std::to_string(height) + " ignored");
        return;
    }
    screenWidth_ = width;
    screenHeight_ = height;
}

void RenderSystem::SetStaticBatching(bool on) {
    // BuildFrame stops updating the batches while batching is off, so they are dropped here
    // instead of being held out of date.
    if (staticBatching_ && !on) staticBatches_.Clear();
    staticBatching_ = on;
}

// The Register overloads do not look for duplicates: a component registered twice is listed twice.
void RenderSystem::Register(Camera* c) {
    cameras_.emplace_back(c);
}
void RenderSystem::Register(Renderer* r) {
    renderers_.emplace_back(r);
}
void RenderSystem::Register(Light* l) {
    lights_.emplace_back(l);
}
void RenderSystem::Register(ParticleSystem* p) {
    particleSystems_.emplace_back(p);
}

void RenderSystem::NoteParticlesLive(ParticleSystem* p) {
    // The flag stands for membership in liveParticles_ and prevents double entries, which would
    // step a system twice a frame. RunPhase clears it when it drops the system.
    if (p->listedLive_) return;
    p->listedLive_ = true;
    liveParticles_.emplace_back(p);
}

void RenderSystem::Prune() {
    // References only go empty when something is destroyed; in a quiet frame there is nothing to do.
    if (Engine* e = Engine::CurrentOrNull()) {
        const size_t registered = cameras_.size() + renderers_.size() + lights_.size() + particleSystems_.size();
        // The size test catches additions since the last sweep, the destroy count catches
        // removals; both must be unchanged to skip the work. liveParticles_ is not swept here, as
        // RunPhase drops its empty entries itself.
        if (e->DestroyCount() == prunedAtDestroyCount_ && registered == prunedRegistered_) return;
        prunedAtDestroyCount_ = e->DestroyCount();
    }
    auto dead = [](const auto& ref) { return !ref; };
    std::erase_if(cameras_, dead);
    std::erase_if(renderers_, dead);
    std::erase_if(lights_, dead);
    std::erase_if(particleSystems_, dead);
    prunedRegistered_ = cameras_.size() + renderers_.size() + lights_.size() + particleSystems_.size();
}

// Sorts by ascending depth, so a higher depth draws later; cameras of equal depth keep their
// registration order.
void RenderSystem::CollectActiveCameras(std::vector<Camera*>& out) const {
    out.clear();
    for (auto& c : cameras_)
        if (c && c->isActiveAndEnabled()) out.push_back(c.get());
    // Insertion sort: stable, allocation-free, and there are only ever a few cameras.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

std::vector<Camera*> RenderSystem::ActiveCameras() const {
    std::vector<Camera*> out;
    CollectActiveCameras(out);
    return out;
}

// The first match in registration order wins, whatever its depth.
Camera* RenderSystem::MainCamera() const {
    for (auto& c : cameras_)
        if (c && c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c.get();
    return nullptr;
}

// Tests against the cameras as they are now, not against the last built frame.
bool RenderSystem::IsVisibleToAnyCamera(const Renderer& r) const {
    if (!r.isActiveAndEnabled() || !r.HasGeometry() || !r.gameObject()) return false;
    const Bounds b = r.bounds();
    const int layer = r.gameObject()->layer();
    for (auto& c : cameras_)
        if (c && c->isActiveAndEnabled() && c->IsVisible(b, layer, c->frustumPlanes())) return true;
    return false;
}

void RenderSystem::RunPhase(SystemPhase phase) {
    if (phase == SystemPhase::AfterLateUpdate) {
        Prune();
        const float dt = Time::deltaTime();
        // Only systems with something to do are visited: a city has a puff of dust on every prop.
        const size_t n = liveParticles_.size();  // systems made live during the walk start next frame
        size_t kept = 0;
        // Walks by index because Simulate can call NoteParticlesLive, and an append may reallocate
        // the vector and invalidate iterators.
        for (size_t i = 0; i < n; ++i) {
            ParticleSystem* p = liveParticles_[i].get();
            if (!p) continue;
            // A disabled system is not stepped, but it stays listed for as long as it has
            // something left to simulate.
            if (p->isActiveAndEnabled()) p->Simulate(dt);
            if (p->HasNothingToSimulate()) {
                // Must be cleared on removal, or a later Play or Emit could not list the system
                // again.
                p->listedLive_ = false;
                continue;
            }
            // Moves survivors down over dropped entries in order; the test avoids moving an entry
            // onto itself.
            if (kept != i) liveParticles_[kept] = std::move(liveParticles_[i]);
            ++kept;
        }
        // Erases just the gap between the survivors and n. With n 5, kept 3 and one system added
        // during the walk, entries 3 and 4 go and the new one moves from 5 to 3.
        liveParticles_.erase(liveParticles_.begin() + static_cast<std::ptrdiff_t>(kept),
                             liveParticles_.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (phase == SystemPhase::Render) {
        // A renderer that wants no frames spares the whole cost of building one.
        if (!renderer_->WantsFrames()) return;
        BuildFrame();
        renderer_->Submit(frame_);
    }
}

void RenderSystem::BuildFrame() {
    // Pruning has to come before the scratch arrays are sized, since they share their indices with
    // renderers_ for the rest of this method.
    Prune();
    frame_.Clear();
    frame_.frameCount = Time::frameCount();
    frame_.screenWidth = screenWidth_;
    frame_.screenHeight = screenHeight_;
    frame_.environment = environment_;
    frame_.quality = quality_;
    // Runs before the loop below, which asks IsBatched about each drawable renderer.
    if (staticBatching_) staticBatches_.Update(renderers_, frame_.frameCount);

    // World bounds once per renderer; an empty slot marks one that cannot be drawn.
    const size_t count = renderers_.size();
    // Holds each renderer's index in frame_.items, or -1 until a camera sees it.
    itemOf_.assign(count, -1);
    std::vector<Bounds>& bounds = boundsScratch_;
    std::vector<char>& drawable = drawableScratch_;
    // Old bounds may remain in slots that are not drawable, so read a slot only where drawable is
    // set.
    bounds.resize(count);
    drawable.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        Renderer* r = renderers_[i].get();
        if (!r || !r->isActiveAndEnabled() || !r->HasGeometry() || !r->gameObject()) continue;
        // Its batch draws it already; keeping it here would draw it twice.
        if (staticBatching_ && StaticBatches::IsBatched(*r)) continue;
        drawable[i] = 1;
        bounds[i] = r->bounds();
    }

    for (auto& ref : lights_) {
        Light* l = ref.get();
        if (!l || !l->isActiveAndEnabled()) continue;
        LightItem li;
        li.lightId = l->GetInstanceID();
        li.type = l->type;
        li.position = l->transform()->position();
        li.direction = l->transform()->forward();
        li.color = l->color;
        li.intensity = l->intensity;
        li.range = l->range;
        li.spotAngle = l->spotAngle;
        li.shadows = l->shadows;
        li.important = l->important;
        frame_.lights.push_back(li);
    }
    // Needs the finished light list and must precede the camera loop, because AddItem and
    // AddBatchItem pass the result to EmissionOf.
    frame_.dark = IsDarkScene(environment_, frame_.lights);

    const std::vector<StaticBatches::Batch>& batches = staticBatches_.batches();
    // With batching off the array is empty, which also turns off the batch loop below.
    itemOfBatch_.assign(staticBatching_ ? batches.size() : 0, -1);
    CollectActiveCameras(cameraScratch_);
    for (Camera* cam : cameraScratch_) {
        CameraView view;
        view.cameraId = cam->GetInstanceID();
        view.worldToCamera = cam->worldToCameraMatrix();
        view.projection = cam->projectionMatrix();
        view.position = cam->transform()->position();
        view.pixelRect = cam->pixelRect();
        view.clearFlags = cam->clearFlags;
        view.backgroundColor = cam->backgroundColor;
        view.depth = cam->depth;
        view.targetDisplay = cam->targetDisplay;
        // Each camera owns one unbroken run of visible. If the first sees items 0, 1, 2 and the
        // second 1 and 3, visible is 0, 1, 2, 1, 3 and the second view has firstVisible 3 and
        // visibleCount 2.
        view.firstVisible = static_cast<int>(frame_.visible.size());
        // Computed once per camera and reused for all its renderers and batches.
        const FrustumPlanes planes = CalculateFrustumPlanes(view.projection * view.worldToCamera);
        for (size_t i = 0; i < count; ++i) {
            if (!drawable[i]) continue;
            Renderer& r = *renderers_[i];
            if (!cam->IsVisible(bounds[i], r.gameObject()->layer(), planes)) continue;
            // A renderer seen by several cameras is added once; later cameras reuse its index.
            if (itemOf_[i] < 0) itemOf_[i] = AddItem(r, bounds[i]);
            frame_.visible.push_back(itemOf_[i]);
        }
        for (size_t b = 0; b < itemOfBatch_.size(); ++b) {
            const StaticBatches::Batch& batch = batches[b];
            if (!batch.mesh || !cam->IsVisible(batch.bounds, batch.layer, planes)) continue;
            if (itemOfBatch_[b] < 0) itemOfBatch_[b] = AddBatchItem(batch);
            frame_.visible.push_back(itemOfBatch_[b]);
        }
        view.visibleCount = static_cast<int>(frame_.visible.size()) - view.firstVisible;
        frame_.cameras.push_back(view);
    }
}

int RenderSystem::AddBatchItem(const StaticBatches::Batch& b) {
    DrawItem item;
    item.rendererId = b.id;
    item.layer = b.layer;
    // The identity matrix means the merged mesh's vertices are taken as world positions.
    item.localToWorld = Matrix4x4::Identity();
    item.worldBounds = b.bounds;
    item.mesh = b.mesh.get();
    const Material* mat = b.material.get();
    item.material = mat;
    // With baked colours the item keeps its default white and no main texture, and its emission is
    // set to zero below, so the material's values are not applied on top.
    if (mat && !b.coloursBaked) {
        item.color = mat->color();
        item.mainTexture = mat->mainTexture().get();
        item.mainTextureScale = mat->mainTextureScale();
        item.mainTextureOffset = mat->mainTextureOffset();
    }
    item.emission = b.coloursBaked ? Color(0, 0, 0, 0) : EmissionOf(mat, frame_.dark);
    item.castShadows = b.castShadows;
    item.receiveShadows = b.receiveShadows;
    frame_.items.push_back(item);
    ++frame_.staticBatchItems;
    return static_cast<int>(frame_.items.size()) - 1;
}

int RenderSystem::AddItem(Renderer& r, const Bounds& worldBounds) {
    DrawItem item;
    item.rendererId = r.GetInstanceID();
    item.layer = r.gameObject()->layer();
    item.localToWorld = r.localToWorldMatrix();
    item.worldBounds = worldBounds;
    // The shared slot, never material(): drawing must not give a renderer its own copy.
    const Material* mat = r.sharedMaterial().get();
    item.material = mat;
    if (mat) {
        item.color = mat->color();
        item.mainTexture = mat->mainTexture().get();
        item.mainTextureScale = mat->mainTextureScale();
        item.mainTextureOffset = mat->mainTextureOffset();
    }
    item.emission = EmissionOf(mat, frame_.dark);
    item.castShadows = r.shadowCastingMode != ShadowCastingMode::Off;
    item.receiveShadows = r.receiveShadows;
    // A renderer of none of these types keeps the default Mesh kind with a null mesh.
    if (auto* mr = dynamic_cast<MeshRenderer*>(&r)) {
        item.kind = DrawKind::Mesh;
        item.mesh = mr->drawnMesh();
    } else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(&r)) {
        item.kind = DrawKind::Mesh;
        item.mesh = sr->sharedMesh.get();
    } else if (auto* lr = dynamic_cast<LineRenderer*>(&r)) {
        item.kind = DrawKind::Line;
        item.loop = lr->loop;
        item.first = static_cast<int>(frame_.linePoints.size());
        const int n = lr->positionCount();
        for (int i = 0; i < n; ++i) {
            // Runs evenly from 0 to 1 by point number, not by length: five points give 0, 0.25,
            // 0.5, 0.75 and 1. A single point takes 0, avoiding a division by zero.
            const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            frame_.linePoints.push_back(
                {lr->WorldPosition(i), lr->WidthAt(t), Color::Lerp(lr->startColor, lr->endColor, t)});
        }
        item.count = n;
    } else if (auto* ps = dynamic_cast<ParticleSystem*>(&r)) {
        item.kind = DrawKind::Particles;
        // The start is noted before appending, as all particle systems share one billboard list;
        // first and count mark this system's part.
        item.first = static_cast<int>(frame_.billboards.size());
        for (const Particle& p : ps->particles()) frame_.billboards.push_back({ps->WorldPosition(p), p.size, p.color});
        item.count = ps->particleCount();
    }
    frame_.items.push_back(item);
    return static_cast<int>(frame_.items.size()) - 1;
}

}  // namespace engine
