// The street props as the city places them: which ones break and which stand firm, a car
// knocking a placed prop over, and a placement that stays off the roads, the junctions and the
// plaza and is the same every time.
#include <gtest/gtest.h>

#include <cmath>

#include "content/Content.h"
#include "content/city/StreetProps.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/city/Destructible.h"
#include "game/city/VehicleProbe.h"
#include "game/vehicles/IDriveable.h"
#include "tests/support/HeadlessWorld.h"

namespace city_test {
namespace {

using engine::SceneObject;
using engine::Vector3;

// Props are taken from the templates, from the builder by name and from the city placement, and
// each route is checked by its result. Breakable kinds carry a Destructible and wait as triggers,
// while the rest are plain solid boxes. Cars are driven into placed props through physics, first
// with the tag deciding what counts as a vehicle and then with the game's own check installed. The
// placement test works purely on positions and names, comparing cities built from equal and
// different seeds.
class StreetPropsTest : public testing_support::WorldTest {};

TEST_F(StreetPropsTest, EachTemplateBuildsAPropThatBreaksOrStandsFirm) {
    // Registration has to come first, because the loop looks the templates up by name.
    content::RegisterStreetPropTemplates();
    struct Case {
        const char* name;
        bool breaks;
    };
    const Case cases[] = {{"Sign", true}, {"Bollard", true},  {"Fence", true},
                          {"Bin", true},  {"Hydrant", false}, {"Bench", false}};
    // The sizes must agree, so a prop kind added to the content fails here until it gets a row
    // saying whether it breaks.
    ASSERT_EQ(content::StreetPropNames().size(), std::size(cases));
    for (const Case& c : cases) {
        engine::Template t = engine::FindTemplate(std::string("Prop_") + c.name);
        ASSERT_TRUE(t) << c.name;
        SceneObject* prop = engine::Instantiate(t);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->name(), std::string("Prop_") + c.name);
        EXPECT_GE(prop->GetComponentsInChildren<engine::MeshRenderer>().size(), 2u) << "a shape, not a box";
        // The box is read as a trigger only after this step, in which the prop's Destructible
        // starts.
        Step();
        auto* d = prop->GetComponent<city::Destructible>();
        EXPECT_EQ(d != nullptr, c.breaks) << c.name;
        auto* box = prop->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        // Breakable ones wait as triggers for a car; the others are solid for everyone.
        EXPECT_EQ(box->isTrigger(), c.breaks) << c.name;
        engine().DestroyImmediate(prop);
    }
    // An unknown name gives null and not some default prop, so callers who pass free names have to
    // check.
    EXPECT_EQ(content::BuildStreetProp("Statue"), nullptr);
}

TEST_F(StreetPropsTest, APlacedBinIsKnockedOverByACarAndSolidForNothingElse) {
    SceneObject* ground = Make("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->SetSize({60, 1, 60});
    SceneObject* bin = content::BuildStreetProp("Bin");
    bin->transform()->SetPosition({0, 0, 0});
    Step();
    SceneObject* car = Make("Car");
    // This test installs no vehicle check, so the tag together with the body is what makes the car
    // count.
    car->SetTag("Vehicle");
    car->transform()->SetPosition({0, 0.8f, -6});
    car->AddComponent<engine::BoxCollider>()->SetSize({1.8f, 1.4f, 4});
    auto* rb = car->AddComponent<engine::Rigidbody>();
    rb->SetMass(1200);
    rb->SetUseGravity(false);
    rb->SetVelocity({0, 0, 10});
    // The car's front is 4 units short of the bin's centre, so at 10 units a second it arrives in
    // about 0.4 s and has the rest of the second to push.
    StepSeconds(1.0f);
    auto* d = bin->GetComponent<city::Destructible>();
    ASSERT_TRUE(d->isBroken());
    EXPECT_GT(bin->transform()->position().z, 1.0f) << "pushed along by the car";
    EXPECT_TRUE(bin->transform()->Find("BreakDust")->gameObject()->activeSelf());
}

// Just the contract, for a box that stands in for a car the player can drive.
class DrivableBox final : public engine::Component, public Driveable::IDriveable {
public:
    // The root and the id both come from the component's own transform. The remaining members are
    // empty because the test needs only the presence of the interface, not a ride in the car.
    engine::Transform* Root() const override { return transform(); }
    void SetRoot(engine::Transform*) override {}
    int32_t DriveableInstanceID() override { return transform()->GetInstanceID(); }
    void SetDriveableInstanceID(int32_t) override {}
    engine::Transform* Target() const override { return nullptr; }
    void SetTarget(engine::Transform*) override {}
    NavigateToTarget* NavigateTo() const override { return nullptr; }
    void SetNavigateTo(NavigateToTarget*) override {}
    void EnterDriveable(engine::Transform*) override {}
    void ExitDriveable(engine::Transform*) override {}
};

// With the game's check installed, what knocks a prop over is a vehicle the player can drive, not
// whatever happens to carry a tag.
TEST_F(StreetPropsTest, WithTheGamesCheckOnlyADrivableVehicleKnocksAPropOver) {
    // This replaces the rule for the whole program and not just for this world, so it has to be
    // undone at the end.
    content::InstallDriveableCheck();
    SceneObject* ground = Make("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->SetSize({80, 1, 80});
    struct Case {
        const char* what;
        bool drivable;
        bool knocked;
    };
    // Both boxes get the same tag, size, body and speed; the DrivableBox component is the only
    // difference.
    const Case cases[] = {{"a drivable car", true, true}, {"a tagged box that is not drivable", false, false}};
    // The rows stand at x -10 and 10. Nothing is destroyed between them, so the distance keeps the
    // first car away from the second sign.
    float x = -10;
    for (const Case& c : cases) {
        SceneObject* sign = content::BuildStreetProp("Sign");
        sign->transform()->SetPosition({x, 0, 0});
        Step();
        SceneObject* car = Make("Car");
        car->SetTag("Vehicle");
        car->transform()->SetPosition({x, 0.8f, -6});
        car->AddComponent<engine::BoxCollider>()->SetSize({1.8f, 1.4f, 4});
        if (c.drivable) car->AddComponent<DrivableBox>();
        auto* rb = car->AddComponent<engine::Rigidbody>();
        rb->SetMass(1200);
        rb->SetUseGravity(false);
        rb->SetVelocity({0, 0, 10});
        StepSeconds(1.0f);
        EXPECT_EQ(sign->GetComponent<city::Destructible>()->isBroken(), c.knocked) << c.what;
        x += 20;
    }
    // An empty check removes the installed one. Left in place, it would stop the plain tagged cars
    // of other tests from breaking anything.
    city::SetDriveableCheck({});
}

TEST_F(StreetPropsTest, PlacementLinesThePavementsAwayFromJunctionsAndThePlazaTheSameEveryTime) {
    content::StreetGridLayout grid;
    grid.blocksPerSide = 3;
    // Both cities get the same grid and seed but different parents, so agreement must come from
    // the seed and not from a shared object.
    SceneObject* a = content::PlaceStreetProps(Make("CityA")->transform(), grid, 7);
    SceneObject* b = content::PlaceStreetProps(Make("CityB")->transform(), grid, 7);
    const auto& propsA = a->transform()->children();
    const auto& propsB = b->transform()->children();
    ASSERT_GT(propsA.size(), 20u);
    // The loop below indexes both lists by the size of the first, so unequal sizes must end the
    // test here.
    ASSERT_EQ(propsA.size(), propsB.size());
    // Adding half the city's width moves the outermost road to 0, so the road centre lines fall on
    // multiples of the pitch.
    const float half = grid.blocksPerSide * grid.blockPitch * 0.5f;
    for (size_t i = 0; i < propsA.size(); ++i) {
        // Local positions are used so that the parent's own placement does not enter into the
        // comparison.
        Vector3 p = propsA[i]->localPosition();
        EXPECT_EQ(propsA[i]->gameObject()->name(), propsB[i]->gameObject()->name());
        EXPECT_LT(Vector3::Distance(p, propsB[i]->localPosition()), 1e-5f);
        EXPECT_FALSE(std::fabs(p.x) < grid.plazaHalf && std::fabs(p.z) < grid.plazaHalf) << "in the plaza";
        // Distance to the nearest road centre line along each axis.
        auto offRoad = [&](float v) {
            // fmod keeps the sign of its first argument, so a prop outside the first road gives a
            // negative rest. With a pitch of 40, for example, -3 becomes 37, and the smaller of 37
            // and 3 gives the true distance, 3.
            float d = std::fmod(v + half, grid.blockPitch);
            if (d < 0) d += grid.blockPitch;  // beyond the outermost road
            return std::min(d, grid.blockPitch - d);
        };
        // The smaller distance belongs to the road the prop stands beside, and must fall within
        // the pavement strip. The larger belongs to the nearest crossing road, and must be beyond
        // that road's pavement too, or the prop would stand at a corner.
        float across = std::min(offRoad(p.x), offRoad(p.z));
        float along = std::max(offRoad(p.x), offRoad(p.z));
        EXPECT_GT(across, grid.roadWidth * 0.5f) << "on the road";
        EXPECT_LT(across, grid.roadWidth * 0.5f + grid.footpathWidth) << "off the pavement";
        EXPECT_GT(along, grid.roadWidth * 0.5f + grid.footpathWidth) << "in a junction";
    }
    SceneObject* other = content::PlaceStreetProps(Make("CityC")->transform(), grid, 8);
    // A different count already settles it. The loop then does not run, so it never indexes a
    // shorter list past its end.
    bool differs = other->transform()->children().size() != propsA.size();
    for (size_t i = 0; !differs && i < propsA.size(); ++i)
        differs = other->transform()->children()[i]->gameObject()->name() != propsA[i]->gameObject()->name();
    EXPECT_TRUE(differs) << "another seed gives another street";
}

}  // namespace
}  // namespace city_test
