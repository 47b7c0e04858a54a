// Baked navigation files are read from beside the executable: anything can be in them. The reader
// must refuse or accept without reading out of bounds, and an accepted mesh must answer queries.
// The checksum would stop almost every mutation at the door, so each input is also read with its
// checksum made to fit and its own digest expected: the tile checks behind it get fuzzed too.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/internal/NavMeshFileFormat.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}

// Queries over every tile of an accepted mesh: nearest polygon at each tile's centre and a path
// from the first tile's centre to the last one's.
void Exercise(const dtNavMesh& mesh) {
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(&mesh, 256))) {
        dtFreeNavMeshQuery(query);
        return;
    }
    dtQueryFilter filter;
    const float extents[3] = {4, 4, 4};
    dtPolyRef first = 0, last = 0;
    float firstAt[3] = {}, lastAt[3] = {};
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile || !tile->header) continue;
        float centre[3];
        for (int k = 0; k < 3; ++k) centre[k] = (tile->header->bmin[k] + tile->header->bmax[k]) * 0.5f;
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(centre, extents, &filter, &ref, nearest);
        if (ref && !first) {
            first = ref;
            std::memcpy(firstAt, nearest, sizeof nearest);
        }
        if (ref) {
            last = ref;
            std::memcpy(lastAt, nearest, sizeof nearest);
        }
    }
    if (first && last) {
        dtPolyRef path[64];
        int count = 0;
        query->findPath(first, last, firstAt, lastAt, &filter, path, &count, 64);
        Check(count >= 0 && count <= 64);
    }
    dtFreeNavMeshQuery(query);
}

void ReadAndCheck(std::span<const unsigned char> bytes, uint64_t digest) {
    engine::nav_internal::ReadResult r = engine::nav_internal::ReadBakedNavMesh(bytes, digest);
    if (r.status == engine::NavMeshFileStatus::Loaded) {
        Check(r.baked.mesh != nullptr && r.problem.empty());
        Exercise(*r.baked.mesh);
    } else {
        Check(r.baked.mesh == nullptr && !r.problem.empty());
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const unsigned char> raw(data, size);
    ReadAndCheck(raw, 0);
    constexpr size_t header = engine::nav_internal::kBakedHeaderBytes;
    if (size < header) return 0;
    std::vector<unsigned char> fitted(data, data + size);
    const uint64_t sum =
        engine::nav_internal::BakedPayloadChecksum(std::span<const unsigned char>(fitted).subspan(header));
    std::memcpy(fitted.data() + engine::nav_internal::kBakedChecksumOffset, &sum, sizeof sum);
    uint64_t digest = 0;
    std::memcpy(&digest, fitted.data() + 12, sizeof digest);
    ReadAndCheck(fitted, digest);
    return 0;
}
