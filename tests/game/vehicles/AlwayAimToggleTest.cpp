#include <gtest/gtest.h>

#include "engine/core/MethodRegistry.h"
#include "game/vehicles/AlwayAimToggle.h"
#include "tests/support/HeadlessWorld.h"

using testing_support::WorldTest;

TEST_F(WorldTest, AlwayAimToggleFlipsTheShootingManagersFlag) {
    AlwayAimToggle::RegisterMethods();
    auto* shooter = Make("Player")->AddComponent<character::ShootingManager>();
    auto* toggle = Make("AimToggle")->AddComponent<AlwayAimToggle>();
    toggle->shooterManager = shooter;
    ASSERT_TRUE(engine::InvokeMethod(*toggle, "ToggleAlwaysAim"));
    EXPECT_TRUE(toggle->isAiming);
    EXPECT_TRUE(shooter->alwaysAim);
    toggle->AimState();
    EXPECT_TRUE(shooter->alwaysAim) << "on stays on";
    toggle->ToggleAlwaysAim();
    EXPECT_FALSE(shooter->alwaysAim);

    // Aiming switched on elsewhere while the toggle shows off: the state hook clears it.
    shooter->alwaysAim = true;
    ASSERT_TRUE(engine::InvokeMethod(*toggle, "AimState"));
    EXPECT_FALSE(shooter->alwaysAim);

    toggle->shooterManager = nullptr;  // no shooting manager: the toggle still keeps its own state
    toggle->ToggleAlwaysAim();
    EXPECT_TRUE(toggle->isAiming);
}
