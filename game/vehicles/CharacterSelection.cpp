/*
 * Shows one display model at a time and passes the picked character on to the rest of the game.
 * OnStart puts the game in its selection state, hides every model but the one at selectionIndex
 * and connects the buttons. Switch and Select then move that index, and OnSelect reports the
 * controller stored beside the shown model and closes the screen.
 */
#include "game/vehicles/CharacterSelection.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/gameplay/GameManager.h"

using Driveable::Core::OnActivePlayer;
using Driveable::Core::OnTPSSelected;
using Tovrin::Events::EventBus;

void CharacterSelection::OnStart() {
    if (GameManager* gm = GameManager::ExistingInstance()) {
        gm->SetState(GameplayScreens::CharacterSelection);
        EventBus<OnActivePlayer>::Raise(OnActivePlayer(transform()));
    }
    OnStartEvent.Invoke();
    for (int i = 0; i < Count(); ++i) State(i, false);
    if (Count() > 0) {
        // An editor start outside the list shows the first one rather than nothing.
        if (selectionIndex < 0 || selectionIndex >= Count()) selectionIndex = 0;
        State(selectionIndex, true);
    }
    // All three buttons must be set, or none is connected. The listeners hold a Ref and test it
    // when clicked, so a button that outlives this component does nothing.
    if (incrementButton && decrementButton && selectButton) {
        engine::Ref<CharacterSelection> self(this);
        incrementButton->onClick.AddListener([self] {
            if (self) self->Switch(+1);
        });
        decrementButton->onClick.AddListener([self] {
            if (self) self->Switch(-1);
        });
        selectButton->onClick.AddListener([self] {
            if (self) self->OnSelect();
        });
    }
    if (hasRandomAnimations) PlayRandomAnimation();
}

void CharacterSelection::State(int index, bool active) {
    if (index < 0 || index >= Count()) return;
    if (auto* go = characters[index].go.get()) go->SetActive(active);
}

void CharacterSelection::PlayRandomAnimation() {
    for (Selection& s : characters) {
        randAnimationID = engine::Random::Range(0, totalAnimations + 1);
        if (engine::Animator* a = s.anim.get()) {
            a->SetInteger("AnimID", randAnimationID);
            a->SetTrigger("PlayRandomAnim");
        }
    }
}

void CharacterSelection::Switch(int direction) {
    const int n = Count();
    if (n == 0) return;
    State(selectionIndex, false);
    // C++ gives a negative remainder for a negative number, so n is added before the second
    // remainder. With three characters, going back from 0 gives -1, then 2; going on from 2 gives
    // 3, then 0.
    selectionIndex = ((selectionIndex + direction) % n + n) % n;
    State(selectionIndex, true);
}

void CharacterSelection::Select(int index) {
    if (index < 0 || index >= Count() || index == selectionIndex) return;
    State(selectionIndex, false);
    State(index, true);
    selectionIndex = index;
}

void CharacterSelection::OnSelect() {
    if (Count() == 0) return;
    if (GameManager* gm = GameManager::ExistingInstance()) gm->SetState(GameplayScreens::Resume);
    engine::SceneObject* chosen = characters[selectionIndex].controller.get();
    engine::Log::Info("Character " + std::to_string(selectionIndex) + " selected");
    EventBus<OnTPSSelected>::Raise(OnTPSSelected(chosen));
    OnCharacterSelected.Invoke(chosen);
    OnCharacterSelectedEvent.Invoke();
    // The screen goes away last, after the bus and both hooks have carried the choice.
    gameObject()->SetActive(false);
}
