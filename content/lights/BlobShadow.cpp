/*
 * Gives each BlobShadow component one child disc, created the first time OnLateUpdate needs it and
 * from then on only switched on and off as the quality settings change. The mesh and the material
 * are function statics shared by all discs, so a change to either shows on every one. Size is per
 * disc: radius goes into the child's scale when MakeDisc runs, so a later change to radius leaves
 * an existing disc as it is.
 */
#include "content/lights/BlobShadow.h"

#include <cmath>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"

namespace content::lights {

namespace {
constexpr int kRimPoints = 20;
}

std::shared_ptr<engine::Mesh> BlobShadowMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = [] {
        auto m = std::make_shared<engine::Mesh>();
        m->name = "BlobShadow";
        std::vector<engine::Vector3> v{{0, 0, 0}};
        std::vector<engine::Color32> c{engine::Color32(255, 255, 255, 255)};
        for (int i = 0; i < kRimPoints; ++i) {
            // A step is 18 degrees: i = 5 gives PI / 2 and the point (0, 0, 1). The rim has radius
            // 1, so the child's x and z scale is the radius.
            const float a = static_cast<float>(i) / kRimPoints * 2.0f * engine::Mathf::PI;
            v.push_back({std::cos(a), 0, std::sin(a)});
            c.push_back(engine::Color32(255, 255, 255, 0));
        }
        // The modulo closes the fan: for i = 19 the triangle is {0, 1, 20}, back to the first rim
        // point.
        std::vector<int> t;
        // Facing up: in our left-handed frame the winding runs clockwise seen from above.
        for (int i = 0; i < kRimPoints; ++i) t.insert(t.end(), {0, 1 + (i + 1) % kRimPoints, 1 + i});
        m->SetVertices(v);
        m->SetNormals(std::vector<engine::Vector3>(v.size(), engine::Vector3::up));
        m->SetColors32(c);
        m->SetTriangles(t);
        return m;
    }();
    return mesh;
}

bool BlobShadow::SunShadowsOff() {
    return engine::QualitySettings::shadows() == engine::ShadowQuality::Disable ||
           engine::QualitySettings::GetQualityLevel() <= 0;
}

void BlobShadow::MakeDisc() {
    engine::SceneObject* o = engine::SceneObject::Create("BlobShadow", transform());
    // Lifted 0.03 above the parent's origin, as a disc level with the ground would flicker against
    // it.
    o->transform()->SetLocalPosition({0, 0.03f, 0});
    o->transform()->SetLocalScale({radius, 1, radius});
    o->AddComponent<engine::MeshFilter>()->sharedMesh = BlobShadowMesh();
    static const std::shared_ptr<engine::Material> material = [] {
        auto m = std::make_shared<engine::Material>("Unlit/Transparent", "BlobShadow");
        m->SetColor(engine::Color(0, 0, 0, 0.5f));
        return m;
    }();
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(material);
    r->shadowCastingMode = engine::ShadowCastingMode::Off;
    r->receiveShadows = false;
    disc = o;
}

void BlobShadow::OnLateUpdate() {
    const bool show = SunShadowsOff();
    if (!disc && !show) return;
    if (!disc) MakeDisc();
    if (disc->activeSelf() != show) disc->SetActive(show);
}

}  // namespace content::lights
