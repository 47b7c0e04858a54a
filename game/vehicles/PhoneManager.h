#pragma once
// The in-game phone on the gameplay HUD. A button slides it up (and another down) on real time,
// so it works while the game is paused; app icons switch its screens; on the cheat screens every
// button spawns one thing next to the player after a rewarded advertisement. A cheat entry's code
// decides what its buttons spawn: "Character" swaps the walking character for the chosen one (on
// foot only), any other code puts a vehicle in front of the player, free to get into.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Template.h"
#include "engine/math/Vector.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

namespace engine::ui {
class Button;
class RectTransform;
}  // namespace engine::ui

struct App {
    std::string name;
    engine::Ref<engine::SceneObject> screen;
    engine::Ref<engine::SceneObject> container;  // may be empty
    engine::Ref<engine::ui::Button> button;
};

struct CheatCode {
    static constexpr const char* kCharacterCode = "Character";
    std::string code;
    std::vector<engine::Template> objects;
    std::vector<engine::Ref<engine::ui::Button>> buttons;  // button j spawns template j
};

class PhoneManager final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::SceneObject> phone;
    engine::Ref<engine::ui::Button> phoneOpenButton, phoneCloseButton;
    std::vector<App> apps;
    std::vector<CheatCode> cheats;
    engine::Ref<engine::Transform> player;  // what the player controls now (OnActivePlayer)
    float spawnYOffset = 3;
    float spawnDistance = 2;
    engine::Hook<> OnStartEvent, OnDisableEvent;

    static constexpr float kSlideSeconds = 0.5f;
    static constexpr float kSlideDrop = 1000;  // canvas units below the rest position when hidden

    void OpenApp(const std::string& id);
    void OpenPhone();
    void ClosePhone();
    void SetupCheatCodeButtons();
    void ActivateCheatCode(const CheatCode& cheat, int index);

    bool IsOpen() const;
    engine::Vector2 initialPositionOf() const { return initialPosition; }
    engine::ui::RectTransform* screenRect() const { return phoneScreen.get(); }
    // The last object a cheat put into the scene (empty before the first).
    engine::SceneObject* lastSpawned() const { return lastSpawned_.get(); }

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Spawn(const CheatCode& cheat, int index);
    void SpawnCharacter(const CheatCode& cheat, int index);
    void SpawnVehicle(const CheatCode& cheat, int index);
    bool OnFoot() const;
    void OnActivePlayerEvent(Driveable::Core::OnActivePlayer e);

    engine::Ref<engine::ui::RectTransform> phoneScreen;
    engine::Vector2 initialPosition;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer>> activePlayerEventBinding;
    engine::Ref<engine::SceneObject> lastSpawned_;
};
