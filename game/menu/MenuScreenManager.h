#pragma once
// Knows every screen root and keeps exactly one of them visible.
#include <vector>

#include "game/core/Singleton.h"
#include "game/menu/MenuScreenController.h"

class MenuScreenManager final : public Tovrin::Singleton::Singleton<MenuScreenManager> {
public:
    std::vector<engine::Ref<MenuScreenController>> canvasControllerList;
    engine::Ref<MenuScreenController> lastActiveCanvas;

    void SwitchCanvas(ScreenType type);
    // A root became visible by any route: it is now the one screen shown.
    void NoteShown(MenuScreenController* shown);
    void OnCreate() override;
};
