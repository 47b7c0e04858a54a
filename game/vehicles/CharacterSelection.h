#pragma once
// The in-level screen on which the player picks a walking character before playing: the display
// models stand on the screen one at a time (each playing a random idle when asked), next and
// previous wrap round the list, and the choice is announced on the bus so that the enter/exit
// coordinator takes that character over. While it is up, the city follows the screen itself.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace engine {
class Animator;
namespace ui {
class Button;
}
}  // namespace engine

struct Selection {
    engine::Ref<engine::SceneObject> go;          // the display model
    engine::Ref<engine::Animator> anim;           // its animation controller
    engine::Ref<engine::SceneObject> controller;  // the walking character to play with
};

class CharacterSelection final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::ui::Button> incrementButton, decrementButton, selectButton;
    std::vector<Selection> characters;
    bool hasRandomAnimations = false;
    int32_t totalAnimations = 13;
    int32_t selectionIndex = 0;
    int32_t randAnimationID = 0;
    engine::Hook<> OnStartEvent, OnCharacterSelectedEvent;

    static inline engine::Hook<engine::SceneObject*> OnCharacterSelected;

    void OnIncrement() { Switch(+1); }
    void OnDecrement() { Switch(-1); }
    void OnSelect();
    void Switch(int direction);
    void Select(int index);
    void State(int index, bool active);
    void PlayRandomAnimation();

    void OnStart() override;

private:
    int Count() const { return static_cast<int>(characters.size()); }
};
