#pragma once
// Merges city geometry that does not move into a few large meshes, within each square cell of the
// ground plan: plain coloured surfaces of one shader, layer and shadow flags share a batch (each
// member's colour goes into its vertices), while textured or glowing materials keep a batch of
// their own (their tiling and glow stay the material's). The window draws a batch in one call
// instead of one per box, and culls whole cells by their bounds.
//
// A mesh renderer joins a batch when it is marked static, or when its pose, mesh and material have
// stayed the same for `settleFrames` frames. A member that moves, changes mesh or material, is
// switched off or destroyed leaves its batch (whose mesh is merged again without it) and is drawn
// on its own until it stands still again. The scene itself is never changed: batches are the
// render system's own, built only while a renderer wants frames.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Renderer;
class MeshRenderer;

class StaticBatches {
public:
    struct Batch {
        int32_t id = 0;  // negative, unique: the draw item's renderer id
        // Its shader (and, unless the colours are baked in, colour, texture and glow).
        std::shared_ptr<Material> material;
        bool coloursBaked = false;  // members' colours are in the vertices: draw with white
        int layer = 0;
        bool castShadows = true, receiveShadows = true;
        std::shared_ptr<Mesh> mesh;  // world space; empty while the batch has no member
        Bounds bounds;
        int memberCount() const { return static_cast<int>(members.size()); }

    private:
        friend class StaticBatches;
        struct Member {
            Ref<Renderer> renderer;
            const Mesh* mesh = nullptr;
            uint64_t meshVersion = 0;
            const Material* material = nullptr;
            uint64_t materialVersion = 0;  // its colour is baked in while this holds
            uint64_t poseVersion = 0;
        };
        std::vector<Member> members;
        bool dirty = false;
    };

    float cellSize = 128.0f;  // metres a side of a cell of the ground plan
    int settleFrames = 30;

    // Once per built frame, before culling: takes in renderers that settled, lets go of those that
    // changed, and merges the batches that changed again.
    void Update(const std::vector<Ref<Renderer>>& renderers, int64_t frame);
    // Drops every batch (members are drawn on their own again).
    void Clear();

    // Merged into a batch, so not drawn on its own.
    static bool IsBatched(const Renderer& r);
    const std::vector<Batch>& batches() const { return batches_; }
    int batchedRendererCount() const { return batchedCount_; }
    // How often a batch's mesh was merged (at first, and again after a member left).
    int64_t merges() const { return merges_; }

private:
    // Material (empty for plain coloured ones), shader, layer, shadow flags, cell.
    using Key = std::tuple<const Material*, std::string, int, bool, bool, int, int>;
    static bool Eligible(const Renderer& r, const MeshRenderer*& meshRenderer);
    static uint64_t PoseVersion(const Renderer& r);
    void Join(Renderer& r, const MeshRenderer& mr);
    void Merge(Batch& b);

    std::vector<Batch> batches_;
    std::map<Key, int> batchOf_;
    int32_t nextId_ = -1;
    int batchedCount_ = 0;
    int64_t merges_ = 0;
};

}  // namespace engine
