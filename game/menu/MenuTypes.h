#pragma once
// The menu's button labels; only Quit_Game_Yes changes what a button does.
#include <cstdint>
#include <string>

#include "game/core/ScreenType.h"

enum class ButtonType : int32_t {
    Play_Game,
    Settings,
    Settings_Close,
    Quit_Game,
    Quit_Game_No,
    Quit_Game_Yes,
    Back_From_Vehicle,
    Vehicle_Select,
    Vehicle_Customization,
    Back_From_Customization,
    Mode_Select,
    Back_From_Mode,
    Level_Select,
    Back_From_level,
    Vertical_Loading,
    Skip_Level_Select
};
