#pragma once
// A small walkable world shared by the navigation tests:
//   ground   20 x 20 m, top at y = 0, centred on the origin ("Walkable");
//   footpath x 6..8 along the whole ground, top at y = 0.1 ("Footpath", area 3);
//   pad      3 x 3 m at (-5, 0, -6), flush with the ground ("Not Walkable");
//   island   4 x 4 m at (40, 0, 0), unreachable from the ground ("Walkable").
// With the default 0.5 m agent radius the ground's walkable edge lies about 0.5-0.75 m inside
// the box (ledge and erosion) and the pad keeps walkers 2 m from its centre.
#include <gtest/gtest.h>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSource.h"
#include "tests/support/HeadlessWorld.h"

namespace nav_test {

constexpr int kFootpathArea = 3;
constexpr int kRoadArea = 5;

class NavWorldTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::NavMesh::SetAreaName(kFootpathArea, "Footpath"));
        ASSERT_TRUE(engine::NavMesh::SetAreaName(kRoadArea, "Road"));
        footpath = engine::NavMesh::AreaMask("Footpath");
        walkable = engine::NavMesh::AreaMask("Walkable");
    }

    engine::NavMeshSource* Source(const char* name, engine::Vector3 center, engine::Vector3 size, int area) {
        engine::SceneObject* o = Make(name);
        o->transform()->SetPosition(center);
        auto* s = o->AddComponent<engine::NavMeshSource>();
        s->SetBox(engine::Vector3::zero, size, area);
        return s;
    }

    void MakeWorld() {
        Source("Ground", {0, -0.5f, 0}, {20, 1, 20}, engine::NavMesh::WalkableArea);
        Source("Footpath", {7, -0.45f, 0}, {2, 1.1f, 20}, kFootpathArea);
        Source("Pad", {-5, -0.5f, -6}, {3, 1, 3}, engine::NavMesh::NotWalkableArea);
        Source("Island", {40, -0.5f, 0}, {4, 1, 4}, engine::NavMesh::WalkableArea);
    }

    void BuildWorld(engine::NavMeshBuildSettings settings = {}) {
        MakeWorld();
        ASSERT_TRUE(engine::NavMesh::Build(settings));
    }

    int footpath = 0;
    int walkable = 0;
};

inline float PathLength(const std::vector<engine::Vector3>& corners) {
    float sum = 0;
    for (size_t i = 1; i < corners.size(); ++i) sum += engine::Vector3::Distance(corners[i - 1], corners[i]);
    return sum;
}

}  // namespace nav_test

namespace nav_test {
// Log lines that contain `part` (the capture itself matches whole lines only).
inline int LinesMentioning(const engine::LogCapture& log, std::string_view part) {
    int n = 0;
    for (const engine::LogEntry& e : log.Entries())
        if (e.text.find(part) != std::string::npos) ++n;
    return n;
}
}  // namespace nav_test
