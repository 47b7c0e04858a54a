/*
 * Turns a NavMeshBuildInput into a tiled Detour mesh. Bake checks the settings, lets Prepare
 * validate and classify the geometry, gives walkable areas their filter bits and sorts triangles
 * and solids into tiles by their bounds. BuildTile runs the Recast stages for one tile and returns
 * packed Detour data; worker threads share the read-only geometry and write to their own TileJob.
 * The calling thread collects the tiles in order, writes their log lines and adds the data to one
 * dtNavMesh, which then owns it.
 */
#include "engine/nav/internal/NavMeshBake.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace engine::nav_internal {
namespace {

// Recast reports through its context. Tiles bake on worker threads and the log belongs to the
// main thread, so each tile keeps its lines and the caller writes them out in tile order.
class BakeContext final : public rcContext {
public:
    // Logging has to be on for doLog to be reached; the timers are off because nothing here reads
    // them.
    BakeContext() : rcContext(true) { enableTimer(false); }
    void Error(std::string text) { lines_.push_back({LogLevel::Error, std::move(text)}); }
    // Call it from the thread that owns the log, once the tile is done. Clearing the list means a
    // second call writes nothing.
    void Flush() {
        for (const LogEntry& e : lines_) Log::Write(e.level, e.text);
        lines_.clear();
    }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS) return;
        lines_.push_back({category == RC_LOG_ERROR ? LogLevel::Error : LogLevel::Warning,
                          "NavMesh: " + std::string(msg, static_cast<size_t>(std::max(len, 0)))});
    }

private:
    std::vector<LogEntry> lines_;
};

// Recast objects must go back through their matching rcFree function. These deleters let
// unique_ptr do that on each early return in BuildTile.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

struct Triangle {
    // Three corners, x y z each, one after another; Recast is handed &v[0], &v[3] and &v[6].
    float v[9];
    float minX, maxX, minZ, maxZ, minY, maxY;
    unsigned char area;  // Detour area id, RC_NULL_AREA for solid-only geometry
    bool blocksFloor;    // an up-facing "Not Walkable" face: clears walkable floor it lies on
};

// A solid box: its faces are triangles [first, first + 12) of the prepared list.
struct Solid {
    int first;
    float minX, maxX, minZ, maxZ;
};

// A plain holder without a destructor: data comes from Detour's allocator, and Bake must either
// dtFree it or hand it to the mesh. It stays null for a tile with nothing to walk on.
struct TileData {
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
};

std::string Describe(Vector3 v) {
    char buf[96];
    // A very large coordinate prints about forty digits, and snprintf cuts the text at the end of
    // the buffer.
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Corner i of a box has +x when bit 0 is set, +y for bit 1, +z for bit 2. Faces are wound so
// their normals point out of the box.
constexpr int kBoxFaces[12][3] = {
    {2, 6, 7}, {2, 7, 3},  // +y
    {0, 1, 5}, {0, 5, 4},  // -y
    {1, 3, 7}, {1, 7, 5},  // +x
    {0, 4, 6}, {0, 6, 2},  // -x
    {4, 5, 7}, {4, 7, 6},  // +z
    {0, 2, 3}, {0, 3, 1},  // -z
};

// Appends classified triangles and solids to the caller's lists, which must outlive it, and counts
// the pieces it turns away. Prepare feeds it the plain triangles first and then the boxes.
class Preparer {
public:
    Preparer(const NavMeshBuildSettings& s, std::vector<Triangle>& tris, std::vector<Solid>& solids)
        : walkableCos_(std::cos(s.agentSlope * Mathf::Deg2Rad)), tris_(tris), solids_(solids) {}

    // Only the first problem is kept as text; later ones raise the count, so a thousand bad pieces
    // still make one log line.
    void Reject(const std::string& what) {
        if (bad_++ == 0) firstProblem_ = what;
    }
    int bad() const { return bad_; }
    const std::string& firstProblem() const { return firstProblem_; }

    void Add(const Vector3 (&p)[3], int area) {
        const Vector3 n = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
        const float len = n.Magnitude();
        if (len <= 1e-12f) return;  // degenerate: covers nothing
        // The normalised y of the normal is the cosine of the slope. At a 45 degree limit (0.71) a
        // 30 degree face gives 0.87 and passes, a 60 degree one gives 0.5 and fails, and a face
        // pointing down is negative and fails too.
        const bool gentle = n.y / len > walkableCos_;
        Triangle tri{};
        for (int k = 0; k < 3; ++k) {
            tri.v[k * 3 + 0] = p[k].x;
            tri.v[k * 3 + 1] = p[k].y;
            tri.v[k * 3 + 2] = p[k].z;
        }
        tri.minX = std::min({p[0].x, p[1].x, p[2].x});
        tri.maxX = std::max({p[0].x, p[1].x, p[2].x});
        tri.minY = std::min({p[0].y, p[1].y, p[2].y});
        tri.maxY = std::max({p[0].y, p[1].y, p[2].y});
        tri.minZ = std::min({p[0].z, p[1].z, p[2].z});
        tri.maxZ = std::max({p[0].z, p[1].z, p[2].z});
        if (area == NavMesh::NotWalkableArea) {
            tri.area = RC_NULL_AREA;
            tri.blocksFloor = gentle;
        } else {
            // Steep and down-facing triangles stay in the list without an area, so they still act
            // as obstacles in the heightfield.
            tri.area = gentle ? ToDetourArea(area) : RC_NULL_AREA;
            tri.blocksFloor = false;
        }
        tris_.push_back(tri);
    }

    // Turns a box into 12 outward-facing triangles and, if all of them survive, a Solid that
    // SolidFiller can fill. A bad area, a non-finite corner or a zero size rejects the whole box
    // before a triangle is added.
    void AddBox(const NavMeshBuildInput::Box& b, size_t index) {
        const std::string which = "box " + std::to_string(index);
        if (b.area < 0 || b.area >= NavMesh::AreaCount) return Reject(which + " has area " + std::to_string(b.area));
        // A negative size would swap corners and turn the faces inward, so just its magnitude
        // counts.
        const Vector3 h(std::fabs(b.size.x) * 0.5f, std::fabs(b.size.y) * 0.5f, std::fabs(b.size.z) * 0.5f);
        Vector3 corner[8];
        for (int i = 0; i < 8; ++i) {
            // The bits of i pick the signs: corner 5 has bits 0 and 2 set and lies at +x, -y, +z.
            const Vector3 local(b.center.x + ((i & 1) ? h.x : -h.x), b.center.y + ((i & 2) ? h.y : -h.y),
                                b.center.z + ((i & 4) ? h.z : -h.z));
            corner[i] = b.localToWorld.MultiplyPoint3x4(local);
            if (!Finite(corner[i])) return Reject(which + " has corner " + Describe(corner[i]));
        }
        // A NaN size slips through these comparisons; the finite test on the corners above has
        // already caught it.
        if (h.x <= 0 || h.y <= 0 || h.z <= 0) return Reject(which + " has no volume");
        const Matrix4x4& m = b.localToWorld;
        const bool mirrored =
            Vector3::Dot(Vector3::Cross(m.MultiplyVector(Vector3::right), m.MultiplyVector(Vector3::up)),
                         m.MultiplyVector(Vector3::forward)) < 0;
        const size_t before = tris_.size();
        for (const auto& f : kBoxFaces) {
            // A mirroring transform would point the normals into the box and cost the top its
            // floor, so two corners of each face trade places.
            const Vector3 p[3] = {corner[f[0]], corner[mirrored ? f[2] : f[1]], corner[mirrored ? f[1] : f[2]]};
            Add(p, b.area);
        }
        // Add drops degenerate faces, and SolidFiller reads exactly 12 triangles in a row from
        // first, so a short run must not be registered.
        if (tris_.size() - before != 12) {  // a collapsed box: keep its faces, skip the fill
            return;
        }
        Solid solid{static_cast<int>(before), tris_[before].minX, tris_[before].maxX, tris_[before].minZ,
                    tris_[before].maxZ};
        for (size_t i = before; i < tris_.size(); ++i) {
            solid.minX = std::min(solid.minX, tris_[i].minX);
            solid.maxX = std::max(solid.maxX, tris_[i].maxX);
            solid.minZ = std::min(solid.minZ, tris_[i].minZ);
            solid.maxZ = std::max(solid.maxZ, tris_[i].maxZ);
        }
        solids_.push_back(solid);
    }

private:
    float walkableCos_;
    std::vector<Triangle>& tris_;
    std::vector<Solid>& solids_;
    int bad_ = 0;
    std::string firstProblem_;
};

// Validates the input and classifies every triangle. Bad triangles and boxes are skipped with one
// log line (the rest of the city still bakes); a structural mismatch refuses the bake.
bool Prepare(const NavMeshBuildSettings& s, const NavMeshBuildInput& in, std::vector<Triangle>& tris,
             std::vector<Solid>& solids) {
    const size_t triCount = in.indices.size() / 3;
    // Both counts must agree before the loop below, which reads three indices and one area for
    // each triangle.
    if (in.indices.size() % 3 != 0 || in.areas.size() != triCount) {
        Log::Error("NavMesh: bake refused: " + std::to_string(in.indices.size()) + " indices and " +
                   std::to_string(in.areas.size()) + " areas do not describe whole triangles with one area each");
        return false;
    }
    tris.clear();
    solids.clear();
    // Each box adds at most 12 triangles, so this is an upper bound and the list does not have to
    // regrow.
    tris.reserve(triCount + in.boxes.size() * 12);
    Preparer prep(s, tris, solids);
    for (size_t t = 0; t < triCount; ++t) {
        const std::string which = "triangle " + std::to_string(t);
        const int a = in.areas[t];
        if (a < 0 || a >= NavMesh::AreaCount) {
            prep.Reject(which + " has area " + std::to_string(a));
            continue;
        }
        Vector3 p[3];
        bool ok = true;
        // The loop ends at the first bad corner, so a triangle is counted once however many of its
        // corners are wrong.
        for (int k = 0; k < 3 && ok; ++k) {
            const int idx = in.indices[t * 3 + static_cast<size_t>(k)];
            if (idx < 0 || static_cast<size_t>(idx) >= in.vertices.size()) {
                prep.Reject(which + " uses vertex " + std::to_string(idx));
                ok = false;
            } else if (p[k] = in.vertices[static_cast<size_t>(idx)]; !Finite(p[k])) {
                prep.Reject(which + " has vertex " + Describe(p[k]));
                ok = false;
            }
        }
        if (ok) prep.Add(p, a);
    }
    for (size_t b = 0; b < in.boxes.size(); ++b) prep.AddBox(in.boxes[b], b);
    if (prep.bad() > 0)
        Log::Error("NavMesh: " + std::to_string(prep.bad()) + " bad pieces skipped (first: " + prep.firstProblem() +
                   "); areas are 0.." + std::to_string(NavMesh::AreaCount - 1));
    return true;
}

// Assigns Detour flag bits to the walkable areas present, in area order.
AreaFlags AssignFlags(const std::vector<Triangle>& tris, int& distinct) {
    // Areas are marked first and numbered afterwards, so the bits depend on which areas occur and
    // not on the order of the triangles. Areas 0, 3 and 5 get flags 1, 2 and 4.
    std::array<bool, NavMesh::AreaCount> present{};
    for (const Triangle& t : tris)
        if (t.area != RC_NULL_AREA) present[static_cast<size_t>(FromDetourArea(t.area))] = true;
    AreaFlags flags;
    distinct = 0;
    std::string shared;
    for (int a = 0; a < NavMesh::AreaCount; ++a) {
        if (!present[static_cast<size_t>(a)]) continue;
        // The 16th area takes bit 15, the last one in a 16-bit flag, and each area after it lands
        // on that same bit.
        const int bit = std::min(distinct, 15);
        if (distinct >= 16) shared += (shared.empty() ? "" : ", ") + std::to_string(a);
        flags.flagOfArea[static_cast<size_t>(a)] = static_cast<uint16_t>(1u << bit);
        ++distinct;
    }
    if (distinct > 16)
        Log::Warning("NavMesh: " + std::to_string(distinct) +
                     " walkable areas in one mesh; the mesh tells 16 apart, so areas " + shared +
                     " share a filter bit with the 16th");
    return flags;
}

// Rasterising only sees a box's faces, which would leave it hollow (floors inside buildings).
// Fill every column whose centre lies inside the box from its lowest to its highest face. The
// fill is not walkable; where it meets the top face the top's area stays.
class SolidFiller {
public:
    // Works in two passes: the faces are projected onto the columns to find the lowest and highest
    // crossing, then one span per column is added. It expects the box's faces to be in the
    // heightfield already.
    void Fill(rcContext& ctx, rcHeightfield& hf, const std::vector<Triangle>& tris, const Solid& solid) {
        // Columns are clipped to the heightfield, since a box may reach past the tile. With 0.25 m
        // cells and bmin at 0, minX 1.1 falls in column 4.
        const int x0 = std::max(0, static_cast<int>(std::floor((solid.minX - hf.bmin[0]) / hf.cs)));
        const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((solid.maxX - hf.bmin[0]) / hf.cs)));
        const int z0 = std::max(0, static_cast<int>(std::floor((solid.minZ - hf.bmin[2]) / hf.cs)));
        const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((solid.maxZ - hf.bmin[2]) / hf.cs)));
        if (x0 > x1 || z0 > z1) return;
        const int w = x1 - x0 + 1, h = z1 - z0 + 1;
        // Starting with lo above hi marks a column as not crossed yet; the second pass skips
        // columns left that way.
        lo_.assign(static_cast<size_t>(w * h), FLT_MAX);
        hi_.assign(static_cast<size_t>(w * h), -FLT_MAX);
        for (int i = solid.first; i < solid.first + 12; ++i) {
            const Triangle& t = tris[static_cast<size_t>(i)];
            const float* v = t.v;
            const float e0x = v[3] - v[0], e0z = v[5] - v[2], e1x = v[6] - v[0], e1z = v[8] - v[2];
            // Twice the signed area of the face seen from above. It is close to zero for a
            // vertical face, and dividing by it would blow up.
            const float det = e0x * e1z - e0z * e1x;
            if (std::fabs(det) < 1e-9f) continue;  // a wall: seen edge-on from above, it covers no centre
            const float inv = 1.0f / det;
            const int fx0 = std::max(x0, static_cast<int>(std::floor((t.minX - hf.bmin[0]) / hf.cs)));
            const int fx1 = std::min(x1, static_cast<int>(std::floor((t.maxX - hf.bmin[0]) / hf.cs)));
            const int fz0 = std::max(z0, static_cast<int>(std::floor((t.minZ - hf.bmin[2]) / hf.cs)));
            const int fz1 = std::min(z1, static_cast<int>(std::floor((t.maxZ - hf.bmin[2]) / hf.cs)));
            for (int z = fz0; z <= fz1; ++z) {
                const float pz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs - v[2];
                for (int x = fx0; x <= fx1; ++x) {
                    const float px = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs - v[0];
                    // Barycentric position of the column's centre line in the face, seen from above.
                    const float u = (px * e1z - pz * e1x) * inv;
                    const float s = (e0x * pz - e0z * px) * inv;
                    // The small tolerance keeps a centre lying right on the seam between two faces
                    // from being missed by both. Being counted by both does no harm, as lo and hi
                    // are a minimum and a maximum.
                    if (u < -1e-5f || s < -1e-5f || u + s > 1 + 1e-5f) continue;
                    const float y = v[1] + u * (v[4] - v[1]) + s * (v[7] - v[1]);
                    const size_t cell = static_cast<size_t>((z - z0) * w + (x - x0));
                    // A vertical line through a box enters at one face and leaves at another, so
                    // the minimum and maximum over all faces bound the solid part, tilted boxes
                    // included.
                    lo_[cell] = std::min(lo_[cell], y);
                    hi_[cell] = std::max(hi_[cell], y);
                }
            }
        }
        const float ich = 1.0f / hf.ch;
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const size_t cell = static_cast<size_t>((z - z0) * w + (x - x0));
                if (lo_[cell] > hi_[cell]) continue;
                // Quantised as Recast quantises a flat face, so the fill's top meets the face's.
                const int smin =
                    std::clamp(static_cast<int>(std::floor((lo_[cell] - hf.bmin[1]) * ich)), 0, RC_SPAN_MAX_HEIGHT - 1);
                // The top is rounded down and raised by one, so a span is at least one cell tall.
                // With 0.1 m cells, heights 0.05 to 3.05 above bmin become the span 0 to 31.
                const int smax = std::clamp(static_cast<int>(std::floor((hi_[cell] - hf.bmin[1]) * ich)) + 1, smin + 1,
                                            RC_SPAN_MAX_HEIGHT);
                rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                          RC_NULL_AREA, 0);
            }
    }

private:
    std::vector<float> lo_, hi_;
};

// Indices into the shared triangle and solid lists; a piece near a tile edge is listed in several
// tiles.
struct TileInput {
    std::vector<int> tris;
    std::vector<int> solids;
};

// Bakes one tile through the Recast stages. False means a failure; true with out.data still null
// means the tile has no walkable surface, which is no error. It reads shared data but writes only
// to ctx and out, so several threads can run it at once.
bool BuildTile(BakeContext& ctx, const rcConfig& base, const NavMeshBuildSettings& s, const std::vector<Triangle>& tris,
               const std::vector<Solid>& solids, const TileInput& mine, int tx, int ty, const float* origin,
               float tileWorld, const AreaFlags& flags, TileData& out) {
    rcConfig cfg = base;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The tile is widened by the border on all sides. With 32 m tiles, a 1.25 m border and the
    // origin at 0, tile 1 covers 30.75 to 65.25.
    cfg.bmin[0] = origin[0] + static_cast<float>(tx) * tileWorld - border;
    cfg.bmin[1] = base.bmin[1];
    cfg.bmin[2] = origin[2] + static_cast<float>(ty) * tileWorld - border;
    cfg.bmax[0] = origin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    cfg.bmax[1] = base.bmax[1];
    cfg.bmax[2] = origin[2] + static_cast<float>(ty + 1) * tileWorld + border;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    bool anyWalkable = false;
    // Merge threshold 0: where surfaces stack, the upper one gives the area (a footpath on a road);
    // only exactly level surfaces fall back to the higher area index.
    for (int i : mine.tris) {
        const Triangle& t = tris[static_cast<size_t>(i)];
        if (!rcRasterizeTriangle(&ctx, &t.v[0], &t.v[3], &t.v[6], t.area, *solid, 0)) return false;
        anyWalkable = anyWalkable || t.area != RC_NULL_AREA;
    }
    // Obstacles alone give no polygons, so the remaining stages are skipped.
    if (!anyWalkable) return true;
    SolidFiller filler;
    // Filling must come before the filters: it buries floors inside the box, which would otherwise
    // pass as open ground with enough head room.
    for (int i : mine.solids) filler.Fill(ctx, *solid, tris, solids[static_cast<size_t>(i)]);
    // This filter can make spans walkable while the next two take walkability away, so it runs
    // first and cannot undo their work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
    // The compact form replaces the heightfield from here on, so its memory is released before the
    // later stages allocate theirs.
    solid.reset();
    // Where a flat "Not Walkable" piece lies level with walkable ground, the walkable side wins the
    // rasterising; clear the floor under it explicitly.
    for (int i : mine.tris) {
        const Triangle& t = tris[static_cast<size_t>(i)];
        // One cell of margin up and down catches floor whose height was rounded. It has to happen
        // before the erosion, so agents also keep their radius away from the blocked piece.
        if (t.blocksFloor) rcMarkConvexPolyArea(&ctx, t.v, 3, t.minY - cfg.ch, t.maxY + cfg.ch, RC_NULL_AREA, *chf);
    }
    // Walkable ground shrinks by the agent radius, which lets an agent be treated as a point on
    // the finished mesh. A radius of 0 cells leaves nothing to erode.
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    // The regions are grown from this distance field, so it must be built first.
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
    if (cset->nconts == 0) return true;
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    if (pmesh->npolys == 0) return true;
    // Vertex indices are 16 bits wide and 0xffff is reserved to mean none.
    if (pmesh->nverts >= 0xffff) {
        ctx.Error("NavMesh: tile (" + std::to_string(tx) + ", " + std::to_string(ty) +
                  ") has too many vertices; bake with a smaller tileSize");
        return false;
    }
    // Queries filter by these flags, so each polygon gets the bit of its area; with no flag set it
    // would match no filter.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = flags.flagOfArea[static_cast<size_t>(FromDetourArea(pmesh->areas[i]))];

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These are metres, unlike the cell counts of the same names in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    // The polygon mesh's bounds no longer include the border that cfg.bmin has, and Detour needs
    // the tile's own extent.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
        ctx.Error("NavMesh: tile (" + std::to_string(tx) + ", " + std::to_string(ty) + ") could not be packed");
        return false;
    }
    out.polygons = pmesh->npolys;
    return true;
}

// The tests are phrased as what must hold, so a NaN makes them false and is refused as well.
bool SettingsValid(const NavMeshBuildSettings& s) {
    const bool ok = s.agentRadius >= 0 && s.agentHeight > 0 && s.agentClimb >= 0 && s.agentSlope > 0 &&
                    s.agentSlope < 90 && s.cellSize > 0 && s.cellHeight > 0 && s.tileSize >= 0 && s.minRegionArea >= 0;
    if (!ok)
        Log::Error(
            "NavMesh: bake refused: settings out of range (radius >= 0, height > 0, climb >= 0, slope in (0, 90), "
            "cell size and height > 0, tile size >= 0)");
    return ok;
}

}  // namespace

// Returns early with a log line on each problem. The mesh is moved into the result as the last
// step, after all tiles were added, so a partly filled mesh does not get out.
BakedNavMesh Bake(const NavMeshBuildSettings& s, const NavMeshBuildInput& input) {
    BakedNavMesh result;
    if (!SettingsValid(s)) return result;
    std::vector<Triangle> tris;
    std::vector<Solid> solids;
    if (!Prepare(s, input, tris, solids)) return result;
    int distinct = 0;
    result.flags = AssignFlags(tris, distinct);
    // Passing this test also means tris has at least one entry, which the bounds below rely on
    // when they read tris[0].
    if (distinct == 0) {
        Log::Warning("NavMesh: nothing to bake: no walkable surface among " + std::to_string(input.triangleCount()) +
                     " triangles and " + std::to_string(input.boxes.size()) + " boxes");
        return result;
    }

    float bmin[3] = {tris[0].minX, tris[0].minY, tris[0].minZ};
    float bmax[3] = {tris[0].maxX, tris[0].maxY, tris[0].maxZ};
    for (const Triangle& t : tris) {
        bmin[0] = std::min(bmin[0], t.minX);
        bmin[1] = std::min(bmin[1], t.minY);
        bmin[2] = std::min(bmin[2], t.minZ);
        bmax[0] = std::max(bmax[0], t.maxX);
        bmax[1] = std::max(bmax[1], t.maxY);
        bmax[2] = std::max(bmax[2], t.maxZ);
    }
    // Head room above the highest floor, so agents standing on it fit in the heightfield.
    bmax[1] += s.agentHeight;
    // Recast keeps span heights in 13 bits, 8191 cells at most. That is about 819 m with 0.1 m
    // cells, head room included.
    if ((bmax[1] - bmin[1]) / s.cellHeight >= static_cast<float>(RC_SPAN_MAX_HEIGHT)) {
        Log::Error("NavMesh: bake refused: the world is " + std::to_string(static_cast<int>(bmax[1] - bmin[1])) +
                   " m tall, more than " + std::to_string(RC_SPAN_MAX_HEIGHT) + " cells of " +
                   std::to_string(s.cellHeight) + " m");
        return result;
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Height and radius round up and climb rounds down, so rounding does not let an agent through
    // a gap or up a step too big for it. The defaults give 20, 4 and 2 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    // Taking off 1e-4 keeps a quotient that floating point left a hair above a whole number from
    // costing an extra cell.
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs - 1e-4f));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Recast counts regions in cells: 2 square metres at 0.25 m per cell are 2 / 0.0625 = 32.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    // Only the height range is shared by all tiles; BuildTile sets x and z for its own tile.
    cfg.bmin[1] = bmin[1];
    cfg.bmax[1] = bmax[1];

    int gridW = 0, gridH = 0;
    rcCalcGridSize(bmin, bmax, cfg.cs, &gridW, &gridH);
    // 32 m at 0.25 m per cell makes 128 cells. A tile size of 0 takes the longer side of the grid,
    // so one tile covers everything.
    int tileCells = s.tileSize > 0 ? static_cast<int>(std::ceil(s.tileSize / cfg.cs - 1e-4f)) : std::max(gridW, gridH);
    tileCells = std::max(tileCells, 16);
    // Rounds up so the last partial tile is kept: 300 cells with 128 per tile need 3 tiles.
    const int tilesX = (gridW + tileCells - 1) / tileCells;
    const int tilesZ = (gridH + tileCells - 1) / tileCells;
    const float tileWorld = static_cast<float>(tileCells) * cfg.cs;
    cfg.tileSize = tileCells;
    // The border holds neighbouring geometry, so erosion and contours at a tile's edge see what
    // lies beyond it. With a radius of 2 it is 5 cells, and the width becomes 128 + 10 = 138.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = tileCells + cfg.borderSize * 2;
    cfg.height = tileCells + cfg.borderSize * 2;
    // The product is formed in 64 bits here; the int products further down rely on this limit.
    if (static_cast<long long>(tilesX) * tilesZ > (1 << 16)) {
        Log::Error("NavMesh: bake refused: " + std::to_string(tilesX) + " x " + std::to_string(tilesZ) +
                   " tiles; use a larger tileSize");
        return result;
    }

    // Each piece goes to every tile its bounds touch, borders included.
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    std::vector<TileInput> perTile(static_cast<size_t>(tilesX * tilesZ));
    auto bin = [&](float minX, float maxX, float minZ, float maxZ, auto&& add) {
        // With 32 m tiles, a 1.25 m border and bmin at 0, a triangle from x 31 to 31.5 reaches
        // 32.75 and goes to tiles 0 and 1. Clamping keeps pieces at the world's edge inside the
        // grid.
        const int x0 = std::clamp(static_cast<int>(std::floor((minX - border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        const int x1 = std::clamp(static_cast<int>(std::floor((maxX + border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        const int z0 = std::clamp(static_cast<int>(std::floor((minZ - border - bmin[2]) / tileWorld)), 0, tilesZ - 1);
        const int z1 = std::clamp(static_cast<int>(std::floor((maxZ + border - bmin[2]) / tileWorld)), 0, tilesZ - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) add(perTile[static_cast<size_t>(z * tilesX + x)]);
    };
    for (size_t i = 0; i < tris.size(); ++i) {
        const Triangle& t = tris[i];
        bin(t.minX, t.maxX, t.minZ, t.maxZ, [&](TileInput& tile) { tile.tris.push_back(static_cast<int>(i)); });
    }
    for (size_t i = 0; i < solids.size(); ++i) {
        const Solid& b = solids[i];
        bin(b.minX, b.maxX, b.minZ, b.maxZ, [&](TileInput& tile) { tile.solids.push_back(static_cast<int>(i)); });
    }

    // Tiles are independent: worker threads bake them while this thread hands out progress and
    // log lines in tile order, so the outcome never depends on the scheduling.
    const int total = tilesX * tilesZ;
    // One slot per tile. A worker fills ctx, data and ok and then sets done under the mutex; the
    // calling thread reads the slot after it has seen done.
    struct TileJob {
        BakeContext ctx;
        TileData data;
        bool ok = true;
        bool done = false;
    };
    std::vector<TileJob> jobs(static_cast<size_t>(total));
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (int i = next++; i < total && !stop; i = next++) {
            TileJob& job = jobs[static_cast<size_t>(i)];
            const TileInput& mine = perTile[static_cast<size_t>(i)];
            // A tile without triangles keeps ok true and data null, so it counts as done and adds
            // nothing to the mesh. Tile i sits at column i % tilesX and row i / tilesX, matching
            // the layout bin uses.
            if (!mine.tris.empty())
                job.ok = BuildTile(job.ctx, cfg, s, tris, solids, mine, i % tilesX, i / tilesX, bmin, tileWorld,
                                   result.flags, job.data);
            if (!job.ok) stop = true;
            std::lock_guard lock(mutex);
            job.done = true;
            finished.notify_all();
        }
    };
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // More threads than tiles would find no work, so the count is capped at total.
    const int threads = std::clamp(s.workerThreads > 0 ? s.workerThreads : hardware, 1, total);
    std::vector<std::thread> workers;
    if (threads > 1)
        for (int t = 0; t < threads; ++t) workers.emplace_back(work);
    if (threads == 1) work();

    std::vector<TileData> tiles;
    std::vector<std::pair<int, int>> tileCoords;
    bool failed = false;
    int maxPolys = 0;
    for (int i = 0; i < total; ++i) {
        TileJob& job = jobs[static_cast<size_t>(i)];
        {
            // The lock is held for the wait alone; logging and the progress callback run without
            // it and do not hold up the workers.
            std::unique_lock lock(mutex);
            // Every tile before a failed one was handed out before it, so this wait ends.
            finished.wait(lock, [&] { return job.done; });
        }
        job.ctx.Flush();
        const int x = i % tilesX, z = i / tilesX;
        if (!job.ok) {
            Log::Error("NavMesh: bake failed in tile (" + std::to_string(x) + ", " + std::to_string(z) + ")");
            failed = true;
            break;
        }
        if (job.data.data) {
            tiles.push_back(job.data);
            // Ownership passes to tiles; clearing the pointer keeps the clean-up after the join
            // from freeing the same data again.
            job.data.data = nullptr;
            tileCoords.emplace_back(x, z);
            maxPolys = std::max(maxPolys, tiles.back().polygons);
        }
        // Empty tiles count too, so the share rises evenly: with 4 tiles it reports 0.25, 0.5,
        // 0.75 and 1.
        if (s.progress) s.progress(static_cast<float>(i + 1) / static_cast<float>(total));
    }
    stop = true;
    // The workers refer to locals of this function, so they must have ended before it returns and
    // before leftover tile data is freed.
    for (std::thread& w : workers) w.join();
    for (TileJob& job : jobs) dtFree(job.data.data);  // tiles never handed over (after a failure)
    // Valid only while the tiles still belong to this function; once addTile has taken one, the
    // mesh frees it.
    auto freeTiles = [&tiles] {
        for (TileData& t : tiles) dtFree(t.data);
        tiles.clear();
    };
    if (failed) {
        freeTiles();
        return result;
    }
    if (tiles.empty()) {
        Log::Warning("NavMesh: nothing to bake: the walkable surfaces are too small or too cramped for the agent");
        return result;
    }

    // Counts round up to a power of two and the bits to number them follow: 1369 tiles become 2048
    // and need 11 bits, 300 polygons become 512 and need 9.
    const int tileBits = static_cast<int>(std::bit_width(std::bit_ceil(static_cast<unsigned>(tiles.size())) - 1));
    const int polyBits = static_cast<int>(std::bit_width(std::bit_ceil(static_cast<unsigned>(maxPolys)) - 1));
    // A 32-bit polygon reference holds tile, polygon and a salt that exposes stale references;
    // Detour wants at least 10 bits for the salt, which leaves 22.
    if (tileBits + polyBits > 22) {
        Log::Error("NavMesh: bake refused: " + std::to_string(tiles.size()) + " tiles of up to " +
                   std::to_string(maxPolys) + " polygons do not fit polygon references; change tileSize");
        freeTiles();
        return result;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    dtNavMeshParams params{};
    // The same origin and tile size as in BuildTile, so Detour finds each tile at the position it
    // was baked for.
    rcVcopy(params.orig, bmin);
    params.tileWidth = tileWorld;
    params.tileHeight = tileWorld;
    params.maxTiles = static_cast<int>(std::bit_ceil(static_cast<unsigned>(tiles.size())));
    params.maxPolys = static_cast<int>(std::bit_ceil(static_cast<unsigned>(maxPolys)));
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        Log::Error("NavMesh: the navigation mesh could not be set up");
        freeTiles();
        return result;
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        // DT_TILE_FREE_DATA hands the buffer to the mesh, but only when the call succeeds.
        if (dtStatusFailed(mesh->addTile(tiles[i].data, tiles[i].size, DT_TILE_FREE_DATA, 0, nullptr))) {
            Log::Error("NavMesh: tile (" + std::to_string(tileCoords[i].first) + ", " +
                       std::to_string(tileCoords[i].second) + ") could not be added");
            // Tile i and those after it still belong to this function; the earlier ones are freed
            // along with the mesh when it goes out of scope.
            for (size_t j = i; j < tiles.size(); ++j) dtFree(tiles[j].data);
            return result;
        }
        result.polygonCount += tiles[i].polygons;
    }
    result.tileCount = static_cast<int>(tiles.size());
    result.mesh = std::move(mesh);
    return result;
}

}  // namespace engine::nav_internal
