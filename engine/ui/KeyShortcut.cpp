/*
 * Polls the keys on frame update and invokes the button's onClick directly, without pointer
 * events; several keys going down in one frame give one click, and a selected input field
 * suppresses it.
 */
#include "engine/ui/KeyShortcut.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

void KeyShortcut::OnUpdate() {
    bool pressed = false;
    for (KeyCode k : keys) pressed = pressed || Input::GetKeyDown(k);
    if (!pressed) return;
    auto* button = GetComponent<Button>();
    if (!button || !button->isActiveAndEnabled() || !button->interactable()) return;
    // Typing a name into a field is not a shortcut.
    if (EventSystem* events = EventSystem::current())
        if (SceneObject* s = events->currentSelectedGameObject(); s && s->GetComponent<InputField>()) return;
    button->onClick.Invoke();
}

}  // namespace engine::ui
