#pragma once
// Base of everything that draws: enabled flag, materials, shadow flags, world bounds, visibility.
// A renderer is visible when it is enabled on an active object, has something to draw, and its
// world bounds meet the view volume of at least one enabled camera that renders its layer.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"

namespace engine {

class RenderSystem;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
enum class LightProbeUsage { Off, BlendProbes };

class Renderer : public Component {
public:
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
    // Never moves: the window's renderer may merge it into a static batch at once instead of
    // waiting to see it stand still.
    bool isStatic = false;

    // The shared material (slot 0). After material() has been read this is the renderer's own copy.
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The renderer's own material: the first read copies the shared one (named "<name> (Instance)")
    // so changes never reach other renderers; without any material a default one is made.
    Material* material();

    // World-space box around what is drawn.
    virtual Bounds bounds() const = 0;
    // Whether there is anything to draw (a mesh, two line points, a live particle).
    virtual bool HasGeometry() const = 0;
    bool isVisible() const;
    Matrix4x4 localToWorldMatrix() const;

protected:
    void OnCreate() override;
    // World box of a local box under the object's transform.
    Bounds TransformBounds(const Bounds& local) const;

private:
    friend class StaticBatches;
    // Static batching's bookkeeping: the batch this renderer is merged into (-1: drawn on its own),
    // and since which frame its pose has stayed at `stillVersion_`.
    int staticBatch_ = -1;
    uint64_t stillVersion_ = 0;
    int64_t stillSince_ = -1;
    // The last answer of TransformBounds: recomputed only when the local box or a pose on the
    // transform's chain changed, so unmoved renderers cost a version check per frame.
    mutable Bounds cachedLocal_;
    mutable Bounds cachedWorld_;
    mutable uint64_t cachedVersion_ = 0;
    std::vector<std::shared_ptr<Material>> materials_;
    bool ownsMaterial_ = false;
};

}  // namespace engine
