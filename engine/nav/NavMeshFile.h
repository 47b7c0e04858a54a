#pragma once
// Baked navigation meshes on disk. A game bakes its world's mesh once, offline, and loads the file
// when the world loads; the file says what it was baked from (a digest of the bake input and the
// settings), so a world that changed since is noticed and baked afresh. Files are outside bytes:
// every count, size and index is checked before Detour sees it, and a file that fails any check
// is refused with the reason, never partly used.
#include <cstdint>
#include <string>

#include "engine/nav/NavMesh.h"

namespace engine {

// Same input and shaping settings, same digest; any change to a vertex, box, area or setting
// changes it. Progress callbacks and worker counts do not shape the mesh and are left out.
uint64_t NavMeshBakeDigest(const NavMeshBuildSettings& settings, const NavMeshBuildInput& input);

enum class NavMeshFileStatus {
    Loaded,    // sound and made from the expected digest: it is the world's mesh now
    Missing,   // no such file (or it cannot be opened)
    Damaged,   // truncated, wrong magic or version, bad checksum, sizes or indices out of range
    Mismatch,  // sound, but baked from other geometry or settings
};
const char* NavMeshFileStatusName(NavMeshFileStatus status);

class NavMeshFile {
public:
    // Writes the world's current mesh with `digest` in its header (through a temporary file that
    // is renamed over `path`, so a reader never sees half a file). False, with a log line, when
    // there is no mesh or the file cannot be written.
    static bool Save(const std::string& path, uint64_t digest);
    // Reads `path` and, when it is sound and its digest is `expectedDigest`, makes it the world's
    // mesh. Otherwise the world's mesh is left as it was and `problem` (when given) says why.
    static NavMeshFileStatus Load(const std::string& path, uint64_t expectedDigest, std::string* problem = nullptr);
};

}  // namespace engine
