#pragma once
// Tyre marks: one mesh in world coordinates shared by every wheel that feeds it. Each contact
// adds one quad section that joins the previous section of the same wheel's strip; the sections
// live in a fixed ring, so once it is full the oldest mark is overwritten by the newest. All
// storage is allocated once and the mesh is uploaded at most once per frame, only when it changed.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace Kestro {

struct SkidMarkSection {
    engine::Vector3 Pos;
    engine::Vector3 Normal;
    engine::Vector4 Tangent;
    engine::Vector3 Posl, Posr;  // left and right edge points
    engine::Color32 Colour;
    int LastIndex = -1;  // previous section of the same strip, or -1 when this one starts a strip
};

class SkidmarkController final : public engine::Component {
public:
    static constexpr int MaxSkidMarks = 2048;
    static constexpr float contact_Offset = 0.02f;  // lifted off the ground against z-fighting
    static constexpr float MinDistance = 0.25f;
    static constexpr float MinDistanceSquare = 0.0625f;
    static constexpr float MaxOpacity = 1.0f;
    // Contacts further apart than this (squared) belong to different strips: a wheel that left
    // the ground or was moved must not draw a bridge across the gap.
    static constexpr float MaxStripGapSquare = 0.625f;

    std::shared_ptr<engine::Material> SkidmarkMaterial;  // vertex colour alpha carries the opacity
    float SkidmarkWidth = 0.5f;

    // Adds a section for a wheel contact and returns the index to pass as `lastIndex` next time,
    // or -1 when nothing was added (no opacity). A contact too close to the previous one adds
    // nothing and hands `lastIndex` back, so the strip goes on from where it was.
    int AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, float opacity, int lastIndex);
    int AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, engine::Color32 colour, int lastIndex);

    // Read-outs for the renderer, tools and tests.
    int markIndex() const { return markIndex_; }
    const SkidMarkSection& section(int index) const { return skidmarks_[static_cast<size_t>(index)]; }
    const engine::Mesh* marksMesh() const { return marksMesh_.get(); }
    bool meshUpdated() const { return meshUpdated_; }

    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;

private:
    void EnsureStorage();
    void UpdateSkidmarksMesh(int index);

    int markIndex_ = 0;
    std::vector<SkidMarkSection> skidmarks_;
    std::shared_ptr<engine::Mesh> marksMesh_;
    engine::MeshFilter* mf_ = nullptr;
    engine::MeshRenderer* mr_ = nullptr;
    std::vector<engine::Vector3> vertices_, normals_;
    std::vector<engine::Vector4> tangents_;
    std::vector<engine::Color32> colors_;
    std::vector<engine::Vector2> uvs_;
    std::vector<int> triangles_;
    bool meshUpdated_ = false;
    bool haveSetBounds_ = false;
    engine::Color32 black_{0, 0, 0, 255};
};

}  // namespace Kestro
