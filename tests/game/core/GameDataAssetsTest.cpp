/*
 * Checks that loading a data asset path twice gives the same object, that a wrong type or path
 * gives null, and that preference keys do not collide. Loaded assets are shared by the whole
 * process, so a change made through one pointer is seen by later loads.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Log.h"
#include "game/core/GameDataAssets.h"
#include "game/core/PrefKeys.h"

namespace {
class GameDataAssetsTest : public ::testing::Test {
protected:
    engine::LogCapture log;
    void SetUp() override { RegisterGameDataAssetTypes(); }
};
}  // namespace

TEST_F(GameDataAssetsTest, SetupLoadsOnceForTheWholeProcessAndItsKeysAreDistinct) {
    SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup), setup);
    std::set<std::string> keys;
    for (const auto& k : setup->KeyTexts()) {
        EXPECT_FALSE(k.empty());
        keys.insert(k);
    }
    for (int m = 0; m < 3; ++m) {
        LevelSelectSO* ls = engine::LoadDataAsset<LevelSelectSO>(AssetPaths::LevelSelect(m));
        ASSERT_NE(ls, nullptr) << m;
        EXPECT_GT(ls->totalLevels, 0);
        keys.insert(ls->prefName);
    }
    for (const char* literal : PrefKeys::kLiteralKeys) {
        // Checked before inserting, so a literal repeated within the list fails as well.
        EXPECT_EQ(keys.count(literal), 0u) << literal;
        keys.insert(literal);
    }
    // The set reaches the full sum only if no two keys are equal: 20 from the setup, 3 from the
    // level selections, plus the literals.
    EXPECT_EQ(keys.size(), 20u + 3u + std::size(PrefKeys::kLiteralKeys));
}

TEST_F(GameDataAssetsTest, SelectionIndicesChangedInMemorySurviveLaterLoads) {
    SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    ASSERT_NE(setup, nullptr);
    int before = setup->sLevelIndex;
    setup->sLevelIndex = before + 2;
    EXPECT_EQ(engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup)->sLevelIndex, before + 2);
    // Restores the shared object, or tests that run later would see the changed index.
    setup->sLevelIndex = before;
}

TEST_F(GameDataAssetsTest, WrongTypeOrMissingPathGivesNothing) {
    EXPECT_EQ(engine::LoadDataAsset<LevelSelectSO>(AssetPaths::kSetup), nullptr);
    EXPECT_EQ(engine::LoadDataAsset<SetupSO>("ScriptableObjects/Setup/Nope"), nullptr);
    EXPECT_EQ(engine::LoadDataAsset<VehicleSpecsSO>(AssetPaths::VehicleSpecs(0))->specs.size(), 4u);
}

TEST(PrefKeysTest, IndexedKeysAppendTheDecimalIndex) {
    EXPECT_EQ(PrefKeys::Indexed(PrefKeys::kClaimDay, 3), "ClaimDay3");
    EXPECT_EQ(PrefKeys::Indexed("User_Name_Age", 12), "User_Name_Age12");
}
