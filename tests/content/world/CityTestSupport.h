#pragma once
// Helpers the city tests share: the navigation sources of a piece of the city, clipped to a square
// around the origin (so a bake covers only what a test looks at), and a bake of them.
#include <algorithm>
#include <cmath>

#include "content/world/CityNavigation.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSource.h"

namespace city_test {

// The city's boxes are axis-aligned; each is cut to |x|, |z| <= half (boxes outside are dropped).
inline engine::NavMeshBuildInput ClippedSources(engine::SceneObject* city, float half) {
    engine::NavMeshBuildInput in;
    for (engine::NavMeshSource* s : city->GetComponentsInChildren<engine::NavMeshSource>()) {
        if (s->shape != engine::NavMeshSource::Shape::Box) continue;
        const engine::Matrix4x4 m = s->transform()->localToWorldMatrix();
        engine::Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (int corner = 0; corner < 8; ++corner) {
            const engine::Vector3 local = s->center + engine::Vector3{(corner & 1 ? 0.5f : -0.5f) * s->size.x,
                                                                      (corner & 2 ? 0.5f : -0.5f) * s->size.y,
                                                                      (corner & 4 ? 0.5f : -0.5f) * s->size.z};
            const engine::Vector3 w = m.MultiplyPoint3x4(local);
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
        lo.x = std::max(lo.x, -half);
        lo.z = std::max(lo.z, -half);
        hi.x = std::min(hi.x, half);
        hi.z = std::min(hi.z, half);
        if (hi.x <= lo.x || hi.z <= lo.z) continue;
        in.AddBox(engine::Matrix4x4::Identity(), (lo + hi) * 0.5f, hi - lo, s->area);
    }
    return in;
}

inline float PathLengthOf(const engine::NavMeshPath& path) {
    float sum = 0;
    for (size_t i = 1; i < path.corners.size(); ++i)
        sum += engine::Vector3::Distance(path.corners[i - 1], path.corners[i]);
    return sum;
}

}  // namespace city_test
