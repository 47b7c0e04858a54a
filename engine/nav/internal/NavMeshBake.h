#pragma once
// Internal to engine/nav: the Recast bake. Turns world triangles with area indices into a tiled
// Detour mesh whose polygon areas and filter flags carry those indices.
#include <DetourNavMesh.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "engine/nav/NavMesh.h"

namespace engine::nav_internal {

// Recast reserves id 0 for "nothing walkable here", so our area i travels as Detour area i + 1.
constexpr unsigned char ToDetourArea(int area) {
    return static_cast<unsigned char>(area + 1);
}
constexpr int FromDetourArea(unsigned char id) {
    return static_cast<int>(id) - 1;
}

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Which of Detour's 16 polygon flag bits stands for each of our areas in one baked mesh.
struct AreaFlags {
    std::array<uint16_t, NavMesh::AreaCount> flagOfArea{};

    uint16_t FlagsForMask(int areaMask) const {
        uint32_t bits = static_cast<uint32_t>(areaMask);
        uint16_t flags = 0;
        while (bits != 0) {
            const int area = std::countr_zero(bits);
            flags = static_cast<uint16_t>(flags | flagOfArea[area]);
            bits &= bits - 1;
        }
        return flags;
    }
};

struct BakedNavMesh {
    NavMeshPtr mesh;
    AreaFlags flags;
    int tileCount = 0;
    int polygonCount = 0;
};

// Logs every problem; an empty result (mesh == nullptr) means nothing usable was baked.
BakedNavMesh Bake(const NavMeshBuildSettings& settings, const NavMeshBuildInput& input);

}  // namespace engine::nav_internal
