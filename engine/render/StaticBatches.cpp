/*
 * Groups still mesh renderers by surface and ground cell and keeps one merged world-space mesh per
 * group. Each Update first removes members whose recorded state no longer holds, then joins
 * renderers that have settled, and last rebuilds the batches marked dirty. The link runs both
 * ways: a batch lists its members, and each member's staticBatch_ holds the batch's index in
 * batches_. Both sides and batchedCount_ must change together.
 */
#include "engine/render/StaticBatches.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

Color32 Tint(Color32 v, Color c) {
    auto channel = [](uint8_t a, float b) {
        const float x = static_cast<float>(a) * std::clamp(b, 0.0f, 1.0f);
        return static_cast<uint8_t>(std::lround(x));
    };
    return Color32(channel(v.r, c.r), channel(v.g, c.g), channel(v.b, c.b), channel(v.a, c.a));
}

}  // namespace

bool StaticBatches::IsBatched(const Renderer& r) {
    return r.staticBatch_ >= 0;
}

uint64_t StaticBatches::PoseVersion(const Renderer& r) {
    const Transform* t = r.transform();
    return t ? t->version() : 0;
}

// Sets `out` even when the answer is false, to null if the renderer is of another kind. A missing
// material is accepted; Join supplies a default one.
bool StaticBatches::Eligible(const Renderer& r, const MeshRenderer*& out) {
    out = dynamic_cast<const MeshRenderer*>(&r);
    if (!out || !r.isActiveAndEnabled() || !r.gameObject()) return false;
    const Mesh* mesh = out->drawnMesh();
    // Meshes rewritten every frame and see-through surfaces (drawn back to front one by one) stay
    // apart; so do meshes without normals, which the window shades from their own faces.
    if (!mesh || !mesh->IsDrawable() || mesh->isDynamic() || mesh->normals().size() != mesh->vertices().size())
        return false;
    const Material* m = r.sharedMaterial().get();
    if (m && m->color().a < 0.999f) return false;
    return true;
}

// Members must be released before the batches go, or they would keep an index into an emptied list
// and never be taken in again. nextId_ and merges_ carry on, so ids are not reused.
void StaticBatches::Clear() {
    for (Batch& b : batches_)
        for (auto& m : b.members)
            if (Renderer* r = m.renderer.get()) r->staticBatch_ = -1;
    batches_.clear();
    batchOf_.clear();
    batchedCount_ = 0;
}

void StaticBatches::Update(const std::vector<Ref<Renderer>>& renderers, int64_t frame) {
    // Members that changed leave; the renderer starts counting still frames anew.
    for (Batch& b : batches_) {
        for (size_t i = 0; i < b.members.size();) {
            Batch::Member& m = b.members[i];
            Renderer* r = m.renderer.get();
            bool keep = r && r->isActiveAndEnabled() && r->sharedMaterial().get() == m.material &&
                        PoseVersion(*r) == m.poseVersion;
            // The material's version matters only where its colour is baked into the vertices;
            // other batches hold the material itself, so edits to it need no new merge.
            if (keep && b.coloursBaked && m.material) keep = m.material->version() == m.materialVersion;
            if (keep) {
                // The unchecked cast holds because members enter only through Join, after Eligible
                // has proved the type by dynamic_cast.
                const auto* mr = static_cast<const MeshRenderer*>(r);
                const Mesh* mesh = mr->drawnMesh();
                // Pointers are compared first, so the recorded mesh, which may be gone by now, is
                // never dereferenced.
                keep = mesh == m.mesh && mesh->version() == m.meshVersion;
            }
            if (keep) {
                ++i;
                continue;
            }
            // Setting stillSince_ to a real frame also ends the first-seen state, which is what
            // denies a static renderer its immediate return.
            if (r) {
                r->staticBatch_ = -1;
                r->stillVersion_ = PoseVersion(*r);
                r->stillSince_ = frame;
            }
            // The last member fills the gap and `i` stays put, so the moved one is checked next.
            // Member order changes, which is harmless as the dirty batch is merged anew.
            m = std::move(b.members.back());
            b.members.pop_back();
            b.dirty = true;
            --batchedCount_;
        }
    }
    // A scene change leaves only empty batches behind: start afresh rather than keep them.
    if (batchedCount_ == 0 && !batches_.empty()) {
        // Dropping the list is possible only at a count of zero: no renderer then holds an index
        // into it. Single empty batches are otherwise kept, since erasing one would shift the
        // indices of those behind it.
        batches_.clear();
        batchOf_.clear();
    }
    for (const Ref<Renderer>& ref : renderers) {
        Renderer* r = ref.get();
        if (!r || r->staticBatch_ >= 0) continue;
        const MeshRenderer* mr = nullptr;
        if (!Eligible(*r, mr)) continue;
        // One marked static joins when first seen; one that left a batch has to settle again
        // like any other, so a moved "static" prop is not merged anew every frame.
        const uint64_t pose = PoseVersion(*r);
        const bool firstSeen = r->stillSince_ < 0;
        if (pose != r->stillVersion_ || firstSeen) {
            r->stillVersion_ = pose;
            r->stillSince_ = frame;
            if (!(firstSeen && r->isStatic)) continue;
        } else if (frame - r->stillSince_ < settleFrames) {
            continue;
        }
        Join(*r, *mr);
    }
    // Merging last means a batch is rebuilt at most once per Update, however many members came or
    // went.
    for (Batch& b : batches_)
        if (b.dirty) Merge(b);
}

void StaticBatches::Join(Renderer& r, const MeshRenderer& mr) {
    const Bounds bounds = mr.bounds();
    // Rounding down keeps cells equal in size across zero: at cellSize 128, x = -5 falls in cell
    // -1, while plain truncation would put it in cell 0 along with x = 5.
    const int cx = static_cast<int>(std::floor(bounds.center.x / cellSize));
    const int cz = static_cast<int>(std::floor(bounds.center.z / cellSize));
    const bool cast = r.shadowCastingMode != ShadowCastingMode::Off;
    const std::shared_ptr<Material>& material = r.sharedMaterial();
    // Plain colour is all a material gives most city boxes: those share a batch across materials.
    const bool plain = !material || (!material->mainTexture() && !material->HasProperty("_EmissionColor"));
    const std::string shader = material ? material->shader : std::string("Standard");
    // A null material in the key is what lets differently coloured plain surfaces meet in one
    // batch; the shader is keyed separately so that they still agree on it.
    const Key key{plain ? nullptr : material.get(), shader, r.gameObject()->layer(), cast, r.receiveShadows, cx, cz};
    auto it = batchOf_.find(key);
    int index;
    if (it == batchOf_.end()) {
        index = static_cast<int>(batches_.size());
        Batch b;
        b.id = nextId_--;
        b.material = material ? material : std::make_shared<Material>("Standard", "Default-Material");
        b.coloursBaked = plain;
        b.layer = r.gameObject()->layer();
        b.castShadows = cast;
        b.receiveShadows = r.receiveShadows;
        batches_.push_back(std::move(b));
        batchOf_.emplace(key, index);
    } else {
        index = it->second;
    }
    // Taken only after the push_back above, which may reallocate batches_ and invalidate earlier
    // references.
    Batch& b = batches_[static_cast<size_t>(index)];
    const Mesh* mesh = mr.drawnMesh();
    b.members.push_back(
        {Ref<Renderer>(&r), mesh, mesh->version(), material.get(), material ? material->version() : 0, PoseVersion(r)});
    b.dirty = true;
    r.staticBatch_ = index;
    ++batchedCount_;
}

void StaticBatches::Merge(Batch& b) {
    b.dirty = false;
    if (b.members.empty()) {
        b.mesh.reset();
        b.bounds = Bounds();
        return;
    }
    std::vector<CombineInstance> parts;
    parts.reserve(b.members.size());
    // The renderer is used unchecked because Update has just removed members whose renderer is
    // gone. The order of parts must match the member order used for tinting below.
    for (const auto& m : b.members) parts.push_back({m.mesh, m.renderer->localToWorldMatrix()});
    if (!b.mesh) {
        b.mesh = std::make_shared<Mesh>();
        b.mesh->name = "Static batch";
    }
    b.mesh->CombineMeshes(parts);
    if (b.coloursBaked) {
        // Members follow one another in the merged vertices: tint each one's range by its colour.
        std::vector<Color32> colours = b.mesh->colors32();
        // Missing vertex colours become white, so tinting them yields the member's colour itself.
        colours.resize(static_cast<size_t>(b.mesh->vertexCount()), Color32(255, 255, 255, 255));
        size_t at = 0;
        for (const auto& m : b.members) {
            const Color c = m.material ? m.material->color() : Color::white;
            const size_t n = static_cast<size_t>(m.mesh->vertexCount());
            // Members of 24 and 8 vertices take ranges 0..23 and 24..31; `at` moves on by each
            // mesh's full count.
            for (size_t v = at; v < at + n && v < colours.size(); ++v) colours[v] = Tint(colours[v], c);
            at += n;
        }
        b.mesh->SetColors32(std::move(colours));
    }
    b.bounds = b.mesh->bounds();
    ++merges_;
}

}  // namespace engine
