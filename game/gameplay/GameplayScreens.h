#pragma once
// Which full-screen panel of the gameplay scene is up; the state machine of GameManager.
#include <string_view>

enum class GameplayScreens {
    None,
    Resume,
    Pause,
    Win,
    Fail,
    CutScene,
    AdsLoading,
    Loading,
    Setting,
    Death,
    CharacterSelection
};

// "Resume", "Pause", ... for log lines.
std::string_view GameplayScreensName(GameplayScreens s);
