#pragma once
// Internal to engine/nav (and its tests, benchmarks and fuzz target): the byte layout of a baked
// navigation file, written and read without touching the world.
//
//   header  magic "CDNAVMSH", u32 version, u64 source digest, 8 f32 shaping settings,
//           5 f32 + 2 i32 mesh parameters (origin, tile width/height, max tiles, max polygons),
//           32 u16 area flags, u32 tile count, u64 payload checksum
//   payload per tile: u32 size, then the tile's Detour data
//
// Numbers are little-endian as the machine holds them; a big-endian build refuses to compile.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/nav/NavMeshFile.h"
#include "engine/nav/internal/NavMeshBake.h"

namespace engine::nav_internal {

// The header's size, where its checksum sits, and the checksum over everything after the header.
constexpr size_t kBakedHeaderBytes = 156;
constexpr size_t kBakedChecksumOffset = 148;
uint64_t BakedPayloadChecksum(std::span<const unsigned char> payload);

std::vector<unsigned char> WriteBakedNavMesh(const dtNavMesh& mesh, const AreaFlags& flags,
                                             const NavMeshBuildSettings& settings, uint64_t digest);

struct ReadResult {
    NavMeshFileStatus status = NavMeshFileStatus::Damaged;
    std::string problem;  // empty when Loaded
    BakedNavMesh baked;
    NavMeshBuildSettings settings;
};
// Never trusts the bytes: every check passes before Detour is handed a tile.
ReadResult ReadBakedNavMesh(std::span<const unsigned char> bytes, uint64_t expectedDigest);

}  // namespace engine::nav_internal
