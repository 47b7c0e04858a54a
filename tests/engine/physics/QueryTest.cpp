// World queries: rays, sphere sweeps, overlaps, layer masks and trigger choice; collider bounds,
// nearest points and run-time edits as queries see them.
#include <cmath>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

// The wall is centred at z = 10 with a half-depth of 1, so its front face lies at z = 9. The ray
// runs at y = 0.3, off the centre line, so the hit point must carry the ray's own height and not
// the centre of the collider.
TEST_F(PhysicsTest, RaycastGivesExactDistanceNormalAndCollider) {
    SceneObject* wall = Box("Wall", {0, 0, 10}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0.3f, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_TRUE(hit.point == Vector3(0, 0.3f, 9)) << hit.point.z;
    EXPECT_TRUE(hit.normal == Vector3::back);
    EXPECT_EQ(hit.collider, wall->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.transform, wall->transform());
    // No Rigidbody was added to the wall, so a hit on a plain static collider leaves this field
    // null; code that reads a hit must allow for that.
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The optional length is a hard limit: the face at 9 m lies beyond 8.9 but within 9.1.
    EXPECT_FALSE(Physics::Raycast({0, 0.3f, 0}, Vector3::forward, 8.9f));
    EXPECT_TRUE(Physics::Raycast({0, 0.3f, 0}, Vector3::forward, 9.1f));
    EXPECT_FALSE(Physics::Raycast({0, 0.3f, 0}, Vector3::back));
    // Direction need not be unit length; a zero direction finds nothing.
    ASSERT_TRUE(Physics::Raycast({0, 0.3f, 0}, Vector3(0, 0, 7), hit));
    // Distance is measured in metres and not in multiples of the direction passed in: with a
    // direction 7 long it is still 9, not 9 / 7.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({0, 0.3f, 0}, Vector3::zero, hit));
}

TEST_F(PhysicsTest, ShortRaysFindVeryLargeSlabs) {
    // Ground slabs kilometres long: a probe a few decimetres above must meet the top face
    // everywhere, scaled by the transform or sized by the collider.
    struct Case {
        float length;
        // Chooses how the slab gets its length: a unit box stretched by the transform, or a
        // collider of that size under a scale of 1. Both must answer alike.
        bool scaled;
    };
    for (Case c : {Case{200, false}, Case{2000, false}, Case{4000, false}, Case{4000, true}}) {
        SceneObject* slab = Make("Slab", {0, -0.5f, 0});
        if (c.scaled) {
            slab->transform()->SetLocalScale({400, 1, c.length});
            AddBox(slab);
        } else {
            AddBox(slab, {400, 1, c.length});
        }
        int hits = 0;
        for (int i = 0; i < 50; ++i) {
            // Spreads the probes over the slab while staying inside its edges: x runs from -77 to
            // 74.9 against a half-width of 200, and z from -0.45 to 0.432 of the length, so at
            // 4000 m from -1800 to 1728 against a half-length of 2000.
            Vector3 from{i * 3.1f - 77, 0.6f, (i * 0.02f - 0.5f) * c.length * 0.9f};
            RaycastHit hit;
            // The slab is 1 m thick and centred at y = -0.5, so its top face is at y = 0. A probe
            // starting at 0.6 with a reach of 1 m crosses it after 0.6 m.
            if (Physics::Raycast(from, Vector3::down, hit, 1.0f)) {
                ++hits;
                EXPECT_NEAR(hit.distance, 0.6f, 1e-4f);
                EXPECT_TRUE(hit.normal == Vector3::up);
            }
        }
        // Misses are counted here and not asserted inside the loop, so one failure tells how many
        // of the 50 probes got lost, and on which slab.
        EXPECT_EQ(hits, 50) << c.length << (c.scaled ? " m, scaled" : " m");
        // The slabs share the same place and top face. One left behind would answer the probes of
        // the next case and hide its misses.
        DestroyImmediate(slab);
    }
}

TEST_F(PhysicsTest, RaycastHitsRotatedBoxesSpheresAndBodiesExactly) {
    // The ball sits on the x axis, so the forward ray meets only the tilted box and the ray to the
    // right only the ball.
    SceneObject* tilted = Box("Tilted", {0, 0, 10}, {2, 2, 2});
    tilted->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    SceneObject* ball = Make("Ball", {5, 0, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(1.0f);
    Rigidbody* rb = AddBody(ball, 1, false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    // Turned 45 degrees about y, the 2 m box points a vertical edge at the origin. That edge is
    // half a diagonal, sqrt(2), in front of the centre, so the distance is about 8.586 and not the
    // 9 of an unturned box.
    EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(2.0f), 1e-3f);  // the corner faces us
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::right, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_TRUE(hit.normal == Vector3::left);
    // The body sits on the same object as the collider, and the hit must name it even though no
    // physics step has run since it was added.
    EXPECT_EQ(hit.rigidbody, rb);
}

// Along +z: a box on the ignore-raycast layer, a trigger, a box on the water layer, a default box.
struct MaskCase {
    // Becomes the suffix of the generated test's name, so it has to be unique in the list and made
    // of characters that GoogleTest accepts there.
    const char* name;
    int mask;
    QueryTriggerInteraction triggers;
    // Matters only where `triggers` is UseGlobal; Collide and Ignore override it in both
    // directions, as AskForTriggers and IgnoreBeatsGlobal show.
    bool globalHitsTriggers;
    const char* expected;  // "" = nothing hit
};

class RaycastMaskTest : public PhysicsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RaycastMaskTest, FirstHitRespectsLayersAndTriggers) {
    const MaskCase& c = GetParam();
    // The four boxes stand one behind another on the ray, 2 m apart. Whichever is hit is therefore
    // the nearest one that passes both the layer and the trigger filter, and its name tells which
    // filters applied.
    Box("IgnoreRay", {0, 0, 2})->SetLayer(2);
    Box("Trigger", {0, 0, 4})->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Box("Water", {0, 0, 6})->SetLayer(4);
    Box("Default", {0, 0, 8});
    // Set in every case, to false as well as true, so that no case relies on what another one left
    // in this static setting.
    Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
    RaycastHit hit;
    bool found = Physics::Raycast({0, 0, 0}, Vector3::forward, hit, Mathf::Infinity, c.mask, c.triggers);
    // The collider is read only when something was found, since the EmptyMask case expects no hit.
    EXPECT_EQ(found ? hit.collider->name() : std::string(), std::string(c.expected));
    // The overload without a hit result must filter in the same way, so it is asked the same
    // question.
    EXPECT_EQ(found, Physics::Raycast({0, 0, 0}, Vector3::forward, Mathf::Infinity, c.mask, c.triggers));
}

// In Defaults, the box at z = 2 is dropped by the mask and the one at z = 4 because it is a
// trigger, which leaves Water at z = 6. DefaultLayerOnly also drops Water by its layer; the
// trigger box is on an allowed layer there but still does not count. EmptyMask accepts triggers in
// both settings, so the mask alone must rule everything out.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastMaskTest,
    ::testing::Values(
        MaskCase{"Defaults", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, false, "Water"},
        MaskCase{"DefaultLayerOnly", 1 << 0, QueryTriggerInteraction::UseGlobal, false, "Default"},
        MaskCase{"AllLayers", Physics::AllLayers, QueryTriggerInteraction::UseGlobal, false, "IgnoreRay"},
        MaskCase{"AskForTriggers", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, false, "Trigger"},
        MaskCase{"GlobalTriggers", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true, "Trigger"},
        MaskCase{"IgnoreBeatsGlobal", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, true, "Water"},
        MaskCase{"EmptyMask", 0, QueryTriggerInteraction::Collide, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RaycastAllReportsEveryColliderOnceInCreationOrder) {
    // Created far, near, middle on purpose: that order differs from the order by distance, so the
    // checks below can tell the two apart. A caller that wants the nearest hit has to look for it
    // and cannot take the first element.
    SceneObject* far = Box("Far", {0, 0, 8});
    SceneObject* near = Box("Near", {0, 0, 3});
    SceneObject* mid = Make("Mid", {0, 0, 5});
    mid->AddComponent<SphereCollider>();
    auto hits = Physics::RaycastAll({0, 0, 0}, Vector3::forward);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject(), far);
    EXPECT_EQ(hits[1].collider->gameObject(), near);
    EXPECT_EQ(hits[2].collider->gameObject(), mid);
    EXPECT_NEAR(hits[0].distance, 7.5f, 1e-4f);
    EXPECT_NEAR(hits[1].distance, 2.5f, 1e-4f);
    // The sphere keeps its default radius of 0.5, so its surface is met at 5 - 0.5.
    EXPECT_NEAR(hits[2].distance, 4.5f, 1e-3f);
    // Within 4 m only Near, at 2.5, is reached; the others start at 4.5 and 7.5.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, Vector3::forward, 4.0f).size(), 1u);
}

TEST_F(PhysicsTest, RaycastHitsTriangleMeshesScaledAndUnscaled) {
    // A 10 x 10 quad at y = 0, as two triangles.
    auto quad = std::make_shared<CollisionMesh>();
    quad->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // The order of the corners sets the facing. For 0, 2, 1 the cross product of the edges 0-2 and
    // 0-1 points along +y, and 0, 3, 2 gives the same, which matches the upward normal expected
    // below.
    quad->indices = {0, 2, 1, 0, 3, 2};
    SceneObject* a = Make("Street");
    a->AddComponent<MeshCollider>()->SetSharedMesh(quad);
    SceneObject* b = Make("Plaza", {100, 2, 0});
    b->transform()->SetLocalScale({3, 1, 3});
    // Both colliders use the same mesh object, so the scale has to belong to the collider. Were it
    // written into the shared vertices, Street would grow along with Plaza.
    b->AddComponent<MeshCollider>()->SetSharedMesh(quad);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 10, 3}, Vector3::down, hit));
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    EXPECT_TRUE(hit.normal == Vector3::up);
    EXPECT_EQ(hit.collider->gameObject(), a);
    // Relative to Plaza's centre the ray is at (12, -12). That is outside the quad's own half-size
    // of 5 but inside the scaled 15, and the surface at y = 2 is 8 m below the start.
    ASSERT_TRUE(Physics::Raycast({112, 10, -12}, Vector3::down, hit));  // outside the unscaled quad
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    EXPECT_EQ(hit.collider->gameObject(), b);
    // x = 6 is just past Street's edge at 5, so the ray must fall through.
    EXPECT_FALSE(Physics::Raycast({6, 10, 0}, Vector3::down));
}

TEST_F(PhysicsTest, BadMeshIsReportedAndDoesNotCollide) {
    SceneObject* o = Make("Broken");
    // Index 5 points past the three vertices. The mesh has to be refused as a whole, with a
    // message that names the object, the index and the vertex count.
    o->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 5});
    EXPECT_FALSE(Physics::Raycast({0.2f, 5, 0.2f}, Vector3::down));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "MeshCollider on Broken uses vertex 5 but has 3 vertices; it does not collide"));
    // Giving the same component a valid mesh makes it collide again; it need not be removed and
    // added anew. The ray at (0.2, 0.2) lies well inside this triangle.
    o->GetComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1});
    EXPECT_TRUE(Physics::Raycast({0.2f, 5, 0.2f}, Vector3::down));
}

TEST_F(PhysicsTest, SphereCastSeesCollidersItStartsInside) {
    // The vehicle finder: a 2.5 m sphere swept 1 m from a character standing beside a car.
    SceneObject* car = Box("Car", {2.5f, 0, 0}, {2, 1.5f, 4});
    SceneObject* kiosk = Box("Kiosk", {0, 0, 3.9f}, {1, 1, 1});
    Box("Far", {0, 0, 20});
    // The car spans x from 1.5 to 3.5, so the 2.5 m sphere already overlaps it at the start. The
    // sweep reaches as far as z = 1 + 2.5 = 3.5, just enough for the kiosk's face at 3.4 and far
    // short of the box at z = 20.
    auto hits = Physics::SphereCastAll({0, 0, 0}, 2.5f, Vector3::forward, 1.0f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->gameObject(), car);
    // An overlap at the start counts as a hit at distance 0 and is not skipped. Callers must not
    // read a zero distance as "nothing found".
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_TRUE(hits[0].point == Vector3(1.5f, 0, 0));  // the car's point nearest the origin
    EXPECT_EQ(hits[1].collider->gameObject(), kiosk);
    EXPECT_NEAR(hits[1].distance, 0.9f, 1e-3f);  // front face at 3.4: the sphere reaches it after 0.9 m
    RaycastHit hit;
    // The single-hit form follows the same rule: the car, already touched at the start, wins over
    // the kiosk 0.9 m further on.
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 2.5f, Vector3::forward, hit, 1.0f));
    EXPECT_EQ(hit.collider->gameObject(), car);
    EXPECT_EQ(hit.distance, 0.0f);
}

TEST_F(PhysicsTest, SphereCastIntoAListGivesTheSameHitsAndReplacesWhatTheListHeld) {
    SceneObject* car = Box("Car", {2.5f, 0, 0}, {2, 1.5f, 4});
    SceneObject* kiosk = Box("Kiosk", {0, 0, 3.9f}, {1, 1, 1});
    Box("Far", {0, 0, 20});
    std::vector<RaycastHit> hits(5);  // stale entries from an earlier probe
    // The five old entries must be replaced, not appended to, and the returned count has to agree
    // with the size of the list.
    ASSERT_EQ(Physics::SphereCastNonAlloc({0, 0, 0}, 2.5f, Vector3::forward, hits, 1.0f), 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->gameObject(), car);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].collider->gameObject(), kiosk);
    EXPECT_NEAR(hits[1].distance, 0.9f, 1e-3f);
    // The same probe again keeps the list's storage; a probe that meets nothing empties it.
    const RaycastHit* storage = hits.data();
    // The data pointer staying the same shows that the vector was refilled within its existing
    // capacity, so a probe repeated with the same list does not allocate a new buffer for it.
    ASSERT_EQ(Physics::SphereCastNonAlloc({0, 0, 0}, 2.5f, Vector3::forward, hits, 1.0f), 2);
    EXPECT_EQ(hits.data(), storage);
    // This sweep runs from y = 50 to 55, far above all the boxes. The list must come back empty,
    // or the caller would go on reading the hits of the previous probe.
    EXPECT_EQ(Physics::SphereCastNonAlloc({0, 50, 0}, 1.0f, Vector3::up, hits, 5.0f), 0);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(Physics::SphereCastNonAlloc({0, 0, 0}, 0.0f, Vector3::forward, hits, 1.0f), 0);  // no sphere
}

TEST_F(PhysicsTest, SphereCastReportsTheFirstSurfaceItSweepsInto) {
    SceneObject* wall = Box("Wall", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, Vector3::forward, hit));
    // Distance is how far the sphere's centre travels: the face is at z = 4.5 and the radius is
    // 0.5, so contact comes after 4 m. The hit point, in contrast, lies on the wall itself, at
    // 4.5.
    EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 2e-3f);
    EXPECT_TRUE(Vector3::Distance(hit.normal, Vector3::back) < 1e-3f);
    EXPECT_EQ(hit.collider->gameObject(), wall);
    // At 3.9 m the front of the sphere has come to z = 4.4, still 0.1 short of the wall.
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.5f, Vector3::forward, hit, 3.9f));
    // The underside of the sphere is at y = 1.6 and the top of the wall at 0.5.
    EXPECT_FALSE(Physics::SphereCast({0, 2, 0}, 0.4f, Vector3::forward, hit));  // passes above
}

TEST_F(PhysicsTest, OverlapSphereAndCheckSphere) {
    SceneObject* a = Box("A", {1, 0, 0});
    // The ball's default radius is 0.5, so its nearest point is 0.7 from the origin, inside the 1
    // m probe. A begins at 0.5 and is inside too, while Away begins at 4.5.
    SceneObject* b = Make("B", {0, 0, -1.2f});
    b->AddComponent<SphereCollider>();
    Box("Away", {5, 0, 0});
    SceneObject* zone = Box("Zone", {-1, 0, 0});
    zone->SetLayer(2);
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    // Zone is near enough, with its face at x = -0.5, but is a trigger. The default query leaves
    // it out for that reason and not for its layer, as the existing note on the default masks
    // below makes clear.
    auto found = Physics::OverlapSphere({0, 0, 0}, 1.0f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->gameObject(), a);
    EXPECT_EQ(found[1]->gameObject(), b);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, Physics::AllLayers, QueryTriggerInteraction::Collide).size(), 3u);
    // With a mask of layer 2 alone, A and B drop out and only Zone is left.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, 1 << 2, QueryTriggerInteraction::Collide).size(), 1u);
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 1.0f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 10}, 1.0f));
    // CheckSphere skips the ignore-raycast layer by default, OverlapSphere does not.
    EXPECT_FALSE(
        Physics::CheckSphere({-1, 0, 1.2f}, 1.0f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide));
    // The probe is 0.7 from Zone's face at z = 0.5 and more than 1 m from A and B, so Zone is the
    // sole candidate. The differing answers of the two calls therefore come from the mask alone.
    EXPECT_EQ(Physics::OverlapSphere({-1, 0, 1.2f}, 1.0f, Physics::AllLayers, QueryTriggerInteraction::Collide).size(),
              1u);
}

TEST_F(PhysicsTest, OverlapSphereNonAllocFillsTheCallersListLikeOverlapSphere) {
    Box("A", {1, 0, 0});
    Make("B", {0, 0, -1.2f})->AddComponent<SphereCollider>();
    SceneObject* zone = Box("Zone", {-1, 0, 0});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    struct Case {
        Vector3 at;
        float radius;
        QueryTriggerInteraction triggers;
        size_t count;
    };
    // The counts are A and B without the trigger zone, then all three, then none in an empty
    // place. A negative radius finds nothing; its sign is not dropped to make it behave like 1.
    const Case cases[] = {{{0, 0, 0}, 1.0f, QueryTriggerInteraction::Ignore, 2},
                          {{0, 0, 0}, 1.0f, QueryTriggerInteraction::Collide, 3},
                          {{0, 0, 20}, 1.0f, QueryTriggerInteraction::Collide, 0},
                          {{0, 0, 0}, -1.0f, QueryTriggerInteraction::Collide, 0}};
    std::vector<Collider*> list(5, nullptr);  // whatever was in it goes
    // One list is carried through all the cases, so a case that finds fewer colliders than the one
    // before also shows that leftovers are removed.
    for (const Case& c : cases) {
        const int n = Physics::OverlapSphereNonAlloc(c.at, c.radius, list, Physics::AllLayers, c.triggers);
        EXPECT_EQ(static_cast<size_t>(n), c.count) << c.radius;
        // Comparing the vectors checks the length, the pointers and their order in one go.
        EXPECT_EQ(list, Physics::OverlapSphere(c.at, c.radius, Physics::AllLayers, c.triggers)) << "same colliders, same order";
    }
}

TEST_F(PhysicsTest, MovingAStaticColliderMovesItForQueries) {
    SceneObject* parent = Make("Parent");
    SceneObject* box = Box("Box", {0, 0, 10});
    // Reparenting keeps the world pose, and with the parent at the origin the box stays at z = 10.
    // No physics step runs in this test, so every change below has to reach the queries straight
    // from the transforms.
    box->transform()->SetParent(parent->transform());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    box->transform()->SetPosition({0, 0, 20});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-4f);
    // The box is at 20 in its parent's space, so it is now at z = 15 with its face at 14.5.
    parent->transform()->SetPosition({0, 0, -5});  // moving an ancestor moves it too
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 14.5f, 1e-4f);
    // The parent's scale acts on both the offset and the size: the centre moves to -5 + 2 * 20 =
    // 35 and the half-depth grows to 1, which puts the face at 34.
    parent->transform()->SetLocalScale({1, 1, 2});  // and so does scaling it
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 34.0f, 1e-3f);
}

TEST_F(PhysicsTest, AStaticColliderFollowsItsNewParentAfterAQueryHasSeenIt) {
    SceneObject* box = Box("Box", {0, 0, 10});
    SceneObject* carrier = Make("Carrier", {0, 0, 30});  // never an ancestor of a collider before
    SceneObject* mover = Box("Mover", {3, 0, 0});
    mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
    RaycastHit hit;
    // This query has to come before the reparenting: it makes the world take in the box while it
    // still has no parent, and the carrier's later move must be noticed all the same.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    box->transform()->SetParent(carrier->transform());
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f) << "reparenting keeps the world pose";
    // Only moving things move for a while: the static box stays where it is for every query.
    for (int i = 0; i < 3; ++i) {
        // The mover stands at x = 3, clear of the ray along x = 0. Its near face is at z = i -
        // 0.5, which is 4.5 + i from a start at z = -5.
        mover->transform()->SetPosition({3, 0, static_cast<float>(i)});
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
        EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
        ASSERT_TRUE(Physics::Raycast({3, 0, -5}, Vector3::forward, hit));
        EXPECT_NEAR(hit.distance, 4.5f + static_cast<float>(i), 1e-4f) << "the moving body is seen where it is";
    }
    // The box keeps its offset of -20 from the carrier, so moving that from 30 to 40 takes the box
    // from 10 to 20 and its face to 19.5.
    carrier->transform()->SetPosition({0, 0, 40});  // the new parent carries it
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-4f);
}

TEST_F(PhysicsTest, EditsToAColliderTakeEffectForQueriesAtOnce) {
    SceneObject* o = Box("Box", {0, 0, 10});
    auto* box = o->GetComponent<BoxCollider>();
    RaycastHit hit;
    box->SetSize({4, 4, 4});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    // The centre is an offset in the object's space: the box now sits at z = 8, and with a
    // half-depth of 2 its face is at 6.
    box->SetCenter({0, 0, -2});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);
    box->SetIsTrigger(true);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward));
    box->SetIsTrigger(false);
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward));
    // A disabled collider still answers bounds(), with a size of zero, so callers can ask without
    // checking for it first.
    EXPECT_TRUE(box->bounds().size() == Vector3::zero);
    box->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward));
    // Deactivating the object hides its collider as well, although the collider itself is still
    // enabled.
    o->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward));
}

struct ShapeCase {
    const char* name;
    // Adds the collider to the object it is given and returns it. It may also turn or scale that
    // object, which is why the bounds are read after this call.
    std::function<Collider*(SceneObject*)> make;
    // World-space, axis-aligned corners for an object placed at (1, 2, 3).
    Vector3 boundsMin, boundsMax;
    Vector3 probe, closest;
    bool solid = true;  // a triangle mesh is a surface: points inside it are not "in" it
};

class ShapeGeometryTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeGeometryTest, BoundsAndClosestPoint) {
    const ShapeCase& c = GetParam();
    // Placed off the origin, with a different value on each axis, so that mixing up local and
    // world space or swapping axes gives a wrong result.
    SceneObject* o = Make("Shape", {1, 2, 3});
    Collider* col = c.make(o);
    Bounds b = col->bounds();
    EXPECT_LT(Vector3::Distance(b.min(), c.boundsMin), 2e-3f) << b.min().x << " " << b.min().y << " " << b.min().z;
    EXPECT_LT(Vector3::Distance(b.max(), c.boundsMax), 2e-3f) << b.max().x << " " << b.max().y << " " << b.max().z;
    Vector3 q = col->ClosestPoint(c.probe);
    EXPECT_LT(Vector3::Distance(q, c.closest), 2e-3f) << q.x << " " << q.y << " " << q.z;
    if (c.solid) {
        EXPECT_TRUE(col->ClosestPoint(b.center) == b.center);  // inside: the point itself
    }
}

// Each bit of the vertex number picks the sign on one axis: bit 0 for x, bit 1 for y, bit 2 for z.
// Vertex 5 (binary 101) is thus (+half, -half, +half). The index list holds two triangles for each
// of the six faces.
std::shared_ptr<CollisionMesh> Cube(float half) {
    auto m = std::make_shared<CollisionMesh>();
    for (int i = 0; i < 8; ++i)
        m->vertices.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
    m->indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return m;
}

// Half the diagonal of a 2 x 2 square: how far the box turned by 45 degrees reaches from its
// centre along x and z.
const float r2 = std::sqrt(2.0f);
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeGeometryTest,
                         ::testing::Values(ShapeCase{"Box",
                                                     [](SceneObject* o) {
                                                         auto* b = o->AddComponent<BoxCollider>();
                                                         b->SetSize({2, 2, 2});
                                                         return static_cast<Collider*>(b);
                                                     },
                                                     {0, 1, 2},
                                                     {2, 3, 4},
                                                     {5, 2, 3},
                                                     {2, 2, 3}},
                                           ShapeCase{"RotatedBoxWithCentre",
                                                     [](SceneObject* o) {
                                                         o->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
                                                         auto* b = o->AddComponent<BoxCollider>();
                                                         b->SetSize({2, 2, 2});
                                                         // The offset lies along the turning axis, so the
                                                         // rotation does not swing it sideways. It lifts the
                                                         // centre from y = 2 to 3, which gives bounds of 2 to
                                                         // 4 in y. The probe from +x then lands on a vertical
                                                         // edge, at 1 + sqrt(2).
                                                         b->SetCenter({0, 1, 0});
                                                         return static_cast<Collider*>(b);
                                                     },
                                                     {1 - r2, 2, 3 - r2},
                                                     {1 + r2, 4, 3 + r2},
                                                     {6, 3, 3},
                                                     {1 + r2, 3, 3}},
                                           ShapeCase{"ScaledSphere",
                                                     [](SceneObject* o) {
                                                         // A sphere stays round under uneven scale and takes
                                                         // the largest factor: 0.5 * 3 = 1.5 on every axis,
                                                         // not an ellipsoid.
                                                         o->transform()->SetLocalScale({1, 3, 2});
                                                         return static_cast<Collider*>(
                                                             o->AddComponent<SphereCollider>());
                                                     },
                                                     {-0.5f, 0.5f, 1.5f},
                                                     {2.5f, 3.5f, 4.5f},
                                                     {1, 10, 3},
                                                     {1, 3.5f, 3}},
                                           ShapeCase{"CapsuleAlongX",
                                                     [](SceneObject* o) {
                                                         auto* c = o->AddComponent<CapsuleCollider>();
                                                         c->SetDirection(0);
                                                         // The height counts the round ends: 4 m in all gives
                                                         // x from -1 to 3. With the default radius of 0.5 the
                                                         // straight part ends at x = 2.5, so the probe there
                                                         // is still answered straight below, at y = 2.5.
                                                         c->SetHeight(4);
                                                         return static_cast<Collider*>(c);
                                                     },
                                                     {-1, 1.5f, 2.5f},
                                                     {3, 2.5f, 3.5f},
                                                     {2.5f, 5, 3},
                                                     {2.5f, 2.5f, 3}},
                                           ShapeCase{"ConvexMesh",
                                                     [](SceneObject* o) {
                                                         auto* m = o->AddComponent<MeshCollider>();
                                                         m->SetSharedMesh(Cube(1));
                                                         // The same cube as in the next case, but as a convex
                                                         // shape it has an inside, so its centre must come
                                                         // back unchanged.
                                                         m->SetConvex(true);
                                                         return static_cast<Collider*>(m);
                                                     },
                                                     {0, 1, 2},
                                                     {2, 3, 4},
                                                     {1, 2, -3},
                                                     {1, 2, 2}},
                                           ShapeCase{"TriangleMesh",
                                                     [](SceneObject* o) {
                                                         auto* m = o->AddComponent<MeshCollider>();
                                                         // Left non-convex, so it is just a surface and the
                                                         // check at the centre is switched off by the last
                                                         // field. The probe above still lands on the top
                                                         // face, at y = 3.
                                                         m->SetSharedMesh(Cube(1));
                                                         return static_cast<Collider*>(m);
                                                     },
                                                     {0, 1, 2},
                                                     {2, 3, 4},
                                                     {1.5f, 9, 3.5f},
                                                     {1.5f, 3, 3.5f},
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, LayerNamesAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::LayerToName(5), "UI");
    // An unknown name gives -1, which must not be used as a shift count to build a mask.
    EXPECT_EQ(LayerMask::NameToLayer("Vehicle"), -1);
    LayerMask::SetLayerName(9, "Vehicle");
    EXPECT_EQ(LayerMask::NameToLayer("Vehicle"), 9);
    // A name that no layer has adds no bit, and the known ones still count: 512 + 16.
    EXPECT_EQ(LayerMask::GetMask({"Vehicle", "Water", "Nope"}), (1 << 9) | (1 << 4));
    LayerMask::SetLayerName(2, "Mine");
    EXPECT_EQ(LayerMask::LayerToName(2), "Ignore Raycast");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Layer 2 is built in as \"Ignore Raycast\" and keeps that name"));
    LayerMask::SetLayerName(32, "TooFar");
    EXPECT_TRUE(log().Contains(LogLevel::Error, "SetLayerName: layer 32 is outside 0..31"));
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    LayerMask::SetLayerName(9, "");
    EXPECT_EQ(Physics::DefaultRaycastLayers & (1 << 2), 0);
    // Taken together, these two checks say that the default ray mask is all layers except bit 2.
    EXPECT_EQ(Physics::DefaultRaycastLayers | (1 << 2), Physics::AllLayers);
}

// Uses a bare world without any collider. Find() is asked last, because a null result there shows
// that none of the queries before it created a physics world just to report nothing.
TEST(PhysicsWithoutColliders, QueriesFindNothingAndMakeNoWorld) {
    testing_support::HeadlessWorld w;
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 10).empty());
    EXPECT_TRUE(Physics::SphereCastAll({0, 0, 0}, 1, Vector3::forward).empty());
    EXPECT_EQ(PhysicsWorld::Find(), nullptr);
}

}  // namespace
}  // namespace physics_test
