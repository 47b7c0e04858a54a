/*
 * Saves the current navigation mesh as bytes and loads it back without a new bake. Save has
 * WriteBakedNavMesh produce a fixed-size header followed by length-prefixed Detour tiles; Load
 * reads the file into memory and lets ReadBakedNavMesh check it before anything is installed. The
 * digest given to Save is stored in the header and compared with the one given to Load, which
 * tells a stale file from a damaged one. Fields carry no tags, so writer and reader must keep the
 * same order and widths.
 */
#include "engine/nav/NavMeshFile.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/nav/internal/NavMeshFileFormat.h"
#include "engine/nav/internal/NavMeshSystem.h"

// Numbers are copied to and from the file in native byte order, with no swapping.
static_assert(std::endian::native == std::endian::little, "baked navigation files are little-endian");

namespace engine {

namespace {

constexpr char kMagic[8] = {'C', 'D', 'N', 'A', 'V', 'M', 'S', 'H'};
// The reader accepts this number only; files with another one come back as Damaged, not as
// Mismatch.
constexpr uint32_t kVersion = 1;
// Larger files are refused before they are read: the city's mesh is a few megabytes.
constexpr std::uintmax_t kMaxFileBytes = 512u * 1024u * 1024u;
constexpr int kMaxTiles = 1 << 16;

// 64-bit FNV-1a: xor a byte in, then multiply. The order of the calls is part of the result, so
// reordering fields changes every digest.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void F(float v) {
        if (v == 0) v = 0;  // -0 and +0 bake the same
        Bytes(&v, sizeof v);
    }
    // Counts, indices and areas are all widened to eight bytes, so the digest does not depend on
    // the width of int or size_t.
    void I(int64_t v) { Bytes(&v, sizeof v); }
};

// Covers the eight numeric settings that are also stored in the file; the progress callback has no
// part in the digest.
void HashSettings(Fnv& f, const NavMeshBuildSettings& s) {
    for (float v : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight, s.tileSize,
                    s.minRegionArea})
        f.F(v);
}

// Appends values back to back without alignment, so a reader has to copy them out instead of
// casting pointers into the buffer.
class Writer {
public:
    std::vector<unsigned char> out;
    // Copies the object's raw bytes: use it only for plain types without pointers or padding.
    template <class T>
    void Put(const T& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        out.insert(out.end(), p, p + sizeof(T));
    }
    void PutBytes(const unsigned char* p, size_t n) { out.insert(out.end(), p, p + n); }
};

// A cursor over bytes it does not own. at_ never passes the end, so the subtraction in the checks
// cannot wrap, and a failed read leaves the cursor where it was.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> b) : bytes_(b) {}
    template <class T>
    bool Get(T& v) {
        if (bytes_.size() - at_ < sizeof(T)) return false;
        std::memcpy(&v, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // Hands out a view into the input, not a copy; it is valid only as long as the input buffer.
    bool Take(size_t n, std::span<const unsigned char>& out) {
        // Compares n with what is left instead of adding it to at_, so a huge length from the file
        // cannot wrap past the check.
        if (bytes_.size() - at_ < n) return false;
        out = bytes_.subspan(at_, n);
        at_ += n;
        return true;
    }
    size_t offset() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }
    std::span<const unsigned char> rest() const { return bytes_.subspan(at_); }

private:
    std::span<const unsigned char> bytes_;
    size_t at_ = 0;
};

// Coordinates a world can have: finite and within a few thousand kilometres, so no tile range
// computed from them runs into the billions.
constexpr float kMaxCoordinate = 1e7f;
bool Finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxCoordinate) return false;
    return true;
}

// The Detour tile layout, section by section; false when the sizes in the tile's header do not
// add up to exactly `size` bytes.
bool TileSizeMatches(const dtMeshHeader& h, size_t size) {
    // Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. The 64-bit arithmetic keeps a
    // large 32-bit count times a struct size from overflowing.
    auto a4 = [](int64_t n) { return (n + 3) & ~int64_t{3}; };
    const int64_t total = a4(sizeof(dtMeshHeader)) + a4(int64_t{12} * h.vertCount) +
                          a4(int64_t{sizeof(dtPoly)} * h.polyCount) + a4(int64_t{sizeof(dtLink)} * h.maxLinkCount) +
                          a4(int64_t{sizeof(dtPolyDetail)} * h.detailMeshCount) + a4(int64_t{12} * h.detailVertCount) +
                          a4(int64_t{4} * h.detailTriCount) + a4(int64_t{sizeof(dtBVNode)} * h.bvNodeCount) +
                          a4(int64_t{sizeof(dtOffMeshConnection)} * h.offMeshConCount);
    return total == static_cast<int64_t>(size);
}

// Every index inside the tile stays inside the tile, so Detour's unchecked reads stay in bounds.
std::string CheckTile(const unsigned char* data, size_t size, int maxPolys) {
    if (size < sizeof(dtMeshHeader)) return "a tile is smaller than its header";
    dtMeshHeader h;
    // Copied out because tiles follow one another at arbitrary offsets in the file, so the header
    // may be misaligned.
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "a tile has the wrong magic or version";
    // A negative count would become an enormous size in the casts to size_t below.
    if (h.vertCount < 0 || h.polyCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 || h.detailVertCount < 0 ||
        h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount != 0)
        return "a tile has negative counts or off-mesh links";
    // Detour threads its free list through the links from the last one down: a tile needs one.
    if (h.maxLinkCount < 1) return "a tile has no room for links";
    // Detour packs the polygon index into a polygon reference with just enough bits for maxPolys,
    // so a higher index would spill into the tile bits.
    if (h.polyCount > maxPolys) return "a tile has more polygons than the mesh allows";
    // The loop below uses one index for a polygon and its detail mesh.
    if (h.detailMeshCount != h.polyCount) return "a tile's detail meshes do not match its polygons";
    // Has to come before the offsets are used: once the sizes add up, each section computed below
    // lies inside the data.
    if (!TileSizeMatches(h, size)) return "a tile's size does not match its counts";
    if (!Finite(h.bmin, 3) || !Finite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor))
        return "a tile has bounds out of range";

    auto a4 = [](size_t n) { return (n + 3) & ~size_t{3}; };
    // Walks the sections in the same order as TileSizeMatches; the two must change together. Four
    // vertices, for example, move the offset on by 48 bytes.
    size_t at = a4(sizeof(dtMeshHeader));
    const size_t vertsAt = at;
    at += a4(size_t{12} * static_cast<size_t>(h.vertCount));
    const size_t polysAt = at;
    at += a4(sizeof(dtPoly) * static_cast<size_t>(h.polyCount));
    at += a4(sizeof(dtLink) * static_cast<size_t>(h.maxLinkCount));
    const size_t detailAt = at;
    at += a4(sizeof(dtPolyDetail) * static_cast<size_t>(h.detailMeshCount));
    const size_t detailVertsAt = at;
    at += a4(size_t{12} * static_cast<size_t>(h.detailVertCount));
    const size_t trisAt = at;
    at += a4(size_t{4} * static_cast<size_t>(h.detailTriCount));
    const size_t bvAt = at;

    for (int v = 0; v < h.vertCount * 3; ++v) {
        float f;
        std::memcpy(&f, data + vertsAt + static_cast<size_t>(v) * 4, 4);
        if (!Finite(&f, 1)) return "a tile has a vertex out of range";
    }
    for (int v = 0; v < h.detailVertCount * 3; ++v) {
        float f;
        std::memcpy(&f, data + detailVertsAt + static_cast<size_t>(v) * 4, 4);
        if (!Finite(&f, 1)) return "a tile has a detail vertex out of range";
    }
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly p;
        std::memcpy(&p, data + polysAt + sizeof(dtPoly) * static_cast<size_t>(i), sizeof p);
        // The upper bound also keeps the loop below within the fixed verts and neis arrays.
        if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
            return "a tile has a malformed polygon";
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return "a polygon names a vertex outside its tile";
            // Neighbours count from one: 0 means none and n means polygon n - 1, so in a tile of
            // 10 polygons 10 is valid and 11 is refused. DT_EXT_LINK marks an edge on the tile's
            // border, whose value is no polygon index.
            const unsigned short n = p.neis[j];
            if (n != 0 && (n & DT_EXT_LINK) == 0 && n > h.polyCount)
                return "a polygon names a neighbour outside its tile";
        }
        dtPolyDetail d;
        std::memcpy(&d, data + detailAt + sizeof(dtPolyDetail) * static_cast<size_t>(i), sizeof d);
        // Nearest-point queries walk a polygon's detail triangles and assume there is one.
        if (d.triCount < 1) return "a polygon has no detail triangles";
        // Summed in 64 bits, since a base near the 32-bit limit would otherwise wrap to a small
        // number and pass.
        if (static_cast<int64_t>(d.vertBase) + d.vertCount > h.detailVertCount ||
            static_cast<int64_t>(d.triBase) + d.triCount > h.detailTriCount)
            return "a detail mesh reaches outside its tile";
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = data + trisAt + (static_cast<size_t>(d.triBase) + static_cast<size_t>(t)) * 4;
            // Indices below p.vertCount mean the polygon's own corners, the rest its detail
            // vertices: with 5 corners and 2 detail vertices, 0 to 6 are valid. The fourth byte
            // holds edge flags and is not an index.
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount) return "a detail triangle names a missing vertex";
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode n;
        std::memcpy(&n, data + bvAt + sizeof(dtBVNode) * static_cast<size_t>(i), sizeof n);
        // In a leaf, i is a polygon index; a negative i tells how many nodes to skip when the box
        // is missed.
        if (n.i >= h.polyCount || n.i < -h.bvNodeCount) return "a search-tree node is out of range";
    }
    // An empty string means the tile passed; the caller tests for that.
    return {};
}

}  // namespace

uint64_t NavMeshBakeDigest(const NavMeshBuildSettings& settings, const NavMeshBuildInput& input) {
    Fnv f;
    HashSettings(f, settings);
    // Each array's length goes in before its elements. Without it, an index 3 with no areas would
    // hash like an area 3 with no indices.
    f.I(static_cast<int64_t>(input.vertices.size()));
    for (const Vector3& v : input.vertices) {
        f.F(v.x);
        f.F(v.y);
        f.F(v.z);
    }
    f.I(static_cast<int64_t>(input.indices.size()));
    for (int i : input.indices) f.I(i);
    f.I(static_cast<int64_t>(input.areas.size()));
    for (int a : input.areas) f.I(a);
    f.I(static_cast<int64_t>(input.boxes.size()));
    for (const NavMeshBuildInput::Box& b : input.boxes) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) f.F(b.localToWorld.m[r][c]);
        for (float v : {b.center.x, b.center.y, b.center.z, b.size.x, b.size.y, b.size.z}) f.F(v);
        f.I(b.area);
    }
    return f.h;
}

// The names are string literals, so nobody frees them; a value without a case gives "?".
const char* NavMeshFileStatusName(NavMeshFileStatus status) {
    switch (status) {
        case NavMeshFileStatus::Loaded:
            return "loaded";
        case NavMeshFileStatus::Missing:
            return "missing";
        case NavMeshFileStatus::Damaged:
            return "damaged";
        case NavMeshFileStatus::Mismatch:
            return "made from other geometry";
    }
    return "?";
}

namespace nav_internal {

uint64_t BakedPayloadChecksum(std::span<const unsigned char> payload) {
    // Eight bytes a step (then the tail byte by byte): the city's file is megabytes, and a
    // byte-wise pass alone would cost more than the rest of the load.
    uint64_t h = 14695981039346656037ull;
    size_t i = 0;
    // A payload of 20 bytes takes two steps here and leaves four bytes for the tail loop.
    for (; i + 8 <= payload.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, payload.data() + i, sizeof word);
        h = (h ^ word) * 1099511628211ull;
        // Multiplication carries changes only towards higher bits; the shift brings them down
        // again. Without it, flipping the top bit in two words would cancel out.
        h ^= h >> 29;
    }
    for (; i < payload.size(); ++i) h = (h ^ payload[i]) * 1099511628211ull;
    return h;
}

std::vector<unsigned char> WriteBakedNavMesh(const dtNavMesh& mesh, const AreaFlags& flags,
                                             const NavMeshBuildSettings& settings, uint64_t digest) {
    // Tiles are gathered first because the header before them needs their count and checksum.
    Writer payload;
    uint32_t tiles = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // The mesh has a fixed number of slots, and unused ones have no header.
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        payload.Put(static_cast<uint32_t>(tile->dataSize));
        payload.PutBytes(tile->data, static_cast<size_t>(tile->dataSize));
        ++tiles;
    }

    // ReadBakedNavMesh reads these fields in this order; a change here needs the same change
    // there.
    Writer w;
    w.PutBytes(reinterpret_cast<const unsigned char*>(kMagic), sizeof kMagic);
    w.Put(kVersion);
    w.Put(digest);
    for (float v : {settings.agentRadius, settings.agentHeight, settings.agentClimb, settings.agentSlope,
                    settings.cellSize, settings.cellHeight, settings.tileSize, settings.minRegionArea})
        w.Put(v);
    const dtNavMeshParams* p = mesh.getParams();
    for (float v : {p->orig[0], p->orig[1], p->orig[2], p->tileWidth, p->tileHeight}) w.Put(v);
    w.Put(static_cast<int32_t>(p->maxTiles));
    w.Put(static_cast<int32_t>(p->maxPolys));
    for (uint16_t f : flags.flagOfArea) w.Put(f);
    w.Put(tiles);
    // Covers the tile bytes only; the header fields before it are checked one by one on reading.
    w.Put(BakedPayloadChecksum(payload.out));
    w.PutBytes(payload.out.data(), payload.out.size());
    static_assert(kBakedChecksumOffset + sizeof(uint64_t) == kBakedHeaderBytes);
    // The move is explicit because a member of a local object would otherwise be copied on return.
    return std::move(w.out);
}

ReadResult ReadBakedNavMesh(std::span<const unsigned char> bytes, uint64_t expectedDigest) {
    ReadResult r;
    // Builds a fresh result, so a refusal never carries a partly filled mesh or settings.
    auto damaged = [](std::string why) {
        ReadResult refused;
        refused.status = NavMeshFileStatus::Damaged;
        refused.problem = std::move(why);
        return refused;
    };
    Reader in(bytes);
    char magic[8];
    uint32_t version = 0;
    uint64_t digest = 0;
    if (!in.Get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return damaged("not a navigation file");
    if (!in.Get(version) || version != kVersion) return damaged("unknown version");
    if (!in.Get(digest)) return damaged("truncated header");
    float s[8];
    float mp[5];
    int32_t maxTiles = 0, maxPolys = 0;
    AreaFlags flags;
    uint32_t tileCount = 0;
    uint64_t checksum = 0;
    if (!in.Get(s) || !in.Get(mp) || !in.Get(maxTiles) || !in.Get(maxPolys) || !in.Get(flags.flagOfArea) ||
        !in.Get(tileCount) || !in.Get(checksum))
        return damaged("truncated header");
    if (in.offset() != kBakedHeaderBytes) return damaged("truncated header");
    // Comes before the digest check, so a file with a corrupt payload counts as Damaged even when
    // its digest differs too.
    if (BakedPayloadChecksum(in.rest()) != checksum) return damaged("checksum does not match the contents");
    // An intact payload for other geometry is no damage; the result stops here, without a mesh.
    if (digest != expectedDigest) {
        r.status = NavMeshFileStatus::Mismatch;
        r.problem = "baked from other geometry or settings";
        return r;
    }
    // Queries walk the tiles a search box covers: tiles narrower than half a metre would make that
    // walk endless.
    if (!Finite(s, 8) || !Finite(mp, 5) || mp[3] < 0.5f || mp[4] < 0.5f) return damaged("bad mesh parameters");
    // Detour turns both limits into bit counts for its references, hence the powers of two: 64
    // tiles pass, 100 do not.
    if (maxTiles < 1 || maxTiles > kMaxTiles || !std::has_single_bit(static_cast<uint32_t>(maxTiles)) || maxPolys < 1 ||
        maxPolys > (1 << 20) || !std::has_single_bit(static_cast<uint32_t>(maxPolys)))
        return damaged("bad tile or polygon limits");
    if (tileCount > static_cast<uint32_t>(maxTiles)) return damaged("more tiles than the mesh holds");

    // Stays local until the last check has passed, so no early return exposes a half-filled mesh.
    NavMeshPtr mesh(dtAllocNavMesh());
    dtNavMeshParams params{};
    params.orig[0] = mp[0];
    params.orig[1] = mp[1];
    params.orig[2] = mp[2];
    params.tileWidth = mp[3];
    params.tileHeight = mp[4];
    params.maxTiles = maxTiles;
    params.maxPolys = maxPolys;
    // Each limit can be fine alone and still fail here: with 32-bit references, 65536 tiles need
    // 16 bits and 1 << 20 polygons need 20, which is too many together.
    if (!mesh || dtStatusFailed(mesh->init(&params))) return damaged("tile and polygon limits do not fit");
    int polygons = 0;
    for (uint32_t t = 0; t < tileCount; ++t) {
        uint32_t size = 0;
        std::span<const unsigned char> tile;
        // Take bounds the size by the bytes present, so a false length cannot cause a huge
        // allocation below.
        if (!in.Get(size) || !in.Take(size, tile)) return damaged("truncated tile " + std::to_string(t));
        if (std::string why = CheckTile(tile.data(), tile.size(), maxPolys); !why.empty())
            return damaged(why + " (tile " + std::to_string(t) + ")");
        // Detour keeps this block, writes links into it and releases it with dtFree, so it must
        // come from dtAlloc and cannot be a view of the input.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
        if (!data) return damaged("out of memory");
        std::memcpy(data, tile.data(), size);
        if (dtStatusFailed(mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            // A failed addTile does not take ownership; after a success the block belongs to the
            // mesh.
            dtFree(data);
            return damaged("tile " + std::to_string(t) + " could not be added (a repeated place?)");
        }
        dtMeshHeader h;
        std::memcpy(&h, tile.data(), sizeof h);
        polygons += h.polyCount;
    }
    if (in.left() != 0) return damaged("bytes after the last tile");
    if (tileCount == 0) return damaged("no tiles");
    r.status = NavMeshFileStatus::Loaded;
    r.baked.mesh = std::move(mesh);
    r.baked.flags = flags;
    r.baked.tileCount = static_cast<int>(tileCount);
    r.baked.polygonCount = polygons;
    // The indices follow the order in which WriteBakedNavMesh put the settings.
    r.settings.agentRadius = s[0];
    r.settings.agentHeight = s[1];
    r.settings.agentClimb = s[2];
    r.settings.agentSlope = s[3];
    r.settings.cellSize = s[4];
    r.settings.cellHeight = s[5];
    r.settings.tileSize = s[6];
    r.settings.minRegionArea = s[7];
    return r;
}

}  // namespace nav_internal

// Writes to a neighbouring ".part" file and renames it at the end, so a failed write leaves an
// earlier file at path as it was.
bool NavMeshFile::Save(const std::string& path, uint64_t digest) {
    NavMeshSystem* system = NavMeshSystem::Existing();
    if (!system || !system->detourMesh()) {
        Log::Error("NavMesh: nothing to save to " + path + ": there is no navigation mesh");
        return false;
    }
    const std::vector<unsigned char> bytes =
        nav_internal::WriteBakedNavMesh(*system->detourMesh(), system->areaFlags(), system->bakeSettings(), digest);
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out now, so that a full disk, for instance, shows in the stream
        // state tested next.
        out.flush();
        if (!out) {
            Log::Error("NavMesh: could not write " + temp);
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    // The stream's scope has ended by now; some platforms refuse to rename a file that is still
    // open.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        Log::Error("NavMesh: could not move " + temp + " to " + path + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

NavMeshFileStatus NavMeshFile::Load(const std::string& path, uint64_t expectedDigest, std::string* problem) {
    // Callers may pass null for problem when they need only the status.
    auto fail = [problem](NavMeshFileStatus s, std::string why) {
        if (problem) *problem = std::move(why);
        return s;
    };
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return fail(NavMeshFileStatus::Missing, "no file");
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes) return fail(NavMeshFileStatus::Damaged, "the file is too large");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(NavMeshFileStatus::Missing, "cannot be opened");
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a file that shrank between the size query and the read.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return fail(NavMeshFileStatus::Damaged, "short read");
    nav_internal::ReadResult read = nav_internal::ReadBakedNavMesh(bytes, expectedDigest);
    // Each refusal up to this point returns before the navigation system is touched.
    if (read.status != NavMeshFileStatus::Loaded) return fail(read.status, read.problem);
    NavMeshSystem* system = NavMeshSystem::Current();
    // Installs the settings read from the file, so the system holds those the mesh was baked with.
    if (!system || !system->Install(std::move(read.baked), read.settings, "loaded")) {
        return fail(NavMeshFileStatus::Damaged, "the mesh could not be set up");
    }
    // Clears what an earlier failed call may have left in the caller's string.
    if (problem) problem->clear();
    return NavMeshFileStatus::Loaded;
}

}  // namespace engine
