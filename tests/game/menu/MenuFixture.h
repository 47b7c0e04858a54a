/*
 * Gives the menu tests a common starting state and a way to observe whether input is on. The
 * constructor points the preferences at the test's own store, registers the asset types before the
 * setup asset is loaded, resets the menu managers and zeroes the setup indices that tests share. A
 * derived test then builds its objects with the helpers, and InputOn() reads the event system
 * object that the menu manager switches. The destructor detaches the preferences again.
 */
#pragma once
// A fresh world per test with its own in-memory preference store, as a fresh install starts, and
// small builders for the pieces the menu tests put together.
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventBusUtil.h"
#include "game/core/GameDataAssets.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuScreenManager.h"
#include "game/menu/RunMode.h"
#include "tests/support/HeadlessWorld.h"

namespace menu_test {

class MenuTest : public testing_support::WorldTest {
protected:
    MenuTest() : store_(engine::PreferenceStore::OpenInMemory()) {
        engine::Prefs::Use(store_.get());
        RegisterGameDataAssetTypes();
        Tovrin::Events::EventBusUtil::Initialize();
        MenuManager::ResetForTests();
        MenuScreenManager::ResetForTests();
        RunMode::Set(false, true);
        SetupSO& s = setup();
        s.sModeIndex = s.sLevelIndex = s.sVehicleIndex = 0;
    }
    // The preferences hold a plain pointer into store_. This body runs before the members are
    // destroyed, so the pointer is cleared while the store still exists.
    ~MenuTest() override {
        RunMode::Set(false, false);
        engine::Prefs::Use(nullptr);
    }
    engine::PreferenceStore& prefs() { return *store_; }
    SetupSO& setup() { return *engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup); }

    // A menu manager whose input switch is a real event system object.
    MenuManager* MakeMenuManager() {
        eventSystem = Make("EventSystem");
        eventSystem->AddComponent<engine::ui::EventSystem>();
        engine::SceneObject* o = Make("Menu");
        // The object stays inactive until eventSystem is assigned, so the manager finds its input
        // switch in place when activation starts it.
        o->SetActive(false);
        auto* m = o->AddComponent<MenuManager>();
        m->eventSystem = eventSystem;
        o->SetActive(true);
        return m;
    }
    // Also false when MakeMenuManager has not been called, so a test that expects input to be off
    // needs the manager first.
    bool InputOn() const { return eventSystem && eventSystem->activeSelf(); }

    // Created on first use and then reused, so the panels of one test share a canvas.
    engine::SceneObject* Canvas() {
        if (!canvas_) {
            canvas_ = Make("Canvas");
            canvas_->AddComponent<engine::ui::Canvas>();
        }
        return canvas_;
    }
    engine::ui::RectTransform* RectAt(const std::string& name, engine::Transform* parent, engine::Vector2 pos) {
        engine::SceneObject* o = Make(name, parent);
        auto* r = o->AddComponent<engine::ui::RectTransform>();
        r->SetAnchoredPosition(pos);
        return r;
    }
    engine::ui::Button* ButtonOn(const std::string& name, engine::Transform* parent) {
        engine::SceneObject* o = Make(name, parent);
        o->AddComponent<engine::ui::RectTransform>();
        o->AddComponent<engine::ui::Image>();
        return o->AddComponent<engine::ui::Button>();
    }

    engine::SceneObject* eventSystem = nullptr;

private:
    std::unique_ptr<engine::PreferenceStore> store_;
    engine::SceneObject* canvas_ = nullptr;
};

}  // namespace menu_test
