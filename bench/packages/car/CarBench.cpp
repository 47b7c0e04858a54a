// One physics step with 20 driven cars on the city.
//   BM_CarStepEngine: the garage cars (car controller, parking hold, ray-cast vehicle) driving down
//     the city's streets at full throttle; one iteration = the cars' fixed-step work, the
//     simulation and the contact dispatch. Every 5 s of driving (untimed) the cars go back to their
//     spawn points, so they stay on the city.
//   BM_CarStepBullet: the same 20 chassis (same boxes, masses, wheels, springs and drive force) as
//     plain btRaycastVehicles with Bullet's default ray caster, in the Bullet world of the same
//     city; one iteration = stepSimulation of one 0.02 s step. Same resets.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "content/vehicles/CarModels.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BulletAccess.h"
#include "packages/car/CarController.h"
#include "packages/car/ParkingBrake.h"

namespace {
using namespace engine;

constexpr int kCars = 20;
constexpr float kStep = 0.02f;
// 250 steps of 0.02 s make the 5 s run.
constexpr int kStepsPerRun = 250;

// Spawn points on four of the east-west streets, five cars a street, all heading east.
Vector3 SpawnPoint(int i) {
    // Integer division picks the street and the remainder the place along it. Car 7 is on the
    // second street at z = -294 + 84 * 2 = -126, and at x = -200 + 60 * 2 = -80.
    const float street = -294.0f + 84.0f * static_cast<float>(1 + i / 5);
    return {-200.0f + 60.0f * static_cast<float>(i % 5), 0.05f, street};
}

// Holds the engine-side scene. The car and hold vectors run in parallel, index i being the same
// car in both, and their pointers are borrowed from the scene objects.
struct EngineCars {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<car::CarController*> cars;
    std::vector<car::ParkingBrake*> holds;
    EngineCars() {
        {
            BuildScope scope;
            content::BuildCityEnvironment();
        }
        for (int i = 0; i < kCars; ++i) {
            // BulletCars cycles through the models in the same way, so car i is the same model in
            // both benchmarks.
            SceneObject* root = content::BuildCar(i % content::kGarageCarCount);
            root->transform()->SetPositionAndRotation(SpawnPoint(i), Quaternion::Euler(0, 90, 0));
            // Switches off the colliders under the wheel node, leaving the wheels to the ray
            // casts; the raw Bullet cars have no wheel shapes either.
            for (auto* c : root->transform()
                               ->Find(content::car_parts::kWheelColliders)
                               ->gameObject()
                               ->GetComponentsInChildren<Collider>())
                c->SetEnabled(false);
            auto* controller = root->GetComponent<car::CarController>();
            controller->SetEnabled(true);
            controller->canControl = true;
            controller->useKeyboardInput = false;
            controller->StartEngine();
            // Full throttle and no steering, set once: neither Step nor Reset gives the input
            // again.
            controller->SetDriverInput(1, 0, false);
            cars.push_back(controller);
            holds.push_back(root->GetComponent<car::ParkingBrake>());
        }
        for (int f = 0; f < 20; ++f) engine->Tick(kStep);  // settle on the springs
    }
    // Puts back only the pose and the velocities. Whatever else the controllers hold carries over
    // into the next run.
    void Reset() {
        for (size_t i = 0; i < cars.size(); ++i) {
            Transform* t = cars[i]->transform();
            t->SetPositionAndRotation(SpawnPoint(static_cast<int>(i)), Quaternion::Euler(0, 90, 0));
            cars[i]->rigidbody()->SetVelocity(Vector3::zero);
            cars[i]->rigidbody()->SetAngularVelocity(Vector3::zero);
        }
    }
    // Calls the fixed-step work by hand rather than through Engine::Tick, so the rest of a frame
    // stays out of the figure. The controllers go first so that the simulation that follows uses
    // this step's forces.
    void Step() {
        for (size_t i = 0; i < cars.size(); ++i) {
            cars[i]->OnFixedUpdate();
            holds[i]->OnFixedUpdate();
        }
        PhysicsWorld& world = PhysicsWorld::Get();
        world.RunPhase(SystemPhase::FixedSimulate);
        world.RunPhase(SystemPhase::FixedDispatch);
    }
};

void BM_CarStepEngine(benchmark::State& state) {
    EngineCars scene;
    int steps = 0;
    float speed = 0;
    for (auto _ : state) {
        scene.Step();
        if (++steps % kStepsPerRun == 0) {
            state.PauseTiming();
            // Speeds are read before Reset clears them.
            for (auto* c : scene.cars) speed += std::fabs(c->speedKmh());
            scene.Reset();
            state.ResumeTiming();
        }
    }
    // Only finished runs add to the speed: 1100 steps give 4 runs, and the last 100 steps are not
    // sampled. Below 250 steps the floor of 1 avoids a division by zero and the counter reads 0.
    const int runs = std::max(1, steps / kStepsPerRun);
    state.counters["kmh_after_5s"] = speed / kCars / static_cast<float>(runs);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_CarStepEngine)->Unit(benchmark::kMicrosecond);

// Bullet's default wheel ray caster also hits the car's own chassis (the mounts sit inside the
// hull), so each raw car gets the usual "closest, but not me" caster.
struct ChassisRaycaster : btVehicleRaycaster {
    ChassisRaycaster(btDynamicsWorld* w, const btRigidBody* b) : world(w), chassis(b) {}
    btDynamicsWorld* world;
    const btRigidBody* chassis;
    // Returns null when nothing is hit, which leaves the wheel in the air; any other pointer tells
    // the vehicle that the wheel has ground under it.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct NotMe : btCollisionWorld::ClosestRayResultCallback {
            NotMe(const btVector3& f, const btVector3& t, const btCollisionObject* me)
                : ClosestRayResultCallback(f, t), self(me) {}
            const btCollisionObject* self;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // Skips the car's own body and objects without contact response, then applies the
                // usual collision group and mask test.
                return o != self && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(proxy);
            }
        } cb(from, to, chassis);
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        // The vehicle turns this fraction into a suspension length. With a rest length of 0.3 and
        // a radius of 0.3 the ray is 0.6 long, so a fraction of 0.75 means 0.45 - 0.3 = 0.15.
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
};

// The same cars in raw Bullet: chassis box, mass, wheel geometry, springs and a steady drive force
// like the controller's at full throttle in second gear.
struct BulletCars {
    // Members are destroyed in reverse order, so this one must stay first: the engine, and the
    // Bullet world with it, has to outlast the vehicles, ray casters, bodies, motion states and
    // shapes declared below. Those refer to each other by raw pointer, each to something declared
    // above it.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    btDiscreteDynamicsWorld* world = nullptr;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<ChassisRaycaster>> raycasters;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    std::vector<car::CarHandling> handling;

    BulletCars() {
        {
            BuildScope scope;
            content::BuildCityEnvironment();
        }
        // Read the cars' figures off the garage models themselves, then drop the models.
        std::vector<SceneObject*> models;
        for (int i = 0; i < content::kGarageCarCount; ++i) {
            models.push_back(content::BuildCar(i));
            // Stored by value, since Reset still needs the figures after the models are destroyed.
            handling.push_back(models.back()->GetComponent<car::CarController>()->handling);
        }
        // Borrowed from the engine's physics world, so it is never deleted here.
        world = &detail::BulletWorldOf(PhysicsWorld::Get());
        for (int i = 0; i < kCars; ++i) {
            SceneObject* model = models[static_cast<size_t>(i % content::kGarageCarCount)];
            auto* controller = model->GetComponent<car::CarController>();
            auto* rv = model->GetComponent<RaycastVehicle>();
            const car::CarHandling& h = controller->handling;
            Vector3 hullCenter = model->GetComponent<BoxCollider>()->center();
            Vector3 hullSize = model->GetComponent<BoxCollider>()->size();
            auto compound = std::make_unique<btCompoundShape>();
            auto box = std::make_unique<btBoxShape>(btVector3(hullSize.x / 2, hullSize.y / 2, hullSize.z / 2));
            btTransform local;
            local.setIdentity();
            // A Bullet body's origin is its centre of mass, so the hull is shifted the other way.
            // With a hull centre at height 0.6 and a centre of mass at 0.4, the box sits at 0.2.
            local.setOrigin(btVector3(hullCenter.x - h.centerOfMass.x, hullCenter.y - h.centerOfMass.y,
                                      hullCenter.z - h.centerOfMass.z));
            compound->addChildShape(local, box.get());
            btVector3 inertia;
            compound->calculateLocalInertia(h.mass, inertia);
            Vector3 p = SpawnPoint(i) + h.centerOfMass;
            btTransform start;
            start.setIdentity();
            start.setOrigin(btVector3(p.x, p.y, p.z));
            // A quarter turn about y points the car's forward z axis along +x, the same heading as
            // the engine cars' 90 degree yaw.
            start.setRotation(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
            motions.push_back(std::make_unique<btDefaultMotionState>(start));
            btRigidBody::btRigidBodyConstructionInfo info(h.mass, motions.back().get(), compound.get(), inertia);
            auto body = std::make_unique<btRigidBody>(info);
            // Keeps Bullet from putting the car to sleep, so every step pays for a moving body.
            body->setActivationState(DISABLE_DEACTIVATION);
            world->addRigidBody(body.get());
            btRaycastVehicle::btVehicleTuning tuning;
            raycasters.push_back(std::make_unique<ChassisRaycaster>(world, body.get()));
            auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycasters.back().get());
            // Right is x, up is y and forward is z.
            vehicle->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < rv->wheelCount(); ++w) {
                const VehicleWheel& vw = rv->wheel(w);
                Vector3 cp = vw.mountPoint - h.centerOfMass;
                btWheelInfo& wi =
                    vehicle->addWheel(btVector3(cp.x, cp.y, cp.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                      vw.suspensionDistance, vw.radius, tuning, w < 2);
                // Bullet multiplies the suspension force by the chassis mass, so spring and damper
                // are divided by it first. A spring of 30000 on a 1500 kg car becomes 20, and at
                // 0.1 m of compression 20 * 0.1 * 1500 gives back 3000 N.
                wi.m_suspensionStiffness = vw.spring / h.mass;
                wi.m_wheelsDampingCompression = wi.m_wheelsDampingRelaxation = vw.damper / h.mass;
                wi.m_frictionSlip = vw.friction;
                wi.m_rollInfluence = h.rollInfluence;
                // Bullet takes this limit in centimetres, so 0.2 m becomes 20.
                wi.m_maxSuspensionTravelCm = vw.suspensionDistance * 100;
                // Bullet clips the suspension force at this value; it is set so high that the
                // spring and damper alone decide.
                wi.m_maxSuspensionForce = 1e9f;
            }
            // Engine torque through second gear (index 1) and the final drive, divided by the
            // wheel radius, gives the total force, and half goes to each driven wheel. For example
            // 300 * 2 * 3.5 * 0.9 = 1890 Nm, over a 0.35 m radius 5400 N, so 2700 N a wheel.
            const float drive =
                h.maxEngineTorque * h.gearRatios[1] * h.finalDrive * h.drivetrainEfficiency / rv->wheel(0).radius / 2;
            // The force stays on the wheel until it is changed, so setting it once drives every
            // later step.
            vehicle->applyEngineForce(drive, 2);
            vehicle->applyEngineForce(drive, 3);
            // As an action the vehicle is updated inside stepSimulation, so its ray casts and
            // wheel forces are part of the timed call.
            world->addAction(vehicle.get());
            // Moving the unique_ptrs leaves the objects where they are, so the raw pointers
            // already handed to Bullet stay valid. The compound does not own its child box, which
            // is why the box is kept too.
            shapes.push_back(std::move(compound));
            shapes.push_back(std::move(box));
            bodies.push_back(std::move(body));
            vehicles.push_back(std::move(vehicle));
        }
        // Only now, because the loop above reads the wheels, hull and handling straight from the
        // models.
        for (SceneObject* m : models) Destroy(m);
        engine->Tick(kStep);  // the models go; the raw cars stay
        // Zero substeps makes Bullet advance by exactly the time given, with no accumulator or
        // interpolation. Twenty steps match the settling ticks of the engine cars.
        for (int f = 0; f < 20; ++f) world->stepSimulation(kStep, 0, kStep);
    }
    // Writes the start pose to the body and to its motion state so that the two agree, and clears
    // the wheels' suspension state left over from the old place. The drive force is left as it is.
    void Reset() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            const car::CarHandling& h = handling[i % handling.size()];
            Vector3 p = SpawnPoint(static_cast<int>(i)) + h.centerOfMass;
            btTransform start;
            start.setIdentity();
            start.setOrigin(btVector3(p.x, p.y, p.z));
            start.setRotation(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
            bodies[i]->setWorldTransform(start);
            motions[i]->setWorldTransform(start);
            bodies[i]->setLinearVelocity(btVector3(0, 0, 0));
            bodies[i]->setAngularVelocity(btVector3(0, 0, 0));
            vehicles[i]->resetSuspension();
        }
    }
    ~BulletCars() {
        // Actions and bodies come off the world before the members are destroyed, as the world
        // still holds raw pointers to them and outlives them. Vehicles go first because they work
        // on the bodies.
        for (auto& v : vehicles) world->removeAction(v.get());
        for (auto& b : bodies) world->removeRigidBody(b.get());
    }
};

void BM_CarStepBullet(benchmark::State& state) {
    BulletCars scene;
    int steps = 0;
    float speed = 0;
    for (auto _ : state) {
        // The whole timed work is this one call, as the drive force is constant and no controller
        // runs.
        scene.world->stepSimulation(kStep, 0, kStep);
        if (++steps % kStepsPerRun == 0) {
            state.PauseTiming();
            for (auto& v : scene.vehicles) speed += std::fabs(v->getCurrentSpeedKmHour());
            scene.Reset();
            state.ResumeTiming();
        }
    }
    // Same reckoning as in BM_CarStepEngine, so the two speed counters can be compared directly.
    const int runs = std::max(1, steps / kStepsPerRun);
    state.counters["kmh_after_5s"] = speed / kCars / static_cast<float>(runs);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_CarStepBullet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
