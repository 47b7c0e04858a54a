// Baked navigation files: what a digest covers, the round trip through a file, a bake beside the
// game, and files that must be refused (truncated, foreign, forged) without touching the mesh.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/nav/NavMeshBakeJob.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/nav/internal/NavMeshFileFormat.h"
#include "engine/nav/internal/NavMeshSystem.h"
#include "tests/engine/nav/NavTestWorld.h"

namespace nav_test {
namespace {
using engine::NavMesh;
using engine::NavMeshFile;
using engine::NavMeshFileStatus;
using engine::Vector3;
namespace fs = std::filesystem;

std::vector<unsigned char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteAll(const fs::path& p, const std::vector<unsigned char>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Header fields by byte offset: 8 magic, 4 version, 8 digest, 8 settings, then the mesh origin (52)
// and the tile width (64) and height (68).
void PutFloat(std::vector<unsigned char>& b, size_t at, float v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// The mesh as comparable numbers: welded triangles with their areas.
struct Shape {
    std::vector<Vector3> vertices;
    std::vector<int> indices, areas;
};
Shape ShapeOfMesh() {
    engine::NavMeshTriangulation t = NavMesh::CalculateTriangulation();
    return {t.vertices, t.indices, t.areas};
}
void ExpectSameShape(const Shape& a, const Shape& b) {
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(a.vertices[i].x, b.vertices[i].x);
        EXPECT_EQ(a.vertices[i].y, b.vertices[i].y);
        EXPECT_EQ(a.vertices[i].z, b.vertices[i].z);
    }
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.areas, b.areas);
}

class NavFileTest : public NavWorldTest {
protected:
    void SetUp() override {
        NavWorldTest::SetUp();
        dir = fs::temp_directory_path() /
              ("citydrive-navfile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "world.navmesh").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Bakes the shared world and saves it; returns the digest it was saved with.
    uint64_t BakeAndSave() {
        MakeWorld();
        const engine::NavMeshBuildInput input = NavMesh::CollectSources();
        const uint64_t digest = engine::NavMeshBakeDigest({}, input);
        EXPECT_TRUE(NavMesh::Build({}, input));
        EXPECT_TRUE(NavMeshFile::Save(file, digest));
        return digest;
    }

    fs::path dir;
    std::string file;
};

TEST_F(NavFileTest, ASavedMeshLoadsBackTheSameAndAnswersQueries) {
    const uint64_t digest = BakeAndSave();
    const Shape baked = ShapeOfMesh();
    EXPECT_FALSE(fs::exists(file + ".part")) << "the temporary file is renamed away";
    NavMesh::Clear();
    ASSERT_FALSE(NavMesh::HasMesh());

    std::string problem = "?";
    EXPECT_EQ(NavMeshFile::Load(file, digest, &problem), NavMeshFileStatus::Loaded);
    EXPECT_TRUE(problem.empty());
    ASSERT_TRUE(NavMesh::HasMesh());
    // The load says what it holds in the bake's words: the same tiles and polygons.
    std::string bakedLine;
    for (const engine::LogEntry& e : log().Entries())
        if (e.text.rfind("NavMesh: baked ", 0) == 0) bakedLine = e.text;
    ASSERT_FALSE(bakedLine.empty());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "NavMesh: loaded " + bakedLine.substr(15)));
    ExpectSameShape(baked, ShapeOfMesh());
    // Areas survive: the footpath strip is still footpath, the ground still walkable.
    engine::NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({7, 0.1f, 0}, hit, 0.5f, NavMesh::AllAreas));
    EXPECT_EQ(hit.mask, footpath);
    engine::NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 8}, {7, 0.1f, -8}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, engine::NavMeshPathStatus::PathComplete);
}

TEST_F(NavFileTest, ATiledMeshRoundTripsEveryTile) {
    MakeWorld();
    engine::NavMeshBuildSettings s;
    s.tileSize = 8;
    const engine::NavMeshBuildInput input = NavMesh::CollectSources();
    const uint64_t digest = engine::NavMeshBakeDigest(s, input);
    ASSERT_TRUE(NavMesh::Build(s, input));
    const Shape baked = ShapeOfMesh();
    ASSERT_TRUE(NavMeshFile::Save(file, digest));
    NavMesh::Clear();
    ASSERT_EQ(NavMeshFile::Load(file, digest), NavMeshFileStatus::Loaded);
    ExpectSameShape(baked, ShapeOfMesh());
    // The loaded mesh keeps the bake's settings: the tile size is not the default's.
    EXPECT_NE(engine::NavMeshFileStatus::Loaded, NavMeshFile::Load(file, engine::NavMeshBakeDigest({}, input)));
}

TEST_F(NavFileTest, TheDigestFollowsEveryShapingInputAndNothingElse) {
    MakeWorld();
    const engine::NavMeshBuildInput input = NavMesh::CollectSources();
    const uint64_t base = engine::NavMeshBakeDigest({}, input);
    EXPECT_EQ(base, engine::NavMeshBakeDigest({}, NavMesh::CollectSources())) << "same world, same digest";

    engine::NavMeshBuildSettings unshaping;
    unshaping.workerThreads = 3;
    unshaping.progress = [](float) {};
    EXPECT_EQ(base, engine::NavMeshBakeDigest(unshaping, input));

    struct Case {
        const char* what;
        std::function<void(engine::NavMeshBuildSettings&, engine::NavMeshBuildInput&)> change;
    };
    const Case cases[] = {
        {"agent radius", [](auto& s, auto&) { s.agentRadius = 0.4f; }},
        {"agent height", [](auto& s, auto&) { s.agentHeight = 1.8f; }},
        {"climb", [](auto& s, auto&) { s.agentClimb = 0.3f; }},
        {"slope", [](auto& s, auto&) { s.agentSlope = 40; }},
        {"cell size", [](auto& s, auto&) { s.cellSize = 0.3f; }},
        {"cell height", [](auto& s, auto&) { s.cellHeight = 0.2f; }},
        {"tile size", [](auto& s, auto&) { s.tileSize = 16; }},
        {"region area", [](auto& s, auto&) { s.minRegionArea = 3; }},
        {"a box moved", [](auto&, auto& in) { in.boxes[1].center.x += 0.01f; }},
        {"a box resized", [](auto&, auto& in) { in.boxes[2].size.z += 0.01f; }},
        {"a box's area", [](auto&, auto& in) { in.boxes[0].area = kRoadArea; }},
        {"a box's transform", [](auto&, auto& in) { in.boxes[3].localToWorld.m[0][3] += 1; }},
        {"a box more", [](auto&, auto& in) { in.AddBox(engine::Matrix4x4::Identity(), {}, Vector3::one, 0); }},
        {"a triangle more",
         [](auto&, auto& in) {
             in.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0);
         }},
    };
    for (const Case& c : cases) {
        engine::NavMeshBuildSettings s;
        engine::NavMeshBuildInput in = input;
        c.change(s, in);
        EXPECT_NE(base, engine::NavMeshBakeDigest(s, in)) << c.what;
    }
    // A triangle's area and corner count too.
    engine::NavMeshBuildInput a = input, b = input;
    a.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0);
    b.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, kFootpathArea);
    EXPECT_NE(engine::NavMeshBakeDigest({}, a), engine::NavMeshBakeDigest({}, b));
}

// Every refusal leaves the world's mesh exactly as it was.
TEST_F(NavFileTest, DamagedOrForeignFilesAreRefusedAndTheMeshStays) {
    const uint64_t digest = BakeAndSave();
    const std::vector<unsigned char> good = ReadAll(file);
    ASSERT_GT(good.size(), engine::nav_internal::kBakedHeaderBytes + 16);
    const Shape before = ShapeOfMesh();

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        NavMeshFileStatus expected;
        const char* problem;
    };
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, NavMeshFileStatus::Damaged, "not a navigation file"},
        {"magic", [](auto& b) { b[0] = 'X'; }, NavMeshFileStatus::Damaged, "not a navigation file"},
        {"version", [](auto& b) { b[8] = 99; }, NavMeshFileStatus::Damaged, "unknown version"},
        {"header cut", [](auto& b) { b.resize(40); }, NavMeshFileStatus::Damaged, "truncated header"},
        {"tile cut", [](auto& b) { b.resize(b.size() - 10); }, NavMeshFileStatus::Damaged, "checksum"},
        {"a byte flipped", [](auto& b) { b[b.size() / 2] ^= 0x40; }, NavMeshFileStatus::Damaged, "checksum"},
        {"bytes added", [](auto& b) { b.push_back(0); }, NavMeshFileStatus::Damaged, "checksum"},
        {"other digest", [](auto& b) { b[12] ^= 1; }, NavMeshFileStatus::Mismatch, "other geometry"},
        // Found by the fuzz target: a vanishing tile height made every query walk endless tiles.
        {"tile height near zero", [](auto& b) { PutFloat(b, 68, 1e-30f); }, NavMeshFileStatus::Damaged,
         "bad mesh parameters"},
        {"origin out of the world", [](auto& b) { PutFloat(b, 52, 3e30f); }, NavMeshFileStatus::Damaged,
         "bad mesh parameters"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        WriteAll(file, bytes);
        std::string problem;
        EXPECT_EQ(NavMeshFile::Load(file, digest, &problem), c.expected) << c.what;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        ASSERT_TRUE(NavMesh::HasMesh()) << c.what;
        ExpectSameShape(before, ShapeOfMesh());
    }
    std::string problem;
    EXPECT_EQ(NavMeshFile::Load((dir / "absent.navmesh").string(), digest, &problem), NavMeshFileStatus::Missing);
    EXPECT_EQ(NavMeshFile::Load(dir.string(), digest, &problem), NavMeshFileStatus::Missing) << "a folder";
}

// Files whose checksum was made to fit still go through every size and index check.
TEST_F(NavFileTest, ForgedTilesWithAFittingChecksumAreRefused) {
    const uint64_t digest = BakeAndSave();
    const std::vector<unsigned char> good = ReadAll(file);
    const size_t tileAt = engine::nav_internal::kBakedHeaderBytes + 4;  // after the first tile's size
    const size_t polysAt = tileAt + ((sizeof(dtMeshHeader) + 3) & ~size_t{3});
    auto header = [&](std::vector<unsigned char>& b) { return reinterpret_cast<dtMeshHeader*>(b.data() + tileAt); };
    // Vertices come first, then polygons: the first polygon's first corner.
    auto firstPoly = [&](std::vector<unsigned char>& b) {
        const dtMeshHeader* h = header(b);
        return reinterpret_cast<dtPoly*>(b.data() + polysAt +
                                         ((12 * static_cast<size_t>(h->vertCount) + 3) & ~size_t{3}));
    };
    auto firstDetail = [&](std::vector<unsigned char>& b) {
        const dtMeshHeader* h = header(b);
        const size_t at = polysAt + ((12 * static_cast<size_t>(h->vertCount) + 3) & ~size_t{3}) +
                          sizeof(dtPoly) * static_cast<size_t>(h->polyCount) +
                          sizeof(dtLink) * static_cast<size_t>(h->maxLinkCount);
        return reinterpret_cast<dtPolyDetail*>(b.data() + at);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> forge;
        const char* problem;
    };
    const Case cases[] = {
        {"tile magic", [&](auto& b) { header(b)->magic = 0; }, "wrong magic"},
        {"more vertices than bytes", [&](auto& b) { header(b)->vertCount += 1000; }, "size does not match"},
        {"negative polygons", [&](auto& b) { header(b)->polyCount = -1; }, "negative"},
        {"off-mesh links", [&](auto& b) { header(b)->offMeshConCount = 1; }, "off-mesh"},
        {"corner outside", [&](auto& b) { firstPoly(b)->verts[0] = 60000; }, "vertex outside"},
        {"neighbour outside", [&](auto& b) { firstPoly(b)->neis[0] = 0x7000; }, "neighbour outside"},
        // Both of these once crashed a query on the loaded mesh (found by the fuzz target).
        {"no links", [&](auto& b) { header(b)->maxLinkCount = 0; }, "no room for links"},
        {"a polygon without detail", [&](auto& b) { firstDetail(b)->triCount = 0; }, "no detail triangles"},
        {"detail past the end", [&](auto& b) { firstDetail(b)->triBase = 1000; }, "detail mesh reaches outside"},
        {"corner count", [&](auto& b) { firstPoly(b)->vertCount = 9; }, "malformed polygon"},
        {"tile count", [&](auto& b) { b[engine::nav_internal::kBakedChecksumOffset - 4] = 1; },
         "bytes after the last tile"},
        {"tile size past the end", [&](auto& b) { b[engine::nav_internal::kBakedHeaderBytes + 3] = 0x7f; },
         "truncated tile"},
        {"tile count beyond the limit", [&](auto& b) { b[engine::nav_internal::kBakedChecksumOffset - 4] = 7; },
         "more tiles"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        c.forge(bytes);
        const uint64_t fitted = engine::nav_internal::BakedPayloadChecksum(
            std::span<const unsigned char>(bytes).subspan(engine::nav_internal::kBakedHeaderBytes));
        std::memcpy(bytes.data() + engine::nav_internal::kBakedChecksumOffset, &fitted, sizeof fitted);
        const engine::nav_internal::ReadResult r = engine::nav_internal::ReadBakedNavMesh(bytes, digest);
        EXPECT_EQ(r.status, NavMeshFileStatus::Damaged) << c.what;
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.what << ": " << r.problem;
        EXPECT_EQ(r.baked.mesh, nullptr) << c.what;
    }
    // Untouched bytes read fine through the same path.
    EXPECT_EQ(engine::nav_internal::ReadBakedNavMesh(good, digest).status, NavMeshFileStatus::Loaded);
}

TEST_F(NavFileTest, SavingWithoutAMeshOrIntoAMissingFolderFailsAndSaysSo) {
    EXPECT_FALSE(NavMeshFile::Save(file, 1));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                               "NavMesh: nothing to save to " + file + ": there is no navigation mesh"));
    BakeAndSave();
    const std::string nowhere = (dir / "no" / "such" / "folder" / "x.navmesh").string();
    EXPECT_FALSE(NavMeshFile::Save(nowhere, 1));
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(NavFileTest, ABakeJobRunsBesideTheGameAndInstallsTheSameMesh) {
    MakeWorld();
    const engine::NavMeshBuildInput input = NavMesh::CollectSources();
    ASSERT_TRUE(NavMesh::Build({}, input));
    const Shape direct = ShapeOfMesh();
    NavMesh::Clear();

    engine::NavMeshBuildSettings s;
    s.tileSize = 4;  // several tiles, so progress climbs in steps
    bool calledBack = false;
    s.progress = [&](float) { calledBack = true; };
    engine::NavMeshBakeJob job(s, input);
    EXPECT_FALSE(job.Install() && !job.done()) << "no install before the bake ends";
    while (!job.done()) std::this_thread::yield();
    EXPECT_FLOAT_EQ(job.progress(), 1.0f);
    EXPECT_FALSE(calledBack) << "the caller's callback would run on the bake's thread";
    ASSERT_TRUE(job.Install());
    EXPECT_FALSE(job.Install()) << "only once";
    ASSERT_TRUE(NavMesh::HasMesh());

    // The same world in one tile, installed through a job, matches the direct bake.
    engine::NavMeshBakeJob again({}, input);
    while (!again.done()) std::this_thread::yield();
    ASSERT_TRUE(again.Install());
    ExpectSameShape(direct, ShapeOfMesh());
}

TEST_F(NavFileTest, AFailedBakeJobKeepsThePreviousMeshAndAJobCanBeDroppedWhileRunning) {
    BakeAndSave();
    const Shape before = ShapeOfMesh();
    {
        engine::NavMeshBakeJob nothing({}, engine::NavMeshBuildInput{});
        while (!nothing.done()) std::this_thread::yield();
        EXPECT_FALSE(nothing.Install());
    }
    ExpectSameShape(before, ShapeOfMesh());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "NavMesh: bake failed; there is no new navigation mesh"));
    { engine::NavMeshBakeJob dropped({}, NavMesh::CollectSources()); }  // waits for its thread, installs nothing
    ExpectSameShape(before, ShapeOfMesh());
}

}  // namespace
}  // namespace nav_test
