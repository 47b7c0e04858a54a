// One pedestrian's life: wandering its area, freezing before the player's vehicle (never before a
// player on foot), running when hurt, and collapsing when a drivable vehicle touches it, at any
// speed; plus where it goes when the navigation mesh cannot give it a target, and its body variant.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MethodRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Ragdoll.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/pedestrians/AICharacterControl.h"
#include "game/pedestrians/DestroySceneObject.h"
#include "game/pedestrians/EmojiStatus.h"
#include "game/pedestrians/FarmerAnimator.h"
#include "game/pedestrians/LowpolyCharacterAIMeshAssigner.h"
#include "game/pedestrians/ScaredOfHorse.h"
#include "game/pedestrians/SoundOnAnimEvent.h"
#include "game/vehicles/DriveableFinder.h"
#include "game/vehicles/IDriveable.h"
#include "packages/locomotion/HumanoidLocomotion.h"
#include "tests/game/pedestrians/PedestrianWorld.h"

using namespace engine;

namespace pedestrians_test {
namespace {

// Just the contract: a box standing in for a vehicle the player can drive.
class DrivableBox final : public Component, public Driveable::IDriveable {
public:
    Transform* Root() const override { return transform(); }
    void SetRoot(Transform*) override {}
    int32_t DriveableInstanceID() override { return transform()->GetInstanceID(); }
    void SetDriveableInstanceID(int32_t) override {}
    Transform* Target() const override { return nullptr; }
    void SetTarget(Transform*) override {}
    NavigateToTarget* NavigateTo() const override { return nullptr; }
    void SetNavigateTo(NavigateToTarget*) override {}
    void EnterDriveable(Transform*) override {}
    void ExitDriveable(Transform*) override {}
};

// Gives each test a baked footpath, 120 long and 6 wide, around the origin, and a spawner off to
// the side that does the counting. Tests place their own pedestrians with Person and steer what
// happens by moving the player or stepping time. Most of them hold the AICharacterControl pointer,
// which stops being usable once a death has removed that component.
class PedestrianLifeTest : public PedestrianWorld {
protected:
    AIContoller* spawner = nullptr;
    void SetUp() override {
        PedestrianWorld::SetUp();
        Footpath("Path", {0, 0, 0}, {120, 1, 6});
        // The footpath must exist before the bake, or the mesh has no ground on which a pedestrian
        // could walk.
        Bake();
        spawner = Spawner(10, {0, 0, 40});
    }
    // A pedestrian of the real template standing at `at`.
    AICharacterControl* Person(Vector3 at) {
        SceneObject* o = Instantiate(FindTemplate("Pedestrian"), at, Quaternion::identity);
        o->GetComponent<AICharacterControl>()->areaIndex = kFootpath;  // as the emitter does
        o->GetComponent<DestroySceneObject>()->human = true;
        // Person bypasses the spawner, so the count and the membership are entered by hand.
        // Without them the count could not go from 1 to 0 when a body is removed.
        spawner->currentHumans += 1;
        spawner->AddMember(o);
        // Gives the new components two frames to start, since tests read the agent and the
        // animator straight away.
        Step(2);
        return o->GetComponent<AICharacterControl>();
    }
    // The animator's own view of the fright: 1 while scared, 0 when calm. It is compared
    // separately from isScared so the two cannot drift apart unnoticed.
    static int NearToPlayer(AICharacterControl* ai) { return ai->m_Animator->GetInteger("NearToPlayer"); }
};

TEST_F(PedestrianLifeTest, WandersItsAreaTurningTheWayItWalks) {
    AICharacterControl* ai = Person({0, 0.1f, 0});
    ASSERT_NE(ai->agent.get(), nullptr);
    ASSERT_NE(ai->m_Animator.get(), nullptr) << "the chosen body's animator";
    // The agent does not turn the body, so the pedestrian has to do it. That is what the
    // comparison of velocity and forward direction below checks.
    EXPECT_FALSE(ai->agent->updateRotation);
    const Vector3 start = ai->transform()->position();
    StepSeconds(6.0f);
    const Vector3 now = ai->transform()->position();
    // Six seconds at that pace could cover 6 units; asking for 3 leaves room for changes of
    // direction on the way.
    EXPECT_GT(Vector3::Distance(start, now), 3.0f) << "walking at about 1 m/s";
    // The path is 6 wide, so its edge lies 3 from the centre line, with 0.1 to spare.
    EXPECT_NEAR(now.z, 0.0f, 3.1f) << "on its footpath";
    const Vector3 heading = Vector3::Normalize(ai->agent->velocity());
    // A dot product of 0.8 allows about 37 degrees between heading and facing, enough for a body
    // that is still turning.
    EXPECT_GT(Vector3::Dot(heading, ai->transform()->forward()), 0.8f);
    EXPECT_TRUE(ai->m_Animator->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    EXPECT_GT(ai->boundsSize, 100.0f) << "the footpath's box, worked out once";
}

TEST_F(PedestrianLifeTest, FreezesAndStaresWithin3OfTheVehicleAndCalmsOnlyBeyond5) {
    AICharacterControl* ai = Person({0, 0.1f, 0});
    StepSeconds(1.0f);
    struct Step_ {
        float distance;
        bool scared;
    };
    // Beyond 5 calm; 3 or nearer scared; in between it keeps whatever it was.
    const Step_ steps[] = {{8, false}, {4, false}, {2.5f, true}, {4.5f, true}, {3.0f, true}, {5.5f, false}};
    // The rows share one pedestrian, so their order is part of the test: 4 is calm because 8 came
    // before it, while 4.5 is scared because 2.5 did. The 3.0 row checks that the limit itself
    // counts as near.
    for (const Step_& s : steps) {
        const Vector3 at = ai->transform()->position() + Vector3(s.distance, 0, 0);
        player->transform()->SetPosition(at);
        Step();
        // The pedestrian may have walked during the first frame, so the distance is set again from
        // its new position before the frame that is judged.
        player->transform()->SetPosition(ai->transform()->position() + Vector3(s.distance, 0, 0));
        Step();
        EXPECT_EQ(ai->isScared(), s.scared) << s.distance;
        EXPECT_EQ(NearToPlayer(ai), s.scared ? 1 : 0) << s.distance;
        EXPECT_FLOAT_EQ(ai->agent->speed, s.scared ? 0.0f : 1.0f) << s.distance;
        if (s.scared) {
            // The player was placed along +x, so facing it means a forward x close to 1.
            EXPECT_GT(ai->transform()->forward().x, 0.99f) << "faces the vehicle";
        }
    }
    // Scared long enough, the body shows it, and it keeps where it was going for when it calms.
    player->transform()->SetPosition(ai->transform()->position() + Vector3(2, 0, 0));
    Step();
    const Vector3 going = ai->agent->destination();
    StepSeconds(1.0f);
    EXPECT_TRUE(ai->m_Animator->GetCurrentAnimatorStateInfo(0).IsName("Scared"));
    // Freezing only takes the speed away. The destination has to survive, or a calmed pedestrian
    // would have lost its way.
    EXPECT_EQ(ai->agent->destination(), going);
}

TEST_F(PedestrianLifeTest, APlayerOnFootFrightensNobody) {
    AICharacterControl* ai = Person({0, 0.1f, 0});
    // A DriveableFinder on the player is what marks it as being on foot. At distance 1, a vehicle
    // would frighten at once.
    player->AddComponent<DriveableFinder>();
    for (int i = 0; i < 60; ++i) {
        player->transform()->SetPosition(ai->transform()->position() + Vector3(1, 0, 0));
        Step();
    }
    EXPECT_FALSE(ai->isScared());
    EXPECT_EQ(NearToPlayer(ai), 0);
}

// Counted from the damage, the checks fall at 0.3 s (frozen), 0.8 s (running at 3.5), 9.8 s (still
// running) and 11.3 s (calm). The run starts after 0.5 s and lasts ten, so it ends around 10.5 s,
// between the last two checks.
TEST_F(PedestrianLifeTest, DamageFrightensForHalfASecondThenItRunsForTen) {
    AICharacterControl* ai = Person({0, 0.1f, 0});
    player->AddComponent<DriveableFinder>();  // on foot: the frame check leaves the fright alone
    Step();
    ai->OnDamageGoScary();
    StepSeconds(0.3f);
    EXPECT_TRUE(ai->isScared());
    EXPECT_FLOAT_EQ(ai->agent->speed, 0.0f);
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(ai->agent->speed, 3.5f);
    EXPECT_TRUE(ai->m_Animator->GetCurrentAnimatorStateInfo(0).IsName("ScaredRunning"));
    StepSeconds(9.0f);
    EXPECT_FLOAT_EQ(ai->agent->speed, 3.5f);
    StepSeconds(1.5f);
    EXPECT_FLOAT_EQ(ai->agent->speed, 1.0f) << "calm again after ten seconds";
    EXPECT_EQ(NearToPlayer(ai), 0);
}

// The text in what only labels failures. Whether the box carries the IDriveable contract and how
// fast it moves are the two inputs that vary.
struct HitCase {
    const char* what;
    bool drivable;
    float speed;
    bool dies;
};
class HitTest : public PedestrianLifeTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, ADrivableVehicleKillsAtAnySpeedAndNothingElseDoes) {
    const HitCase c = GetParam();
    AICharacterControl* ai = Person({0, 0.1f, 0});
    // The object is kept because the death removes the AI component. After the hit, everything is
    // looked up through person and no longer through ai.
    SceneObject* person = ai->gameObject();
    // Keeps the pedestrian in the car's line, which runs straight along z from 4 behind it.
    ai->agent->isStopped = true;
    SceneObject* car = Make("Car", ai->transform()->position() + Vector3(0, 0.9f, -4));
    car->AddComponent<BoxCollider>()->SetSize({1.8f, 1.4f, 4});
    if (c.drivable) car->AddComponent<DrivableBox>();
    auto* rb = car->AddComponent<Rigidbody>();
    rb->SetMass(1200);
    // Without gravity the box keeps its height and its speed along z, whatever ground lies under
    // it.
    rb->SetUseGravity(false);
    rb->SetVelocity({0, 0, c.speed});
    // Long enough to travel the 4 units and half a second more: about 0.83 s at 12 and 3.83 s at
    // 1.2. The box is 4 long, so its front starts only 2 away and touches well before that.
    StepSeconds(4.0f / c.speed + 0.5f);
    // Exactly one line, even though the car goes on moving through the place after the first
    // touch.
    EXPECT_EQ(log().Count("Collision detected, triggering death"), c.dies ? 1 : 0) << c.what;
    if (!c.dies) {
        EXPECT_NE(person->GetComponent<AICharacterControl>(), nullptr);
        return;
    }
    EXPECT_EQ(person->GetComponent<AICharacterControl>(), nullptr) << "the AI goes with the death";
    EXPECT_EQ(person->GetComponentInChildren<NavMeshAgent>(true), nullptr);
    EXPECT_FALSE(person->GetComponent<locomotion::HumanoidLocomotion>()->enabled());
    // The upright body's collider and rigidbody stop taking part in collisions, so the ragdoll's
    // own bodies, such as the non-kinematic hips, can carry the fall.
    EXPECT_TRUE(person->GetComponent<Collider>()->isTrigger());
    EXPECT_TRUE(person->GetComponent<Rigidbody>()->isKinematic());
    auto* ragdoll = person->GetComponentInChildren<Ragdoll>();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_TRUE(ragdoll->isActive());
    EXPECT_FALSE(ragdoll->BodyOf(HumanBodyBones::Hips)->isKinematic());
    EXPECT_TRUE(person->transform()->Find("Emoji")->gameObject()->activeSelf());
    EXPECT_FALSE(person->transform()->Find("Shadow")->gameObject()->activeSelf());
    EXPECT_EQ(spawner->currentHumans, 1) << "the body keeps its place until removed";
    // A Ref turns false when its object is destroyed, whereas the plain person pointer could not
    // be asked any more.
    Ref<SceneObject> body(person);
    StepSeconds(8.0f);
    EXPECT_FALSE(body) << "removed eight seconds later";
    EXPECT_EQ(spawner->currentHumans, 0);
}

// The 1.2 row shows there is no least speed for a kill. The box at 8 is far faster and still
// harmless, so the contract decides and not the force of the hit.
INSTANTIATE_TEST_SUITE_P(Vehicles, HitTest,
                         ::testing::Values(HitCase{"a car at speed", true, 12.0f, true},
                                           HitCase{"a parked car rolling at walking pace", true, 1.2f, true},
                                           HitCase{"a box that is not drivable", false, 8.0f, false}));

// Death is called twice with no frame in between, as two contacts in one frame might do. A second
// run would show up as a second Ragdoll.
TEST_F(PedestrianLifeTest, DeathRunsOnceAndCriesOut) {
    AICharacterControl* ai = Person({0, 0.1f, 0});
    SceneObject* person = ai->gameObject();
    ai->Death();
    ai->Death();
    auto* voice = person->GetComponent<AudioSource>();
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->isPlaying());
    ASSERT_NE(voice->clip, nullptr);
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // the prefix.
    EXPECT_EQ(voice->clip->name().rfind("pedestrian_", 0), 0u) << voice->clip->name();
    Step();
    EXPECT_EQ(person->GetComponentsInChildren<Ragdoll>().size(), 1u);
}

TEST_F(PedestrianLifeTest, WithoutItsAreaOnTheMeshItStaysWhereItIsAndSaysWhy) {
    AICharacterControl* ai = Person({0, 0.1f, 0});
    ai->areaIndex = 7;
    // A negative size means not yet worked out. Without this reset the size found at start-up
    // would be reused and the missing area 7 would go unnoticed.
    ai->boundsSize = -1;
    const Vector3 own = ai->transform()->position();
    EXPECT_EQ(ai->RandomTargetPoint(), own);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "No valid NavMesh found for area index 7"));
    EXPECT_LT(ai->boundsSize, 0) << "tried again next time";
    // Now the whole mesh is gone and not just one area, which gives a different message. The size
    // is still negative, so the second call searches again.
    NavMesh::Clear();
    EXPECT_EQ(ai->RandomTargetPoint(), own);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "No valid NavMesh triangulation found"));
}

// The stander is 1.5 ahead, on the straight line from -10 to the destination at 40. Both are given
// names because the log line is matched by them.
TEST_F(PedestrianLifeTest, StepsAsideFromSomeoneStandingInItsWay) {
    AICharacterControl* stander = Person({-8.5f, 0.1f, 0});
    stander->gameObject()->SetName("Stander");
    stander->agent->isStopped = true;
    AICharacterControl* walker = Person({-10, 0.1f, 0});
    walker->gameObject()->SetName("Walker");
    walker->agent->SetDestination({40, 0.1f, 0});
    // Puts the last recalculation far in the past, so the cooldown cannot hold back the first
    // sidestep.
    walker->lastRecalculationTime = -10;
    Step(3);
    const std::string line = "Walker recalculating path to avoid Stander";
    EXPECT_EQ(log().Count(line), 1);
    const Vector3 aside = walker->agent->destination();
    // The new destination is a point close by and no longer the one 50 away.
    EXPECT_LT(Vector3::Distance(aside, walker->transform()->position()), 2.5f);
    EXPECT_GT(walker->lastRecalculationTime, 0.0f);
    // Not again within the cooldown.
    walker->agent->SetDestination({40, 0.1f, 0});
    Step(3);
    EXPECT_EQ(log().Count(line), 1);
}

struct VariantCase {
    std::vector<int> weights;
    int chosen;  // -1: none
};
class VariantTest : public PedestrianLifeTest, public ::testing::WithParamInterface<VariantCase> {};

// The choice is made by the component itself during the Step. With -1 expected, no index matches,
// so the loop below requires every variant to be off.
TEST_P(VariantTest, OneVariantByWeightIsShownAndBecomesTheWatchedBody) {
    const VariantCase c = GetParam();
    SceneObject* root = Make("Person");
    auto* culling = root->AddComponent<DestroySceneObject>();
    auto* assigner = root->AddComponent<LowpolyCharacterAIMeshAssigner>();
    std::vector<MeshRenderer*> bodies;
    for (size_t i = 0; i < c.weights.size(); ++i) {
        SceneObject* v = Make("Variant" + std::to_string(i));
        v->transform()->SetParent(root->transform());
        bodies.push_back(v->AddComponent<MeshRenderer>());
        // A spawn entry lists an object, a renderer, a weight and a child flag. Here only the
        // renderer is given, so the object to show has to be found through it; the tests further
        // down give only the object.
        assigner->spawns.push_back({{}, bodies.back(), c.weights[i], false});
    }
    Step();
    EXPECT_EQ(assigner->chosen(), c.chosen);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(bodies[i]->gameObject()->activeSelf(), static_cast<int>(i) == c.chosen) << i;
    if (c.chosen >= 0) {
        EXPECT_EQ(culling->myBody.get(), bodies[static_cast<size_t>(c.chosen)]);
    } else {
        EXPECT_TRUE(log().Contains(LogLevel::Warning, "Failed to Enable random Skin Mesh."));
    }
}

// The rows leave nothing to chance: a weight of 0 is never drawn, so {0, 0, 5} must give 2 and {3,
// 0} must give 0. All zeros and an empty list both give none.
INSTANTIATE_TEST_SUITE_P(Weights, VariantTest,
                         ::testing::Values(VariantCase{{0, 0, 5}, 2}, VariantCase{{3, 0}, 0}, VariantCase{{0, 0}, -1},
                                           VariantCase{{}, -1}));

TEST_F(PedestrianLifeTest, WeightsShareTheLooksOutInProportion) {
    int counts[2] = {0, 0};
    for (int n = 0; n < 400; ++n) {
        SceneObject* root = Make("Person");
        auto* assigner = root->AddComponent<LowpolyCharacterAIMeshAssigner>();
        for (int w : {1, 3}) {
            SceneObject* v = Make("Variant");
            v->transform()->SetParent(root->transform());
            assigner->spawns.push_back({v, {}, w, false});
        }
        // Called directly, so the index comes back at once and no frame has to run for each of the
        // 400 rounds.
        const int chosen = assigner->Assign();
        ASSERT_GE(chosen, 0);
        ++counts[chosen];
        engine().DestroyImmediate(root);
    }
    // Weights 1 and 3 give the second look 3 / 4, about 300 of 400. The margin of 0.07 is 28
    // draws, roughly three standard deviations, so a correct draw seldom misses it.
    EXPECT_NEAR(counts[1] / 400.0f, 0.75f, 0.07f);
}

// The last field of the spawn entry marks a child. The scale goes from 1 to 0.75 and the agent's
// speed from 1 to 3, so the agent has to be on the root before the Step.
TEST_F(PedestrianLifeTest, AChildIsSmallerAndQuicker) {
    SceneObject* root = Make("Kid");
    auto* agent = root->AddComponent<NavMeshAgent>();
    agent->speed = 1;
    auto* assigner = root->AddComponent<LowpolyCharacterAIMeshAssigner>();
    SceneObject* v = Make("Body");
    v->transform()->SetParent(root->transform());
    assigner->spawns.push_back({v, {}, 1, true});
    Step();
    EXPECT_FLOAT_EQ(root->transform()->localScale().x, 0.75f);
    EXPECT_FLOAT_EQ(agent->speed, 3.0f);
}

}  // namespace
}  // namespace pedestrians_test

namespace pedestrians_test {
namespace {

// The small reaction helpers answer only events of the clip that dominates a blend.
class HelperTest : public testing_support::WorldTest {
protected:
    static std::shared_ptr<AnimatorController> States(std::vector<std::string> names) {
        auto c = std::make_shared<AnimatorController>();
        auto& layer = c->AddLayer();
        for (const std::string& n : names) layer.AddState(n, 1.0f, true);
        return c;
    }
    static std::shared_ptr<AudioClip> Beep() {
        // 2205 samples at 22050 a second last 0.1 s, long enough to be still playing one frame
        // after it starts.
        std::vector<float> samples(2205, 0.25f);
        return AudioClip::FromSamples("beep", samples, 1, 22050);
    }
};

// The limit is inclusive: 0.49 does nothing and 0.5 reacts. Both helpers get the same event, so
// they have to agree on it.
TEST_F(HelperTest, AStartleOrASoundNeedsAnEventAtHalfWeightOrMore) {
    SceneObject* horse = Make("Horse");
    auto* animator = horse->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(States({"Graze", "Scared"}));
    auto* sound = horse->AddComponent<AudioSource>();
    // Neither source plays by itself, so any sound heard later was started by an event.
    sound->playOnAwake = false;
    sound->clip = Beep();
    auto* scared = horse->AddComponent<ScaredOfHorse>();
    scared->scaredAnimator = animator;
    SceneObject* bell = Make("Bell");
    auto* bellSound = bell->AddComponent<AudioSource>();
    bellSound->playOnAwake = false;
    bellSound->clip = Beep();
    auto* ring = bell->AddComponent<SoundOnAnimEvent>();
    Step();
    struct Case {
        float weight;
        bool reacts;
    };
    for (const Case c : {Case{0.2f, false}, Case{0.49f, false}, Case{0.5f, true}, Case{1.0f, true}}) {
        // Each round goes back to grazing and silence, or a reaction left over from the round
        // before would pass for a new one.
        animator->Play("Graze");
        sound->Stop();
        bellSound->Stop();
        Step();
        AnimationEventData e;
        e.weight = c.weight;
        scared->OnAnimatonEvent(e);
        ring->OnAnimatonEvent(e);
        // The animator takes up the new state when it is updated, so the result is read one frame
        // after the event.
        Step();
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).IsName("Scared"), c.reacts) << c.weight;
        EXPECT_EQ(sound->isPlaying(), c.reacts) << c.weight;
        EXPECT_EQ(bellSound->isPlaying(), c.reacts) << c.weight;
    }
    // A disabled source stays quiet.
    bellSound->SetEnabled(false);
    AnimationEventData strong;
    ring->OnAnimatonEvent(strong);
    EXPECT_FALSE(bellSound->isPlaying());
}

// Each random number is also the name of a state, so randNum has to stay below totalClips for the
// animator to find one.
TEST_F(HelperTest, AFarmerPlaysOneOfItsNumberedStatesAtRandomWheneverEnabled) {
    SceneObject* farmer = Make("Farmer");
    auto* animator = farmer->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(States({"0", "1", "2"}));
    auto* f = farmer->AddComponent<FarmerAnimator>();
    f->_animator = animator;
    f->totalClips = 3;
    bool seen[3] = {false, false, false};
    // With an even draw among three, the chance that a given state is missed 40 times running is
    // (2/3)^40, below one in a million.
    for (int i = 0; i < 40; ++i) {
        // The draw happens on enabling, so the component must be switched off first; enabling it
        // while it is on would change nothing.
        f->SetEnabled(false);
        f->SetEnabled(true);
        ASSERT_GE(f->randNum, 0);
        ASSERT_LT(f->randNum, 3);
        Step();
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(std::to_string(f->randNum)));
        seen[f->randNum] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(HelperTest, TheEmojiHidesOnRequest) {
    SceneObject* person = Make("Person");
    SceneObject* icon = Make("Emoji");
    auto* status = person->AddComponent<EmojiStatus>();
    status->Emoji = icon;
    // SendMessage finds its target by name, so the method must be registered before the request
    // below is sent.
    EmojiStatus::RegisterMethods();
    // Shown, it faces the main camera wherever that is.
    SceneObject* eye = Make("Camera");
    // The tag is what makes this the main camera, the one the icon turns toward.
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    eye->transform()->SetPosition({10, 2, 0});
    icon->transform()->SetPosition({0, 2, 0});
    Step();
    EXPECT_LT(icon->transform()->forward().x, -0.99f) << "its face (-z) toward the camera";
    // The result counts the receivers, so 1 shows that the name was found and not silently
    // ignored.
    EXPECT_EQ(SendMessage(*person, "EmojiDeactive"), 1);
    EXPECT_FALSE(icon->activeSelf());
}

}  // namespace
}  // namespace pedestrians_test
