// The in-game phone: sliding up and down on real time, app screens, and the cheat buttons that
// spawn a vehicle (free to enter) or swap the walker, each only after a rewarded advertisement.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "game/vehicles/PhoneManager.h"
#include "tests/game/vehicles/VehiclesFixture.h"

namespace vehicles_test {
namespace {

namespace cui = content::ui;

// Tests call BuildWorld, then BuildPhone, then Step, so the phone finds a walker and its wiring is
// in place before the first click. The two counters rise inside the template factories, so a zero
// proves that no spawn was even begun.
class PhoneManagerTest : public VehiclesTest {
protected:
    PhoneManager* phone = nullptr;
    SceneObject* phoneObj = nullptr;
    SceneObject* homePage = nullptr;
    SceneObject* vehiclesPage = nullptr;
    int vehiclesMade = 0;
    int charactersMade = 0;

    // A car template with a drivable car on a child (the component is looked for below the root).
    engine::Template CarTemplate() {
        // The count goes up when the template is instantiated, not when it is made. The car is
        // built at the origin because placing it is the phone's job, and only the root is handed
        // back, so tests reach the car through lastSpawned().
        return engine::MakeTemplate("PhoneCar", [this] {
            ++vehiclesMade;
            TestCar c = MakeCar("PhoneCar", {});
            return c.root;
        });
    }

    void BuildPhone() {
        engine::BuildScope scope;
        SceneObject* canvas = cui::Canvas("PhoneCanvas");
        engine::ui::Button* open =
            cui::Button("OpenButton", canvas->transform(), cui::Place::At({0, 0}, {80, 80}, {100, 60}), "P");
        phoneObj = cui::Panel("Phone", canvas->transform(), cui::Place::Fill());
        SceneObject* screen = cui::Panel("Screen", phoneObj->transform(), cui::Place::Center({100, 50}, {300, 600}));
        engine::ui::Button* close =
            cui::Button("CloseButton", screen->transform(), cui::Place::Center({0, -250}, {100, 40}), "X");
        SceneObject* grid = cui::Panel("Grid", screen->transform(), cui::Place::Fill());
        engine::ui::Button* homeIcon =
            cui::Button("HomeIcon", grid->transform(), cui::Place::Center({-60, 200}, {80, 80}), "H");
        engine::ui::Button* vehiclesIcon =
            cui::Button("VehiclesIcon", grid->transform(), cui::Place::Center({60, 200}, {80, 80}), "V");
        homePage = cui::Panel("HomePage", screen->transform(), cui::Place::Fill());
        vehiclesPage = cui::Panel("VehiclesPage", screen->transform(), cui::Place::Fill());
        engine::ui::Button* car =
            cui::Button("CarButton", vehiclesPage->transform(), cui::Place::Center({0, 0}, {120, 60}), "Car");
        engine::ui::Button* person =
            cui::Button("PersonButton", vehiclesPage->transform(), cui::Place::Center({0, -80}, {120, 60}), "Person");
        engine::ui::Button* extra =
            cui::Button("ExtraButton", vehiclesPage->transform(), cui::Place::Center({0, -160}, {120, 60}), "Extra");
        phone = canvas->AddComponent<PhoneManager>();
        phone->phone = phoneObj;
        phone->phoneOpenButton = open;
        phone->phoneCloseButton = close;
        // Order matters: Home is the first entry, and the first entry is the screen expected when
        // the phone opens.
        phone->apps = {{"Home", homePage, nullptr, homeIcon}, {"Vehicles", vehiclesPage, nullptr, vehiclesIcon}};
        CheatCode vehicles;
        vehicles.code = "Vehicles";
        // Buttons pair with templates by position: car is index 0 and has a template, while extra
        // is index 1, past the end of this one-entry list.
        vehicles.objects = {CarTemplate()};
        vehicles.buttons = {car, extra};  // the extra button has no template: it is left unwired
        CheatCode people;
        // This code marks the entry as a walker swap instead of a vehicle spawn, so it takes the
        // path that is refused while driving.
        people.code = CheatCode::kCharacterCode;
        people.objects = {engine::MakeTemplate("Person", [this] {
            ++charactersMade;
            SceneObject* w = SceneObject::Create("NewWalker");
            w->AddComponent<PlayerInfo>()->id = 3;
            return w;
        })};
        people.buttons = {person};
        // Tests index this list directly: cheats[0] is the vehicle entry and cheats[1] the
        // character entry.
        phone->cheats = {vehicles, people};
        // The phone starts closed. The open button hangs on the canvas and not under this panel,
        // so it stays clickable while the panel is hidden.
        phoneObj->SetActive(false);
    }

    // The wait outlasts the slide, and the app is chosen only afterwards because opening the phone
    // brings up Home first. The vehicles page must be showing before a test clicks one of its
    // buttons.
    void OpenVehicles() {
        Click("PhoneCanvas/OpenButton");
        StepSeconds(0.6f);
        phone->OpenApp("Vehicles");
    }
};

TEST_F(PhoneManagerTest, OpeningSlidesTheScreenUpFromBelowAndClosingSlidesItAwayEvenWhilePaused) {
    BuildWorld();
    BuildPhone();
    Step();
    // Read before the first opening, since the slide moves the same rectangle that the later
    // checks compare with this value.
    const engine::Vector2 rest = phone->initialPositionOf();
    engine::Time::SetTimeScale(0);  // the game is paused: the phone still works
    Click("PhoneCanvas/OpenButton");
    EXPECT_TRUE(phone->IsOpen());
    EXPECT_FALSE(phone->phoneOpenButton->gameObject()->activeSelf());
    // Click already steps one frame, so the slide may have moved a little; the bound of 500 units
    // leaves room for that instead of asking for the exact drop.
    EXPECT_LT(phone->screenRect()->anchoredPosition().y, rest.y - 500) << "it starts well below";
    StepSeconds(0.6f);
    EXPECT_NEAR(phone->screenRect()->anchoredPosition().y, rest.y, 0.01f);
    EXPECT_TRUE(homePage->activeSelf()) << "the first app opens with the phone";
    EXPECT_FALSE(vehiclesPage->activeSelf());

    Click("PhoneCanvas/Phone/Screen/CloseButton");
    // 0.2 s falls in the middle of the slide and the further 0.5 s goes past its end. IsOpen()
    // must stay true until the slide is over, and only then does the open button return.
    StepSeconds(0.2f);
    EXPECT_TRUE(phone->IsOpen()) << "still sliding away";
    StepSeconds(0.5f);
    EXPECT_FALSE(phone->IsOpen());
    EXPECT_TRUE(phone->phoneOpenButton->gameObject()->activeSelf());
    EXPECT_NEAR(phone->screenRect()->anchoredPosition().y, rest.y - PhoneManager::kSlideDrop, 0.01f);
    // The time scale is global, so it is put back here. The checks above are all EXPECTs, which
    // let the test run on to this line even when one fails.
    engine::Time::SetTimeScale(1);
}

TEST_F(PhoneManagerTest, AnAppIconShowsItsScreenAlone) {
    BuildWorld();
    BuildPhone();
    Step();
    Click("PhoneCanvas/OpenButton");
    StepSeconds(0.6f);
    phone->OpenApp("Vehicles");
    EXPECT_TRUE(vehiclesPage->activeSelf());
    EXPECT_FALSE(homePage->activeSelf());
    // An unknown name hides the current screen and shows none, rather than leaving the old one up.
    phone->OpenApp("Nothing");
    EXPECT_FALSE(vehiclesPage->activeSelf());
    EXPECT_FALSE(homePage->activeSelf());
}

TEST_F(PhoneManagerTest, ARewardedCheatPutsTheVehicleAheadOfThePlayerFreeToEnterWithoutASecondAd) {
    BuildWorld();
    BuildPhone();
    std::vector<int> removed;
    // The bus gets a pointer to this local binding, whose callback writes to another local, so it
    // is deregistered before both go out of scope.
    Tovrin::Events::EventBinding<Driveable::Core::OnDriverSORemove> removeBinding(
        [&](Driveable::Core::OnDriverSORemove e) { removed.push_back(e.id); });
    Tovrin::Events::EventBus<Driveable::Core::OnDriverSORemove>::Register(&removeBinding);
    Step();
    ASSERT_EQ(phone->player.get(), walker->transform()) << "the phone follows the active player";
    OpenVehicles();
    Click("PhoneCanvas/Phone/Screen/VehiclesPage/CarButton");
    EXPECT_EQ(RewardedShown(), 1);
    StepSeconds(1);
    ASSERT_EQ(vehiclesMade, 1);
    SceneObject* car = phone->lastSpawned();
    ASSERT_NE(car, nullptr);
    // The expected spot is the walker's position plus spawnDistance along its forward direction
    // and spawnYOffset upwards. Only x and z are compared closely, because gravity has changed y.
    const Vector3 want = walker->transform()->position() + walker->transform()->forward() * phone->spawnDistance +
                         Vector3::up * phone->spawnYOffset;
    // Put down that far ahead and that high; it has dropped onto the ground since.
    EXPECT_NEAR(car->transform()->position().x, want.x, 0.05f);
    EXPECT_NEAR(car->transform()->position().z, want.z, 0.05f);
    EXPECT_LT(car->transform()->position().y, want.y);
    auto* driveable = car->GetComponentInChildren<DriveableCar>();
    ASSERT_NE(driveable, nullptr);
    const int id = driveable->DriveableInstanceID();
    EXPECT_TRUE(coordinator->IsFree(id));
    // Comparing the whole list also proves that the removal was announced exactly once.
    EXPECT_EQ(removed, std::vector<int>{id});
    // Registered once, however often it is announced.
    coordinator->AddFreeDriveable(id);
    EXPECT_EQ(std::count(coordinator->driveableInstanceIDs.begin(), coordinator->driveableInstanceIDs.end(), id), 1);

    // The walker goes up to it: the offer carries no advertisement badge and costs none.
    walker->transform()->SetPosition(car->transform()->position() + Vector3{0, 0, -4});
    // Two seconds let the moved walker settle; one more full scan then makes the offer current.
    StepSeconds(2);
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    EXPECT_FALSE(BadgeShown());
    Click("HudCanvas/EnterButton");
    StepSeconds(8);
    EXPECT_EQ(Last(), ControllerType::Car);
    // Still one: the advertisement watched for the cheat is the only one in the whole run.
    EXPECT_EQ(RewardedShown(), 1);
    Tovrin::Events::EventBus<Driveable::Core::OnDriverSORemove>::Deregister(&removeBinding);
}

// The flag also decides the expected count: with the notice no advertisement ran (0), without it
// both clicks ran one (2).
struct AdCase {
    ads::RewardedBehaviour behaviour;
    bool noticeShown;
};
class PhoneAdTest : public PhoneManagerTest, public testing::WithParamInterface<AdCase> {};

TEST_P(PhoneAdTest, NoSpawnWhenTheAdvertisementIsClosedOrNotAvailable) {
    // The fixture's constructor has already reset these settings, so the value set here holds for
    // the test, and its destructor resets them again.
    ads::Settings().rewarded = GetParam().behaviour;
    BuildWorld();
    BuildPhone();
    Step();
    OpenVehicles();
    Click("PhoneCanvas/Phone/Screen/VehiclesPage/CarButton");
    StepSeconds(2);
    Click("PhoneCanvas/Phone/Screen/VehiclesPage/PersonButton");
    StepSeconds(2);
    EXPECT_EQ(RewardedShown(), GetParam().noticeShown ? 0 : 2) << "an ad runs only when one is there";
    EXPECT_EQ(vehiclesMade, 0);
    EXPECT_EQ(charactersMade, 0);
    EXPECT_EQ(phone->lastSpawned(), nullptr);
    EXPECT_EQ(log().Contains(engine::LogLevel::Info, "AdsWrapper: no advertisement available right now"),
              GetParam().noticeShown);
    // The refused character cheat must leave the coordinator on the original walker.
    EXPECT_EQ(coordinator->tpsCharacter.tpsCharacterController.get(), walker->transform());
}

INSTANTIATE_TEST_SUITE_P(AdEndings, PhoneAdTest,
                         testing::Values(AdCase{ads::RewardedBehaviour::Close, false},
                                         AdCase{ads::RewardedBehaviour::Unavailable, true}));

TEST_F(PhoneManagerTest, AnUnwiredButtonAndNoPlayerSpawnNothing) {
    BuildWorld();
    BuildPhone();
    Step();
    OpenVehicles();
    Click("PhoneCanvas/Phone/Screen/VehiclesPage/ExtraButton");
    StepSeconds(1);
    EXPECT_EQ(RewardedShown(), 0) << "a button without a template is not wired";
    phone->player = nullptr;
    // Called directly, past the button. The count rises from 0 to 1 although nothing is made, so
    // the missing player is noticed only after the advertisement.
    phone->ActivateCheatCode(phone->cheats[0], 0);
    StepSeconds(1);
    EXPECT_EQ(RewardedShown(), 1);
    EXPECT_EQ(vehiclesMade, 0) << "nobody to put it in front of";
    phone->player = walker->transform();
    // The list holds one template, so index 5 is out of range and must be ignored even with a
    // player present.
    phone->ActivateCheatCode(phone->cheats[0], 5);
    StepSeconds(1);
    EXPECT_EQ(vehiclesMade, 0) << "no template at that index";
}

TEST_F(PhoneManagerTest, ACharacterCheatSwapsTheWalkerOnFootButNeverWhileDriving) {
    BuildWorld();
    BuildPhone();
    // Parked four units ahead of the walker, so that the new character has a car within reach
    // later on.
    TestCar c = MakeCar("CarA", {0, 0, 4});
    Step();
    OpenVehicles();
    Click("PhoneCanvas/Phone/Screen/VehiclesPage/PersonButton");
    StepSeconds(1);
    ASSERT_EQ(charactersMade, 1);
    SceneObject* swapped = phone->lastSpawned();
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(coordinator->tpsCharacter.tpsCharacterController.get(), swapped->transform());
    EXPECT_FALSE(walker->activeSelf()) << "the old walker steps aside";
    EXPECT_NEAR((swapped->transform()->position() - walker->transform()->position()).Magnitude(), 0, 1e-3f);

    // Into the car with the new walker; a swap now is refused before any advertisement.
    swapped->AddComponent<DriveableFinder>();
    StepSeconds(1.1f);
    coordinator->AddFreeDriveable(c.car->DriveableInstanceID());
    WaitForScan();
    ASSERT_TRUE(Shown(enterButton));
    Click("HudCanvas/EnterButton");
    StepSeconds(8);
    ASSERT_EQ(Last(), ControllerType::Car);
    // Taken after getting in, so the comparison below covers only the refused swap.
    const int ads = RewardedShown();
    phone->ActivateCheatCode(phone->cheats[1], 0);
    StepSeconds(1);
    EXPECT_EQ(RewardedShown(), ads);
    EXPECT_EQ(charactersMade, 1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "PhoneManager: a character can only be changed on foot"));
    EXPECT_EQ(Last(), ControllerType::Car) << "the drive goes on";
}

}  // namespace
}  // namespace vehicles_test
