/*
 * Keeps the run state of the walker, the joystick and the run button's label in step. Walker is
 * looked up anew for each action, and OnUpdate calls Follow when the result changes, which moves
 * the sprint subscription to the new walker. Sprint changes flow from walker to joystick, and lock
 * changes flow back from joystick to walker. Disabling drops both subscriptions and ends any run.
 */
#include "game/vehicles/OnFootTouchControls.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/vehicles/CharacterJoystick.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/character/ThirdPersonCharacter.h"

character::ThirdPersonCharacter* OnFootTouchControls::Walker() const {
    auto* coordinator = DriveableEnterExit::ExistingInstance();
    engine::Transform* t = coordinator ? coordinator->tpsCharacter.tpsCharacterController.get() : nullptr;
    // With no coordinator, or none holding a walker, whichever walker the scene has is used.
    if (!t) return engine::FindObjectOfType<character::ThirdPersonCharacter>();
    return t->gameObject()->GetComponent<character::ThirdPersonCharacter>();
}

void OnFootTouchControls::ToggleRun() {
    character::ThirdPersonCharacter* walker = Walker();
    if (!walker) return;
    const bool run = !walker->runHeld();
    walker->SetRunning(run);
    if (!run) {
        // A lock left on would keep the walker running after the button switched running off.
        walker->SetRunLock(false);
        if (CharacterJoystick* j = joystick.get()) j->SetRunning(false);
    }
}

void OnFootTouchControls::OnStart() {
    if (engine::ui::Button* b = runButton.get()) {
        engine::Ref<OnFootTouchControls> self(this);
        b->onClick.AddListener([self] {
            if (self) self->ToggleRun();
        });
    }
}

void OnFootTouchControls::OnEnable() {
    if (CharacterJoystick* j = joystick.get()) {
        engine::Ref<OnFootTouchControls> self(this);
        lockSubscription_ = j->OnRunLockChanged.Subscribe([self](bool locked) {
            if (!self) return;
            character::ThirdPersonCharacter* walker = self->Walker();
            if (!walker) return;
            walker->SetRunLock(locked);
            // A tap on the overlay ends the run, not only the lock.
            if (!locked) walker->SetRunning(false);
        });
    }
    Follow(Walker());
}

void OnFootTouchControls::OnDisable() {
    // Both subscriptions go first, so nothing raised while the joystick is being unlocked comes
    // back into these handlers.
    sprintSubscription_.Reset();
    lockSubscription_.Reset();
    followed_ = nullptr;
    if (CharacterJoystick* j = joystick.get()) {
        j->UnlockJoystick();
        j->isDragging = false;
    }
    if (character::ThirdPersonCharacter* walker = Walker()) {
        walker->SetRunLock(false);
        walker->SetRunning(false);
    }
}

void OnFootTouchControls::OnUpdate() {
    character::ThirdPersonCharacter* walker = Walker();
    if (walker != followed_.get()) Follow(walker);
    // The run button says whether running is switched on (a mouse cannot hold it while dragging).
    const bool on = walker && walker->runHeld();
    // The label is touched only when the state flips. Without a button shownOn_ stays as it was,
    // so a button assigned later still gets the right text.
    if (on == shownOn_ || !runButton) return;
    shownOn_ = on;
    if (engine::Transform* label = runButton->transform()->Find("Label"))
        if (auto* text = label->gameObject()->GetComponent<engine::ui::Text>())
            text->text = on ? runningLabel : runLabel;
}

void OnFootTouchControls::Follow(character::ThirdPersonCharacter* walker) {
    // Dropped before anything else, so the previous walker can no longer change the joystick, even
    // when there is no new one.
    sprintSubscription_.Reset();
    followed_ = walker;
    if (!walker) return;
    engine::Ref<OnFootTouchControls> self(this);
    sprintSubscription_ = walker->OnSprintStateChanged.Subscribe([self](bool running) {
        if (self && self->joystick) self->joystick->SetRunning(running);
    });
    // The new walker may already be running, so its present state is copied once instead of
    // waiting for the next change.
    if (joystick) joystick->SetRunning(walker->isRunning());
}
