// The traffic vehicles as the game fits them out: a driver seat, health with a wreck, the damage
// look, emergency lamps on police cars and ambulances; each type's drivable copy and its wreck.
#include <gtest/gtest.h>

#include <string>

#include "content/Content.h"
#include "content/traffic/TrafficGameplay.h"
#include "content/traffic/TrafficVehicles.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/BlastForceOnSpawn.h"
#include "game/traffic/PoliceLightEffect.h"
#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficVehicleDestruction.h"
#include "game/traffic/TrafficVehicleDriveable.h"
#include "game/traffic/VehicleDamageEffect.h"
#include "game/vehicles/DriveableCar.h"
#include "packages/character/CharacterParts.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {

// Works through each type that content::TrafficVehicleTypes() lists, making the type's template
// and checking the components, child names and paint that come out. SetUp registers the content
// first, because the tests then find templates by name. The copy and wreck tests also build a
// plain model of the same type, read its colour through ShellPaint and remove it before making the
// object to compare. Each loop ends with Destroy, and one Step closes each test.
class TrafficGameplayContentTest : public testing_support::WorldTest {
protected:
    void SetUp() override { content::RegisterContent(engine()); }
    // The vehicle must have a Body/Shell child with a MeshRenderer and a material, since the chain
    // goes through them without checks. The colour comes back by value.
    static Color ShellPaint(SceneObject* v) {
        return v->transform()
            ->Find("Body/Shell")
            ->gameObject()
            ->GetComponent<MeshRenderer>()
            ->sharedMaterial()
            ->color();
    }
    // A plain sum of the channels with alpha left out, which is enough for comparing two paints. A
    // paint of 0.5, 0.5, 0.5 gives 1.5.
    static float Brightness(Color c) { return c.r + c.g + c.b; }
};

TEST_F(TrafficGameplayContentTest, EveryTrafficVehicleCanBeTakenDrivenBySomebodyAndWrecked) {
    for (const std::string& type : content::TrafficVehicleTypes()) {
        SceneObject* v = Instantiate(FindTemplate(content::TrafficTemplateName(type)), {0, 0, 0}, Quaternion::identity);
        ASSERT_NE(v, nullptr) << type;
        auto* take = v->GetComponent<TrafficVehicleDriveable>();
        ASSERT_NE(take, nullptr) << type;
        EXPECT_EQ(take->DriveableTemplate().name(), content::DriveableTrafficTemplateName(type));
        // ASSERT rather than EXPECT, because the next lines dereference trafficDriver and a null
        // must end the test here.
        ASSERT_NE(take->trafficDriver, nullptr) << type;
        EXPECT_NE(take->trafficDriver->driverSO, nullptr) << type;
        EXPECT_TRUE(take->trafficDriver->driverIK.leftHandIK && take->trafficDriver->driverIK.rightFootIK) << type;
        Transform* h = v->transform()->Find(content::kTrafficHealthChild);
        ASSERT_NE(h, nullptr) << type;
        EXPECT_NE(h->gameObject()->GetComponent<character::Health>(), nullptr) << type;
        auto* d = h->gameObject()->GetComponent<TrafficVehicleDestruction>();
        ASSERT_NE(d, nullptr) << type;
        EXPECT_FALSE(d->isPlayerCar);
        EXPECT_EQ(d->destroyedPrefab.name(), content::TrafficWreckTemplateName(type));
        EXPECT_EQ(v->GetComponent<VehicleDamageEffect>()->particleObjs.size(), 3u) << type;
        const bool emergency = type == "Police" || type == "Ambulance";
        // The equality works both ways: an emergency type fails without the effect, and any other
        // type fails with it.
        EXPECT_EQ(v->GetComponent<PoliceLightEffect>() != nullptr, emergency) << type;
        Destroy(v);
    }
    Step();
}

TEST_F(TrafficGameplayContentTest, TheDrivableCopyIsAPlayersCarInTheTrafficVehiclesPaint) {
    for (const std::string& type : content::TrafficVehicleTypes()) {
        SceneObject* model = content::BuildTrafficVehicleModel(type);
        // Copied before the model is destroyed on the next line, so the paint stays usable for the
        // comparison below.
        const Color paint = ShellPaint(model);
        DestroyImmediate(model);
        SceneObject* copy = Instantiate(FindTemplate(content::DriveableTrafficTemplateName(type)));
        ASSERT_NE(copy, nullptr) << type;
        auto* car = copy->GetComponent<DriveableCar>();
        ASSERT_NE(car, nullptr) << type;
        EXPECT_NE(car->driver.driverSO, nullptr) << type;
        auto* d = copy->transform()
                      ->Find(content::kTrafficHealthChild)
                      ->gameObject()
                      ->GetComponent<TrafficVehicleDestruction>();
        ASSERT_NE(d, nullptr) << type;
        EXPECT_TRUE(d->isPlayerCar) << type;
        // Starts false so that a copy with no part named Chassis fails too. If several parts had
        // that name, the last one visited would decide.
        bool painted = false;
        for (auto* r : copy->GetComponentsInChildren<MeshRenderer>(true))
            if (r->gameObject()->name() == "Chassis") painted = r->sharedMaterial()->color() == paint;
        EXPECT_TRUE(painted) << type;
        Destroy(copy);
    }
    Step();
}

TEST_F(TrafficGameplayContentTest, TheWreckIsTheSameModelBurntOutWithoutGlassAndThrownUp) {
    for (const std::string& type : content::TrafficVehicleTypes()) {
        SceneObject* model = content::BuildTrafficVehicleModel(type);
        const Color paint = ShellPaint(model);
        DestroyImmediate(model);
        SceneObject* wreck = Instantiate(FindTemplate(content::TrafficWreckTemplateName(type)));
        ASSERT_NE(wreck, nullptr) << type;
        // The wreck must lose more than 40 percent of its brightness: a shell summing to 1.5 has
        // to come out below 0.9.
        EXPECT_LT(Brightness(ShellPaint(wreck)), Brightness(paint) * 0.6f) << type;
        EXPECT_EQ(wreck->transform()->Find("Body/Windscreen"), nullptr) << type;
        EXPECT_EQ(wreck->transform()->Find("Body/Cabin"), nullptr) << type;
        // The body hangs below the root's origin, so the wreck sits lower than a body placed at
        // zero.
        EXPECT_LT(wreck->transform()->Find("Body")->localPosition().y, 0) << type;
        ASSERT_NE(wreck->GetComponent<Rigidbody>(), nullptr);
        EXPECT_FALSE(wreck->GetComponent<Rigidbody>()->isKinematic()) << type;
        EXPECT_NE(wreck->GetComponent<BlastForceOnSpawn>(), nullptr) << type;
        Destroy(wreck);
    }
    Step();
}

}  // namespace
