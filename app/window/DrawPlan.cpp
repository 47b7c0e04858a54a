/*
 * Works out from a captured frame how many draw calls and triangles it costs, which lights get
 * per-pixel slots and how large the 3-D view is drawn. CountDraws classifies each item by shader
 * name, colour and matrix, turns solid ones into packed keys, then sorts and counts the distinct
 * keys. Its slot maps live for one call, so mesh and texture numbers mean nothing outside it.
 */
#include "app/window/DrawPlan.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace app::window {

bool IsUnlitShader(const std::string& shader) {
    return shader.rfind("Unlit", 0) == 0 || shader.rfind("Sprites", 0) == 0 ||
           shader.find("Particles") != std::string::npos;
}

bool IsBlendedShader(const std::string& shader) {
    return shader.rfind("Sprites", 0) == 0 || shader.find("Transparent") != std::string::npos ||
           shader.find("Particles") != std::string::npos || shader.find("Fade") != std::string::npos;
}

// Takes the sign of the determinant of the 3x3 part: scale (-1, 1, 1) gives -1 and mirrors, while
// (-1, -1, 1) gives 1 and is only a half turn. A flattened matrix gives 0 and counts as
// unmirrored.
bool IsMirroring(const engine::Matrix4x4& m) {
    const float det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
                      m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
                      m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
    return det < 0;
}

uint64_t PackDrawKey(const DrawKey& k) {
    // Bit 63 is blended, 62 lit, 61 mirrored, 60 shadow receiving; the mesh slot takes bits 24 to
    // 43 and the texture slot the low 24, raised by one so that -1 packs as 0. Slots must fit
    // their fields, or different ones would share a key.
    return (static_cast<uint64_t>(k.blended) << 63) | (static_cast<uint64_t>(k.lit) << 62) |
           (static_cast<uint64_t>(k.mirrored) << 61) | (static_cast<uint64_t>(k.receiveShadows) << 60) |
           (static_cast<uint64_t>(k.mesh & 0xFFFFF) << 24) | static_cast<uint64_t>((k.texture + 1) & 0xFFFFFF);
}

namespace {

// Slots in order of first sight, as the renderer hands them out.
template <class T>
int SlotOf(std::unordered_map<const T*, int>& slots, const T* p) {
    if (!p) return -1;
    // size() is read before the insertion, so new pointers get 0, 1, 2 and a known one keeps its
    // number.
    auto [it, added] = slots.emplace(p, static_cast<int>(slots.size()));
    return it->second;
}

}  // namespace

DrawCounts CountDraws(const engine::RenderFrame& f, Submission how, bool shadows) {
    DrawCounts out;
    std::unordered_map<const engine::Mesh*, int> meshSlots;
    std::unordered_map<const engine::Texture2D*, int> textureSlots;
    std::vector<uint64_t> keys;
    auto drawable = [](const engine::DrawItem& d) {
        return d.kind == engine::DrawKind::Mesh && d.mesh && d.mesh->IsDrawable();
    };
    auto triangles = [](const engine::DrawItem& d) { return static_cast<int64_t>(d.mesh->triangles().size() / 3); };
    auto blendedOf = [](const engine::DrawItem& d) {
        return d.color.a < 0.999f || (d.material && IsBlendedShader(d.material->shader));
    };
    auto litOf = [](const engine::DrawItem& d) { return !(d.material && IsUnlitShader(d.material->shader)); };

    if (shadows) {
        keys.clear();
        for (const engine::DrawItem& d : f.items) {
            if (!drawable(d) || !d.castShadows || !litOf(d) || blendedOf(d)) continue;
            keys.push_back(static_cast<uint64_t>(SlotOf(meshSlots, d.mesh)));
            ++out.meshItems;
            out.triangles += triangles(d);
        }
        // unique only drops neighbours, hence the sort: mesh slots 5, 7, 5 make two instanced
        // draws, or three with OnePerObject.
        std::sort(keys.begin(), keys.end());
        out.drawCalls += how == Submission::OnePerObject
                             ? static_cast<int>(keys.size())
                             : static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());
    }
    for (const engine::CameraView& view : f.cameras) {
        keys.clear();
        bool lines = false, particles = false;
        for (int k = 0; k < view.visibleCount; ++k) {
            const engine::DrawItem& d =
                f.items[static_cast<size_t>(f.visible[static_cast<size_t>(view.firstVisible + k)])];
            if (d.kind == engine::DrawKind::Line) lines = lines || d.count >= 2;
            if (d.kind == engine::DrawKind::Particles) particles = particles || d.count > 0;
            if (!drawable(d)) continue;
            DrawKey key;
            key.blended = blendedOf(d);
            key.lit = litOf(d);
            key.mirrored = IsMirroring(d.localToWorld);
            key.receiveShadows = d.receiveShadows;
            key.mesh = SlotOf(meshSlots, d.mesh);
            key.texture = d.mainTexture && d.mainTexture->hasPixels() ? SlotOf(textureSlots, d.mainTexture) : -1;
            ++out.meshItems;
            out.triangles += triangles(d);
            // See-through items count singly even when instanced, since their order matters. Under
            // OnePerObject no key is stored, so the distinct count below adds 0.
            if (how == Submission::OnePerObject || key.blended)
                ++out.drawCalls;
            else
                keys.push_back(PackDrawKey(key));
        }
        std::sort(keys.begin(), keys.end());
        out.drawCalls += static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());
        if (view.clearFlags == engine::CameraClearFlags::Skybox) ++out.drawCalls;
        out.drawCalls += (lines ? 1 : 0) + (particles ? 1 : 0);
    }
    return out;
}

void PickPixelLights(const std::vector<engine::LightItem>& lights, engine::Vector3 eye, int slots,
                     std::vector<std::pair<float, int>>& order) {
    // Farther than any light can be from the camera: an important light always sorts first.
    constexpr float kImportantLead = 1.0e7f;
    order.clear();
    for (size_t i = 0; i < lights.size(); ++i) {
        const engine::LightItem& l = lights[i];
        if (l.type == engine::LightType::Directional) continue;
        // Distance to the edge of the light's range, negative inside it: range 10 at 30 m gives 20
        // and beats range 2 at 25 m with 23. Equal reaches fall back to the lower index.
        const float reach = (l.position - eye).Magnitude() - l.range;
        order.emplace_back(l.important ? reach - kImportantLead : reach, static_cast<int>(i));
    }
    // A negative slot count becomes 0. With more lights than slots, entries past the cap stay in
    // no particular order.
    const size_t cap = static_cast<size_t>(std::max(slots, 0));
    if (order.size() > cap)
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(cap), order.end());
    else
        std::sort(order.begin(), order.end());
}

TargetSize SceneTargetSize(int windowWidth, int windowHeight, float resolutionScale) {
    // NaN fails both comparisons and yields 1; 0.1 becomes 0.25 and 1.5 becomes 1.
    const float scale =
        resolutionScale >= 0.25f ? std::min(resolutionScale, 1.0f) : (resolutionScale < 0.25f ? 0.25f : 1.0f);
    const auto side = [scale](int pixels) {
        // 1281 pixels at 0.5 give 640.5, rounded to 641; a window side of 0 still yields 1.
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(std::max(pixels, 1)) * scale)));
    };
    return {side(windowWidth), side(windowHeight)};
}

}  // namespace app::window
