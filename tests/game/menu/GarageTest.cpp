// The garage: prices, purchases (coins and ownership as one change, also across a kill), selection,
// the performance bars and the turntable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "game/menu/CarSpecsUI.h"
#include "game/menu/ObjectRotator.h"
#include "game/menu/OnDragCameraRotater.h"
#include "game/menu/TovrinUIDrag.h"
#include "game/menu/VehicleSelection.h"
#include "tests/game/menu/MenuFixture.h"

namespace {
using engine::SceneObject;

// Prices by vehicle index, shared by the fixture's garage, the child process that buys and
// refunds, and the parent that adds up what is owned. The three must agree, or the crash test's
// total would not balance. Car 0 is free and adds nothing to that total.
constexpr int kPrices[6] = {0, 2000, 4500, 5000, 12000, 18000};

// Builds a garage screen from plain objects and drives it through its button handlers. Coins and
// ownership are read back from the stored preferences, not from the component, so the tests see
// what was really saved.
class GarageTest : public menu_test::MenuTest {
protected:
    // A test that needs a certain balance calls SetCoins first, so the garage starts up with it.
    VehicleSelection* MakeGarage(bool withSpecs = true) {
        MakeMenuManager();
        SceneObject* root = Make("Garage");
        // Kept inactive until every widget and vehicle is assigned, so that activation and the
        // step after it run on a complete garage.
        root->SetActive(false);
        auto* vs = root->AddComponent<VehicleSelection>();
        vs->selectButton = ButtonOn("Select", root->transform());
        vs->buyButton = ButtonOn("Buy", root->transform());
        vs->vehicleLockedImageObj = Make("Lock", root->transform());
        vs->priceContainer = Make("PriceBox", root->transform());
        vs->priceText = Make("Price", root->transform())->AddComponent<engine::ui::Text>();
        vs->coinsText = Make("Coins", root->transform())->AddComponent<engine::ui::Text>();
        vs->buyErrorObj = Make("Error", root->transform());
        vs->buyErrorText = Make("ErrorText", root->transform())->AddComponent<engine::ui::Text>();
        if (withSpecs) {
            auto* specs = Make("Specs", root->transform())->AddComponent<CarSpecsUI>();
            // Four bars and four numbers, one pair for each of the four values in a vehicle's
            // specs.
            for (int i = 0; i < 4; ++i) {
                specs->specsFillers.push_back(
                    Make("Bar" + std::to_string(i), specs->transform())->AddComponent<engine::ui::Image>());
                specs->specsTexts.push_back(
                    Make("Value" + std::to_string(i), specs->transform())->AddComponent<engine::ui::Text>());
            }
            vs->carSpecsUI = specs;
        }
        for (int i = 0; i < 6; ++i)
            vs->vehicles.push_back({Make("Car" + std::to_string(i), root->transform()), kPrices[i]});
        root->SetActive(true);
        Step();
        return vs;
    }
    // Reads through whichever store Prefs currently uses, so it also works while a test has
    // swapped in its own.
    int Coins() { return engine::Prefs::GetInt(setup().totalCoinsPref); }
    void SetCoins(int c) { engine::Prefs::SetInt(setup().totalCoinsPref, c); }
    // Only a stored 1 means owned; the 0 written by a refund does not.
    bool Owned(int i) { return engine::Prefs::GetInt(setup().vehiclesPref + std::to_string(i)) == 1; }
    // Looks at the button object's own flag, regardless of whether its parents are active.
    static bool Shown(const engine::Ref<engine::ui::Button>& b) { return b->gameObject()->activeSelf(); }
};

TEST_F(GarageTest, OnFirstStartTheFirstCarIsOwnedAndReadyToSelect) {
    VehicleSelection* vs = MakeGarage();
    EXPECT_TRUE(Owned(0));
    EXPECT_EQ(vs->priceText->text, "Purchased");
    EXPECT_EQ(vs->priceText->color, engine::Color(0, 1, 0, 1));
    EXPECT_TRUE(Shown(vs->selectButton));
    EXPECT_FALSE(Shown(vs->buyButton));
    EXPECT_FALSE(vs->vehicleLockedImageObj->activeSelf());
    EXPECT_TRUE(vs->vehicles[0].vehicleObj->activeSelf());
    EXPECT_FALSE(vs->vehicles[1].vehicleObj->activeSelf());
}

// Stepping back from 0 lands on 5, the last of six, and stepping forward from there returns to 0.
TEST_F(GarageTest, CyclingWrapsBothWaysAndShowsOnlyTheCurrentModel) {
    VehicleSelection* vs = MakeGarage();
    vs->OnDecrementButton();
    EXPECT_EQ(vs->vehicleIndex, 5);
    vs->OnIncrementButton();
    EXPECT_EQ(vs->vehicleIndex, 0);
    vs->OnIncrementButton();
    int shown = 0;
    for (auto& v : vs->vehicles) shown += v.vehicleObj->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(vs->vehicles[1].vehicleObj->activeSelf());
    EXPECT_TRUE(Shown(vs->buyButton));
    EXPECT_FALSE(Shown(vs->selectButton));
    // The price label is animated, so the full amount is read only after the count has had time to
    // finish.
    StepSeconds(3.2f);
    EXPECT_EQ(vs->priceText->text, "$2000") << "the price counts up to the full price";
}

// The popup amount is the price minus the balance: 5000 - 3200 = 1800. While the popup is up, the
// buy button is locked and the lock image hidden; both come back when it closes, between 2.3 and
// 2.6 seconds later.
TEST_F(GarageTest, TooFewCoinsChangesNothingAndShowsHowManyAreMissing) {
    SetCoins(3200);
    VehicleSelection* vs = MakeGarage();
    for (int i = 0; i < 3; ++i) vs->OnIncrementButton();  // vehicle 3, price 5000
    EXPECT_EQ(vs->priceText->color, engine::Color(1, 0, 0, 1));
    vs->OnBuyButton();
    EXPECT_EQ(Coins(), 3200);
    EXPECT_FALSE(Owned(3));
    // A refused purchase must not even create the ownership key, not merely leave it at 0.
    EXPECT_FALSE(prefs().HasKey(setup().vehiclesPref + "3"));
    EXPECT_TRUE(vs->buyErrorObj->activeSelf());
    EXPECT_EQ(vs->buyErrorText->text, "You Need More Than $1800 To Buy This Vehicle!");
    EXPECT_FALSE(vs->buyButton->interactable());
    EXPECT_FALSE(vs->vehicleLockedImageObj->activeSelf());
    StepSeconds(2.3f);
    EXPECT_TRUE(vs->buyErrorObj->activeSelf());
    StepSeconds(0.3f);
    EXPECT_FALSE(vs->buyErrorObj->activeSelf());
    EXPECT_TRUE(vs->buyButton->interactable());
    EXPECT_TRUE(vs->vehicleLockedImageObj->activeSelf());
}

TEST_F(GarageTest, WithoutCoinsRequiredThePopupSaysNotEnoughCoins) {
    SetCoins(10);
    VehicleSelection* vs = MakeGarage();
    vs->showCoinsRequired = false;
    vs->OnIncrementButton();
    vs->OnBuyButton();
    EXPECT_EQ(vs->buyErrorText->text, "You Have Not Enough Coins!");
}

// Checks the boundary where balance equals price: 2000 - 2000 = 0 must be accepted. Owning and
// selecting are separate steps, so the selected index moves only after OnSelectButton.
TEST_F(GarageTest, BuyingWithExactlyThePriceLeavesNothingAndDoesNotSelect) {
    SetCoins(2000);
    VehicleSelection* vs = MakeGarage();
    int charged = 0;
    Tovrin::Events::EventBinding<OnCoinsCharged> binding([&] { ++charged; });
    // The bus is given the address of a local binding, so it must be deregistered before the test
    // returns.
    Tovrin::Events::EventBus<OnCoinsCharged>::Register(&binding);
    vs->OnIncrementButton();
    vs->OnBuyButton();
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(Owned(1));
    EXPECT_EQ(charged, 1);
    EXPECT_EQ(vs->priceText->text, "Purchased");
    EXPECT_TRUE(Shown(vs->selectButton));
    EXPECT_FALSE(vs->priceContainer->activeSelf());
    EXPECT_EQ(setup().sVehicleIndex, 0) << "buying does not select";
    vs->OnBuyButton();  // already owned: nothing more is charged
    EXPECT_EQ(charged, 1);
    vs->OnSelectButton();
    EXPECT_EQ(setup().sVehicleIndex, 1);
    // The coins label also counts towards its new value and needs this time to reach 0.
    StepSeconds(3.1f);
    EXPECT_EQ(vs->coinsText->text, "0");
    Tovrin::Events::EventBus<OnCoinsCharged>::Deregister(&binding);
}

TEST_F(GarageTest, AFailedStoreWriteChargesNothing) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("citydrive-garage-full-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        auto store = engine::PreferenceStore::Open(dir / "prefs.sqlite");
        ASSERT_TRUE(store);
        // Swapped in before the garage is built, so its start-up writes land in this store while
        // there is still room.
        engine::Prefs::Use(store.get());
        SetCoins(50000);
        VehicleSelection* vs = MakeGarage();
        vs->OnIncrementButton();
        // No room to grow: fill the file up to its cap, so the purchase's write is the one that fails.
        ASSERT_TRUE(store->SetPageLimitForTests(3));
        // Fills the file with ever smaller values. The counter advances only on success, so when
        // 256 bytes no longer fit the same key is tried with 64, then 16, then 1, using up the
        // remaining gaps. Staying under 4000 proves that the loops ended on failed writes and not
        // on the cap.
        int filler = 0;
        for (size_t size : {256u, 64u, 16u, 1u})
            while (filler < 4000 && store->SetString("f" + std::to_string(filler), std::string(size, 'x'))) ++filler;
        ASSERT_LT(filler, 4000);
        // Drops anything logged while filling, so the error found below comes from the purchase.
        log().Clear();
        vs->OnBuyButton();
        EXPECT_EQ(Coins(), 50000);
        EXPECT_FALSE(Owned(1));
        EXPECT_TRUE(Shown(vs->buyButton));
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                                   "VehicleSelection: the purchase could not be stored; nothing was charged"));
        // The fixture's store goes back before the local one is destroyed at the end of this
        // block, or Prefs would keep a dangling pointer.
        engine::Prefs::Use(&prefs());
    }
    std::filesystem::remove_all(dir);
}

// A child process buys and refunds cars in a loop and acknowledges each completed purchase; the
// parent kills it at random moments. Coins plus the value of owned cars never changes: no car without
// payment, no payment without a car.
[[noreturn]] void PurchaseWriter(const std::filesystem::path& file, int ackFd) {
    engine::Log::SetEnabled(false);
    // The child opens its own store after the fork, because an SQLite connection must not be
    // carried across one. Exit codes 3 to 6 each mark a different failing step, and _exit skips
    // the exit handlers inherited from the parent test process.
    auto store = engine::PreferenceStore::Open(file);
    if (!store) _exit(3);
    engine::Prefs::Use(store.get());
    {
        testing_support::HeadlessWorld world;
        RegisterGameDataAssetTypes();
        SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
        SceneObject* root = world.Make("Garage");
        root->SetActive(false);
        auto* vs = root->AddComponent<VehicleSelection>();
        for (int i = 0; i < 6; ++i)
            vs->vehicles.push_back({world.Make("Car" + std::to_string(i), root->transform()), kPrices[i]});
        root->SetActive(true);
        world.Step();
        for (int n = 1;; ++n) {
            // Cycles through 2, 3, 4, 5, 1 and never touches the free car 0. Cars 1 to 5 cost
            // 41500 together, so a total of 100000 always covers the next purchase.
            const int car = 1 + n % 5;
            if (vs->IsOwned(car)) {
                // The refund is one change as well, so the invariant holds at every moment.
                engine::PrefsBatch batch;
                engine::Prefs::SetInt(setup->vehiclesPref + std::to_string(car), 0);
                engine::Prefs::SetInt(setup->totalCoinsPref,
                                      engine::Prefs::GetInt(setup->totalCoinsPref) + kPrices[car]);
                if (!batch.Commit()) _exit(4);
            }
            // Sets the index directly instead of cycling, so the buy handler acts on exactly this
            // car.
            vs->vehicleIndex = car;
            vs->OnBuyButton();
            if (!vs->IsOwned(car)) _exit(5);
            // The acknowledgement goes out only once the car reads as owned, so each number the
            // parent receives stands for a finished purchase.
            if (write(ackFd, &n, sizeof n) != sizeof n) _exit(6);
        }
    }
}

TEST(GarageCrashTest, APurchaseKilledAtAnyMomentIsWhollyThereOrWhollyAbsent) {
    const auto dir = std::filesystem::temp_directory_path() / ("citydrive-garage-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "prefs.sqlite";
    constexpr int kTotal = 100000;
    {
        // Seeds the balance in a block of its own, so the store is closed before the first fork.
        auto store = engine::PreferenceStore::Open(file);
        ASSERT_TRUE(store);
        RegisterGameDataAssetTypes();
        SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
        store->SetInt(setup->totalCoinsPref, kTotal);
    }
    // A fixed seed repeats the same counts and delays on each run; where exactly the kill lands
    // still depends on scheduling.
    std::mt19937 random(77);
    int acks = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child keeps only the writing end. PurchaseWriter never returns, so the child
            // cannot run on into the parent's code below.
            close(fds[0]);
            PurchaseWriter(file, fds[1]);
        }
        // Without this the parent would itself hold the writing end open, and read would block
        // forever if the child died early instead of reporting the end of the pipe.
        close(fds[1]);
        const int wanted = std::uniform_int_distribution<int>(1, 25)(random);
        int seen = 0, value = 0;
        while (seen < wanted && read(fds[0], &value, sizeof value) == sizeof value) ++seen;
        // Waits up to 3 ms after the last expected acknowledgement, so the kill can fall at
        // different points inside a purchase or a refund.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // A writer that stopped by itself hit one of its own checks, and its exit code tells
        // which.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own with status " << WEXITSTATUS(status);
        close(fds[0]);
        ASSERT_EQ(seen, wanted);
        acks += seen;

        // Reopens the file as the killed child left it. Rounds build on each other's state, and
        // this store closes at the end of the pass, before the next fork.
        auto store = engine::PreferenceStore::Open(file);
        ASSERT_TRUE(store);
        SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
        // For example, with cars 2 and 3 owned the balance must be 90500, and 90500 + 4500 + 5000
        // gives 100000 again.
        int worth = store->GetInt(setup->totalCoinsPref);
        for (int car = 1; car < 6; ++car)
            if (store->GetInt(setup->vehiclesPref + std::to_string(car)) == 1) worth += kPrices[car];
        EXPECT_EQ(worth, kTotal);
    }
    // Eight rounds of at least one acknowledgement give 8, so passing this needs some round with
    // more than one purchase.
    EXPECT_GT(acks, 8);
    std::filesystem::remove_all(dir);
}

// A bar's fill is the value divided by 100, so 72.5 would fill it to 0.725. Bars and numbers are
// animated, hence the wait before reading them.
TEST_F(GarageTest, SpecificationBarsAndNumbersReachTheAssetsValues) {
    VehicleSelection* vs = MakeGarage();
    const auto& specs = vs->vehicles[0].scriptableObject->specs;
    ASSERT_EQ(specs.size(), 4u);
    StepSeconds(3.2f);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(vs->carSpecsUI->specsFillers[i]->fillAmount(), specs[i] / 100.0f, 1e-5f);
        EXPECT_EQ(vs->carSpecsUI->specsTexts[i]->text, CarSpecsUI::ShortestText(specs[i]));
    }
}

// Whole numbers lose their decimal point, and 0.1f must not show the digits of its inexact binary
// value.
TEST(CarSpecsText, ShortestDecimalText) {
    EXPECT_EQ(CarSpecsUI::ShortestText(75.0f), "75");
    EXPECT_EQ(CarSpecsUI::ShortestText(72.5f), "72.5");
    EXPECT_EQ(CarSpecsUI::ShortestText(0.1f), "0.1");
    EXPECT_EQ(CarSpecsUI::ShortestText(100.0f), "100");
}

TEST_F(GarageTest, TheTurntableTurnsWithADragAndIdlesSlowly) {
    SceneObject* table = Make("Turntable");
    auto* rotator = table->AddComponent<ObjectRotator>();
    rotator->useAutoRotate = false;
    Step();
    // Measures the turn from zero in either direction: a yaw of 340 degrees counts as 20.
    const auto turned = [&] {
        const float y = table->transform()->eulerAngles().y;
        return std::min(y, 360 - y);
    };
    rotator->OnDrag({20, 0});
    EXPECT_GT(turned(), 5.0f) << "a 20 pixel drag turns it visibly";
    rotator->OnDrag({-20, 0});
    // Clears what the drags left in the rotator and in the transform, so only the idle spin is
    // measured. Sixty frames at 0.05 degrees make about 3, inside the limits below.
    rotator->x = 0;
    table->transform()->SetRotation(engine::Quaternion::identity);
    rotator->useAutoRotate = true;
    Step(60);
    // The idle spin settles at 0.05 degrees a frame: slow, but moving.
    EXPECT_GT(turned(), 0.5f);
    EXPECT_LT(turned(), 4.0f);
}

// Both drags are far larger than the range needs, so the pitch has to end exactly on a limit,
// first 40 and then -40.
TEST_F(GarageTest, OrbitPitchStopsAtForty) {
    SceneObject* cam = Make("Camera");
    auto* orbit = cam->AddComponent<OnDragCameraRotater>();
    orbit->OnDrag({0, 100});
    EXPECT_FLOAT_EQ(orbit->RotationX(), 40);
    orbit->OnDrag({0, -300});
    EXPECT_FLOAT_EQ(orbit->RotationX(), -40);
    EXPECT_TRUE(orbit->cameraRotating);
}

}  // namespace

namespace {

// The drag reaches the rotator through the UI surface, which also swaps the cameras. The back
// button must undo the swap and stop the automatic turning.
TEST_F(GarageTest, TheDragCameraVariantSwapsCamerasWhileDraggingAndBackOnReturn) {
    SceneObject* main = Make("MainCamera");
    SceneObject* drag = Make("DragCamera");
    drag->SetActive(false);
    SceneObject* rig = Make("Rig");
    auto* rotator = rig->AddComponent<Tovrin::OnDragCameraRotater>();
    rotator->mainCamera = main;
    rotator->dragCamera = drag;
    rotator->interval = 2;
    SceneObject* surface = Make("Surface");
    auto* ui = surface->AddComponent<Tovrin::UIDrag>();
    ui->cameraRotator = rotator;
    Step();
    engine::ui::PointerEventData data;
    data.delta = {0, 30};
    ui->OnDrag(data);
    EXPECT_TRUE(drag->activeSelf());
    EXPECT_FALSE(main->activeSelf());
    EXPECT_TRUE(ui->isPressing);
    EXPECT_FLOAT_EQ(rotator->RotationX(), 40) << "pitch stops at 40";
    const float y = rotator->RotationY();
    // Four frames span the interval of 2 twice, so the automatic turn must have advanced whatever
    // frame it started on.
    Step(4);
    EXPECT_GT(rotator->RotationY(), y) << "it keeps turning on its own";
    ui->OnBackButton();
    EXPECT_FALSE(drag->activeSelf());
    EXPECT_TRUE(main->activeSelf());
    // Taken after the return, so any further change would mean that the rig is still turning.
    const float stopped = rotator->RotationY();
    Step(4);
    EXPECT_FLOAT_EQ(rotator->RotationY(), stopped);
}

}  // namespace
