/*
 * Follows labelled assets through loading, instantiation, failure and release by one
 * `AssetLoader`. The fixture registers a template for City, leaves Missing unregistered and lists
 * both in the loader, which begins loading index 0 by itself. Tests step frames to let loads
 * finish, then read the status, the log and the `built` counter. The counter rises only when the
 * template's builder runs, which separates loading an asset from making an instance of it.
 */
#include <gtest/gtest.h>

#include "engine/core/Addressables.h"
#include "engine/core/Engine.h"
#include "game/flow/AssetLoader.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {
class AssetLoaderTest : public WorldTest {
protected:
    AssetLoader* loader = nullptr;
    int built = 0;
    void SetUp() override {
        // Registrations outlive a single world, so they are cleared both before and after each
        // test.
        Addressables::ClearForTests();
        Addressables::Register("City", MakeTemplate("CityEnvironment", [this] {
                                   ++built;
                                   return SceneObject::Create("CityEnvironment");
                               }),
                               3);
        SceneObject* o = Make("AssetLoader");
        // The reference list has to be filled before activation, because the loader starts on
        // index 0 without being asked.
        o->SetActive(false);
        loader = o->AddComponent<AssetLoader>();
        loader->AssetReferences = {"City", "Missing"};
        o->SetActive(true);
    }
    void TearDown() override { Addressables::ClearForTests(); }
};
}  // namespace

TEST_F(AssetLoaderTest, StartsLoadingAssetZeroBeforeItsFirstFrameAndLogsTheName) {
    Step();
    EXPECT_EQ(loader->GetAssetStatus("City"), AssetStatus::Loading);
    Step(4);
    EXPECT_EQ(loader->GetAssetStatus("City"), AssetStatus::Loaded);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Asset loaded: CityEnvironment"));
    EXPECT_EQ(built, 0) << "loading makes no instance";
}

TEST_F(AssetLoaderTest, InstanceAskedForDuringTheFirstLoadIsMadeWhenThatLoadCompletes) {
    Step();  // load of asset 0 running
    SceneObject* later = nullptr;
    // An asset that is not ready gives its instance by two routes: the return value is null now,
    // and the callback receives the object once the running load completes.
    SceneObject* now = loader->InstantiateAsset_Index_Return(0, nullptr, [&](SceneObject* o) { later = o; });
    EXPECT_EQ(now, nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Asset at index 0 (label: City) is not loaded or still loading."));
    Step(4);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->activeSelf());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(log().Count("Asset loaded: CityEnvironment"), 1) << "one load per label";
    // The request joined the load already under way instead of opening a second one, so a single
    // release is enough to balance it.
    EXPECT_EQ(Addressables::OutstandingLoads("City"), 1);
    // Loaded now: the instance comes at once.
    EXPECT_NE(loader->InstantiateAsset_Index_Return(0, nullptr), nullptr);
    EXPECT_EQ(built, 2);
}

TEST_F(AssetLoaderTest, SecondLoadRequestWarnsAndChangesNothing) {
    loader->LoadAsset("City");
    loader->LoadAsset("City");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Asset City is already in the process of loading or already loaded."));
}

TEST_F(AssetLoaderTest, MissingLabelFailsAndIsRetriedByTheNextRequest) {
    // Missing was never registered, so its load ends as Failed. That state is not final: the next
    // request puts the label back to Loading.
    loader->LoadAsset_Index(1);
    Step(3);
    EXPECT_EQ(loader->GetAssetStatus("Missing"), AssetStatus::Failed);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Failed to load asset for reference: Missing"));
    loader->LoadAsset("Missing");
    EXPECT_EQ(loader->GetAssetStatus("Missing"), AssetStatus::Loading);
}

TEST_F(AssetLoaderTest, InvalidIndicesAndUnknownReleasesWarn) {
    // The list holds two labels, so valid indices are 0 and 1; 5 is too high and -1 too low.
    EXPECT_EQ(loader->InstantiateAsset_Index_Return(5, nullptr), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Invalid index 5 for AssetReferences array."));
    EXPECT_FALSE(loader->GetAsset_Index(-1));
    // No frame has been stepped yet, so City cannot be loaded, and both the release and the lookup
    // below answer with a warning.
    loader->ReleaseAsset("City");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Asset with label City not found."));
    EXPECT_FALSE(loader->GetAsset_Index(0));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Asset at index 0 (label: City) is not loaded or failed to load."));
}

TEST_F(AssetLoaderTest, ReleaseHandsTheTemplateBackAndKeepsInstances) {
    Step(5);
    SceneObject* inst = loader->InstantiateAsset_Index_Return(0, nullptr);
    ASSERT_NE(inst, nullptr);
    // A `Ref` turns false once its object is destroyed, so it can be tested after the step below
    // without touching a dead pointer.
    Ref<SceneObject> keep(inst);
    loader->ReleaseAsset_Index(0);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Asset CityEnvironment released."));
    EXPECT_EQ(Addressables::OutstandingLoads("City"), 0);
    EXPECT_EQ(loader->GetAssetStatus("City"), AssetStatus::NotLoaded);
    Step();
    EXPECT_TRUE(keep);
}

TEST_F(AssetLoaderTest, ADuplicateLoaderDestroysItselfAndEnvLoaderInstantiatesThroughTheFirst) {
    SceneObject* dup = Make("AssetLoader2");
    dup->AddComponent<AssetLoader>();
    Ref<SceneObject> dupRef(dup);
    Step();
    EXPECT_FALSE(dupRef);
    EXPECT_EQ(AssetLoader::instance(), loader);
    // Together with the step above this makes five frames, enough for City to finish loading.
    // `EnvLoader` then gets its instance at once, with no further step.
    Step(4);
    Make("Env")->AddComponent<EnvLoader>();
    EXPECT_EQ(built, 1);
}
