// Physics costs next to raw Bullet on the same data.
//   BM_RaycastEngine / BM_RaycastBullet: the same rays against the same city-like triangle mesh
//     world; the raw figure calls btCollisionWorld::rayTest on the very world the engine built.
//   BM_StepEngine / BM_StepBullet: one physics step (simulation + contact collection and
//     dispatch) with 50 bodies moving in a closed arena, and the same scene built in plain Bullet.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/internal/BulletAccess.h"

namespace {

using namespace engine;

// A 16 x 16 grid of 40 m blocks: road surface plus one box-shaped building per block.
std::shared_ptr<CollisionMesh> CityTile(int blocks, float blockSize, uint64_t seed) {
    // The seed fixes the building heights, and the props placed later in CityFixture continue the
    // same random sequence.
    Random::InitState(seed);
    auto mesh = std::make_shared<CollisionMesh>();
    // Adds four vertices of its own and two triangles sharing the a-c diagonal. The base index
    // must be read before the insert: the second quad starts at 4 and gets 4, 5, 6 and 4, 6, 7.
    // Corner order sets the facing, and the calls below wind their quads so that they face up or
    // outward.
    auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        int32_t base = static_cast<int32_t>(mesh->vertices.size());
        mesh->vertices.insert(mesh->vertices.end(), {a, b, c, d});
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    for (int i = 0; i < blocks; ++i)
        for (int j = 0; j < blocks; ++j) {
            // The road quad covers the whole block and runs on under the building. With 6 quads a
            // block, 16 x 16 blocks come to 1536 quads, or 3072 triangles.
            float x0 = i * blockSize, z0 = j * blockSize, x1 = x0 + blockSize, z1 = z0 + blockSize;
            quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0});
            // For a 40 m block the margin is 8 m, so the building spans 8 to 32 and stands 16 m
            // from its neighbour.
            float m = blockSize * 0.2f, h = Random::Range(8.0f, 60.0f);
            float a = x0 + m, b = x1 - m, c = z0 + m, d = z1 - m;
            quad({a, h, c}, {a, h, d}, {b, h, d}, {b, h, c});  // roof
            // Four walls close the sides; there is no floor quad, as the road already lies there.
            quad({a, 0, c}, {a, h, c}, {b, h, c}, {b, 0, c});
            quad({b, 0, c}, {b, h, c}, {b, h, d}, {b, 0, d});
            quad({b, 0, d}, {b, h, d}, {a, h, d}, {a, 0, d});
            quad({a, 0, d}, {a, h, d}, {a, h, c}, {a, 0, c});
        }
    return mesh;
}

struct RayCase {
    Vector3 origin, direction;
};

std::vector<RayCase> MakeRays(int n) {
    // Reseeding makes the rays independent of how many random numbers the scene used.
    Random::InitState(99);
    std::vector<RayCase> rays;
    for (int i = 0; i < n; ++i) {
        // The four tiles together span -320 to 960 on x and z, so these origins fill the middle of
        // the city, round the point where the tiles meet.
        Vector3 o(Random::Range(0.0f, 640.0f), Random::Range(1.0f, 80.0f), Random::Range(0.0f, 640.0f));
        Vector3 d = Random::onUnitSphere();
        // Every other ray points steeply down. Its sideways part is at most 0.2 against 1 down, so
        // from 80 m up it meets the road within about 82 m, well inside the ray length.
        if (i % 2 == 0) d = Vector3(d.x * 0.2f, -1, d.z * 0.2f).Normalized();  // ground probes
        rays.push_back({o, d});
    }
    return rays;
}

constexpr float kRayLength = 500.0f;

class CityFixture {
public:
    CityFixture() {
        engine_ = std::make_unique<Engine>();
        auto tile = CityTile(16, 40, 5);
        for (int t = 0; t < 4; ++t) {  // four tiles of the same shared mesh, as the city lays them out
            SceneObject* o = SceneObject::Create("Tile" + std::to_string(t));
            // The integer division t / 2 picks the row and t % 2 the column: tile 1 goes to (320,
            // -320) and tile 2 to (-320, 320).
            o->transform()->SetPosition({(t % 2) * 640.0f - 320.0f, 0, (t / 2) * 640.0f - 320.0f});
            o->AddComponent<MeshCollider>()->SetSharedMesh(tile);
        }
        for (int i = 0; i < 200; ++i) {  // street furniture
            SceneObject* o = SceneObject::Create("Prop");
            o->transform()->SetPosition({Random::Range(-300.0f, 900.0f), 0.5f, Random::Range(-300.0f, 900.0f)});
            o->AddComponent<BoxCollider>();
        }
        // This has to follow the props, because MakeRays resets the shared random state and would
        // change their layout if it ran first.
        rays_ = MakeRays(1024);
        // Borrowed from the engine's physics world, so it is valid only while engine_ lives.
        bullet_ = &detail::BulletWorldOf(PhysicsWorld::Get());
    }
    const std::vector<RayCase>& rays() const { return rays_; }
    btDiscreteDynamicsWorld& bullet() { return *bullet_; }

private:
    std::unique_ptr<Engine> engine_;
    std::vector<RayCase> rays_;
    btDiscreteDynamicsWorld* bullet_ = nullptr;
};

// Both raycast benchmarks share this one city, built on first use, so they cast the same rays at
// the same world.
CityFixture& City() {
    static CityFixture city;
    return city;
}

// Each iteration casts all 1024 rays; "hits" counts the rays of one pass that hit something.
void BM_RaycastEngine(benchmark::State& state) {
    CityFixture& city = City();
    int hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        // Resetting here keeps the counter to a single pass, whatever the number of iterations.
        hits = 0;
        for (const RayCase& r : city.rays()) {
            hits += Physics::Raycast(r.origin, r.direction, hit, kRayLength);
            benchmark::DoNotOptimize(hit);
        }
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(city.rays().size()));
}
BENCHMARK(BM_RaycastEngine);

void BM_RaycastBullet(benchmark::State& state) {
    CityFixture& city = City();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const RayCase& r : city.rays()) {
            btVector3 from(r.origin.x, r.origin.y, r.origin.z);
            // Bullet casts between two points, not along a direction. The directions are unit
            // length, so this end point gives the same 500 m reach as the engine call.
            Vector3 end = r.origin + r.direction * kRayLength;
            btVector3 to(end.x, end.y, end.z);
            // A fresh callback is needed for each ray: it keeps the closest hit fraction so far,
            // and a reused one would ignore any hit farther along than the last.
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            city.bullet().rayTest(from, to, cb);
            hits += cb.hasHit();
            benchmark::DoNotOptimize(cb.m_hitPointWorld);
        }
    }
    // Reported under the same name as in the engine benchmark, so the two hit counts can be
    // compared as a check that both did the same work.
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(city.rays().size()));
}
BENCHMARK(BM_RaycastBullet);

// ---- one step with N moving bodies (50 as before; 10, 100 and 1000 for the cost per body) ----
constexpr float kArena = 10.0f;

void BM_StepEngine(benchmark::State& state) {
    Engine engine;
    Random::InitState(3);
    // No gravity, full bounciness and no friction are there to keep the bodies moving, so that
    // late steps have work much like the early ones.
    Physics::SetGravity(Vector3::zero);
    auto bouncy = std::make_shared<PhysicMaterial>();
    bouncy->bounciness = 1;
    bouncy->dynamicFriction = 0;
    for (int w = 0; w < 6; ++w) {  // closed arena
        SceneObject* wall = SceneObject::Create("Wall");
        // Walls 0 and 1 take the x axis, 2 and 3 the y axis, 4 and 5 the z axis; even ones go on
        // the positive side and odd ones on the negative.
        Vector3 n = w < 2 ? Vector3::right : (w < 4 ? Vector3::up : Vector3::forward);
        wall->transform()->SetPosition(n * ((w % 2 ? -1.0f : 1.0f) * (kArena + 0.5f)));
        auto* box = wall->AddComponent<BoxCollider>();
        // Along its normal a wall is 22 - 21 = 1 m thick, and 22 m across the other two axes.
        // Centred at 10.5, its inner face lies at 10, and the extra metre at each end overlaps the
        // neighbouring walls so that no gap is left at the edges.
        box->SetSize(Vector3::one * (2 * kArena + 2) - n * (2 * kArena + 1));
        box->SetMaterial(bouncy);
    }
    const int bodies = static_cast<int>(state.range(0));
    for (int i = 0; i < bodies; ++i) {
        SceneObject* o = SceneObject::Create("Body");
        // Centres lie within 8 m of the middle, so a body of radius 0.4 starts clear of the walls,
        // though bodies may start overlapping each other.
        o->transform()->SetPosition(Random::insideUnitSphere() * (kArena * 0.8f));
        auto* s = o->AddComponent<SphereCollider>();
        s->SetRadius(0.4f);
        s->SetMaterial(bouncy);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetAngularDrag(0);
        rb->SetVelocity(Random::onUnitSphere() * 8.0f);
    }
    PhysicsWorld& world = PhysicsWorld::Get();
    for (auto _ : state) {
        // The two phases are run directly, without the rest of a frame. Simulation comes first,
        // since dispatch hands out the contacts of the step just made.
        world.RunPhase(SystemPhase::FixedSimulate);
        world.RunPhase(SystemPhase::FixedDispatch);
    }
    state.SetItemsProcessed(state.iterations() * bodies);
}
BENCHMARK(BM_StepEngine)->Arg(50)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_StepBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four objects above, so it is declared after them and
    // destroyed before them.
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, 0, 0));
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    // Declared after the shapes so that the bodies, which point to them, are destroyed first.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // A mass of 0 makes a static body in Bullet, so the walls skip the inertia calculation. With
    // no motion state, the start position has to come from the construction info.
    auto add = [&](btCollisionShape* shape, float mass, btVector3 pos, btVector3 vel) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(pos);
        info.m_restitution = 1;
        info.m_friction = 0;
        auto body = std::make_unique<btRigidBody>(info);
        body->setLinearVelocity(vel);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
    };
    // Same seed as the engine version, and position is drawn before velocity there too, so both
    // scenes start from matching bodies.
    Random::InitState(3);
    for (int w = 0; w < 6; ++w) {
        Vector3 n = w < 2 ? Vector3::right : (w < 4 ? Vector3::up : Vector3::forward);
        Vector3 size = Vector3::one * (2 * kArena + 2) - n * (2 * kArena + 1);
        Vector3 p = n * ((w % 2 ? -1.0f : 1.0f) * (kArena + 0.5f));
        // btBoxShape takes half extents, hence the division: a wall of 1 x 22 x 22 becomes 0.5 x
        // 11 x 11.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x / 2, size.y / 2, size.z / 2)));
        add(shapes.back().get(), 0, btVector3(p.x, p.y, p.z), btVector3(0, 0, 0));
    }
    // One sphere serves all the moving bodies. It must stay the last shape added, because the loop
    // below fetches it with back().
    shapes.push_back(std::make_unique<btSphereShape>(0.4f));
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        Vector3 p = Random::insideUnitSphere() * (kArena * 0.8f);
        Vector3 v = Random::onUnitSphere() * 8.0f;
        add(shapes.back().get(), 1, btVector3(p.x, p.y, p.z), btVector3(v.x, v.y, v.z));
    }
    // With 0 as the maximum number of substeps, Bullet advances by exactly the time passed in, so
    // each iteration is one 0.02 s step.
    for (auto _ : state) world.stepSimulation(0.02f, 0, 0.02f);
    state.SetItemsProcessed(state.iterations() * count);
    // The bodies are destroyed before the world, so they are taken out of it first; otherwise its
    // destructor would reach freed bodies.
    for (auto& b : bodies) world.removeRigidBody(b.get());
}
BENCHMARK(BM_StepBullet)->Arg(50)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
