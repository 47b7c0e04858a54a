/*
 * Forwards start, elapsed delays and tagged trigger visits to the designer's hooks, with an
 * optional timed switch-off of the object.
 */
#include "game/core/CustomEvents.h"

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace Tovrin::Events {

void CustomEvents::OnStart() {
    OnStartEvent.Invoke();
    // The two waits run side by side: with a delay of 5 seconds and a switch-off after 8, the
    // object goes off at 8, not 13.
    StartRoutine(RunAfterDelay());
    if (DisableOrNot) StartRoutine(DisableAfterTime());
}

engine::Routine CustomEvents::RunAfterDelay() {
    co_await engine::Seconds(DelayEventTime);
    EventAfterTime.Invoke();
}

engine::Routine CustomEvents::DisableAfterTime() {
    co_await engine::Seconds(TimeToDisable);
    gameObject()->SetActive(false);
}

void CustomEvents::OnTriggerEnter(engine::Collider& other) {
    if (other.CompareTag(TriggerTagToDetect)) TriggerEnteredEvent.Invoke();
}

void CustomEvents::OnTriggerExit(engine::Collider& other) {
    if (other.CompareTag(TriggerTagToDetect)) TriggerExitedEvent.Invoke();
}

}  // namespace Tovrin::Events
