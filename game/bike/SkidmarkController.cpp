/*
 * Builds tyre marks as strips of quads in one preallocated mesh. AddSkidMark checks the contact
 * against the section named by the caller's index, fills the next ring slot and has
 * UpdateSkidmarksMesh write that slot's quad into the CPU arrays. OnLateUpdate then sends all the
 * arrays to the mesh together. The caller holds the strip's state: it must pass back the index it
 * was last given, and passing -1 starts a new strip.
 */
#include "game/bike/SkidmarkController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Bounds.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace Kestro {
using engine::Color32;
using engine::Vector3;
using engine::Vector4;

void SkidmarkController::OnCreate() {
    // The mesh holds world coordinates, so its object must sit at the origin unturned.
    engine::Transform* t = transform();
    if (t->position().SqrMagnitude() >= 1e-10f) t->SetPositionAndRotation(Vector3::zero, engine::Quaternion::identity);
}

void SkidmarkController::OnStart() {
    EnsureStorage();
}

void SkidmarkController::EnsureStorage() {
    // The mesh doubles as the sign that storage exists, so later calls return here.
    if (marksMesh_) return;
    constexpr size_t kSections = MaxSkidMarks;
    skidmarks_.assign(kSections, SkidMarkSection{});
    mf_ = gameObject()->GetOrAddComponent<engine::MeshFilter>();
    mr_ = gameObject()->GetOrAddComponent<engine::MeshRenderer>();
    marksMesh_ = std::make_shared<engine::Mesh>();
    marksMesh_->name = "Skidmarks";
    marksMesh_->MarkDynamic();
    mf_->SetMesh(marksMesh_);
    // Each slot owns 4 vertices and 6 indices, which makes 8192 vertices and 12288 indices for
    // 2048 slots. The zeroed indices form triangles without area, so unused slots draw nothing.
    vertices_.assign(kSections * 4, Vector3::zero);
    normals_.assign(kSections * 4, Vector3::zero);
    tangents_.assign(kSections * 4, Vector4::zero);
    colors_.assign(kSections * 4, Color32{0, 0, 0, 0});
    uvs_.assign(kSections * 4, engine::Vector2::zero);
    triangles_.assign(kSections * 6, 0);
    mr_->shadowCastingMode = engine::ShadowCastingMode::Off;
    mr_->receiveShadows = false;
    mr_->lightProbeUsage = engine::LightProbeUsage::Off;
    if (SkidmarkMaterial) mr_->SetSharedMaterial(SkidmarkMaterial);
}

// Turns opacity into the alpha of a black mark. An opacity of 0.003 truncates to alpha 0, which
// the colour overload rejects with -1.
int SkidmarkController::AddSkidMark(Vector3 pos, Vector3 normal, float opacity, int lastIndex) {
    if (opacity > MaxOpacity) opacity = MaxOpacity;
    if (!(opacity >= 0.0f)) return -1;  // negative (or not a number): nothing to draw
    Color32 colour = black_;
    colour.a = Color32::FromUnit(opacity);  // truncates: 0.5 gives 127
    return AddSkidMark(pos, normal, colour, lastIndex);
}

int SkidmarkController::AddSkidMark(Vector3 pos, Vector3 normal, Color32 colour, int lastIndex) {
    if (colour.a == 0) return -1;
    EnsureStorage();  // a mark may arrive before this object's first frame
    // Lifted before the distance test, so both points compared below carry the offset.
    pos = pos + normal * contact_Offset;

    // An index that names no slot (a caller's stale or corrupt value) starts a fresh strip
    // rather than reading outside the ring.
    if (lastIndex < -1 || lastIndex >= MaxSkidMarks) lastIndex = -1;
    SkidMarkSection* previous = lastIndex >= 0 ? &skidmarks_[static_cast<size_t>(lastIndex)] : nullptr;
    Vector3 d;
    if (previous) {
        d = pos - previous->Pos;
        const float sq = d.SqrMagnitude();
        // A step of 0.2 squares to 0.04, below 0.0625, and adds nothing; 0.5 gives 0.25 and joins
        // the strip; 0.8 gives 0.64, above 0.625, and starts a new strip.
        if (sq < MinDistanceSquare) return lastIndex;
        if (sq > MaxStripGapSquare) previous = nullptr;
    }

    const int slot = markIndex_;
    SkidMarkSection& s = skidmarks_[static_cast<size_t>(slot)];
    s.Pos = pos;
    s.Normal = normal;
    s.Colour = colour;
    s.LastIndex = previous ? lastIndex : -1;

    if (previous) {
        // The cross product of travel and ground normal points across the track, so the mark lies
        // flat on slopes too. A width of 0.5 puts each edge 0.25 from the centre.
        const Vector3 side = Vector3::Normalize(Vector3::Cross(d, normal));
        const Vector3 half = side * (SkidmarkWidth * 0.5f);
        s.Posl = pos + half;
        s.Posr = pos - half;
        s.Tangent = Vector4(side, 1.0f);
        if (previous->LastIndex == -1) {
            // The strip's first section learns its edges only now, from this one's direction.
            previous->Tangent = s.Tangent;
            previous->Posl = s.Pos + half;
            previous->Posr = s.Pos - half;
        }
    }
    // Must follow the edge and tangent writes above, because it copies them from both sections.
    UpdateSkidmarksMesh(slot);
    // After slot 2047 the next mark goes to slot 0.
    markIndex_ = (slot + 1) % MaxSkidMarks;
    return slot;
}

// Writes only the range owned by this slot: slot 3 has vertices 12 to 15 and indices 18 to 23. The
// near edge is copied from the previous section, so neighbouring quads meet without sharing
// vertices.
void SkidmarkController::UpdateSkidmarksMesh(int index) {
    const SkidMarkSection& cur = skidmarks_[static_cast<size_t>(index)];
    if (cur.LastIndex == -1) return;  // a strip's first section has no quad of its own
    const SkidMarkSection& p = skidmarks_[static_cast<size_t>(cur.LastIndex)];
    const size_t v = static_cast<size_t>(index) * 4;
    vertices_[v + 0] = p.Posl;
    vertices_[v + 1] = p.Posr;
    vertices_[v + 2] = cur.Posl;
    vertices_[v + 3] = cur.Posr;
    normals_[v + 0] = p.Normal;
    normals_[v + 1] = p.Normal;
    normals_[v + 2] = cur.Normal;
    normals_[v + 3] = cur.Normal;
    tangents_[v + 0] = p.Tangent;
    tangents_[v + 1] = p.Tangent;
    tangents_[v + 2] = cur.Tangent;
    tangents_[v + 3] = cur.Tangent;
    colors_[v + 0] = p.Colour;
    colors_[v + 1] = p.Colour;
    colors_[v + 2] = cur.Colour;
    colors_[v + 3] = cur.Colour;
    // Each quad spans the whole texture, with u across the track and v running from the previous
    // section to this one.
    uvs_[v + 0] = {0, 0};
    uvs_[v + 1] = {1, 0};
    uvs_[v + 2] = {0, 1};
    uvs_[v + 3] = {1, 1};
    const size_t t = static_cast<size_t>(index) * 6;
    const int b = index * 4;
    // Two triangles share the diagonal between b + 1 and b + 2 and wind the same way, so they face
    // the same side. Slot 1 gives 4, 6, 5 and 6, 7, 5.
    triangles_[t + 0] = b;
    triangles_[t + 1] = b + 2;
    triangles_[t + 2] = b + 1;
    triangles_[t + 3] = b + 2;
    triangles_[t + 4] = b + 3;
    triangles_[t + 5] = b + 1;
    meshUpdated_ = true;
}

// However many marks were added since the last call, they cost one upload of the full arrays;
// without new marks it returns at once.
void SkidmarkController::OnLateUpdate() {
    if (!meshUpdated_ || !marksMesh_) return;
    meshUpdated_ = false;
    marksMesh_->SetVertices(vertices_);
    marksMesh_->SetNormals(normals_);
    marksMesh_->SetTangents(tangents_);
    marksMesh_->SetTriangles(triangles_);
    marksMesh_->SetColors32(colors_);
    marksMesh_->SetUVs(uvs_);
    if (!haveSetBounds_) {
        // Marks can be anywhere in the world: one huge box once, instead of regrowing it per mark.
        marksMesh_->SetBounds(engine::Bounds(Vector3::zero, Vector3(10000, 10000, 10000)));
        haveSetBounds_ = true;
    }
    mf_->SetMesh(marksMesh_);
}

}  // namespace Kestro
