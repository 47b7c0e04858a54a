// Small gameplay-screen helpers: the camera-state button, the weapon icon switch and the
// repeating particle effect.
#include "engine/core/Log.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/SceneObject.h"
#include "game/gameplay/CameraStateChanger.h"
#include "game/gameplay/ItemDisplayHelper.h"
#include "game/gameplay/ParticleWithDelay.h"
#include "game/util/TovrinExtensions.h"

void CameraStateChanger::OnStart() {
    tpInput = GetComponent<character::ThirdPersonInput>();
}

void CameraStateChanger::ChangeCamera() {
    // Steps 0, 1, 2 and back to 0, so a count of 2 wraps to "Default". Only a negative count, such
    // as -5 stepping to -4, can reach the default branch.
    cameraSwitchCount = cameraSwitchCount >= 2 ? 0 : cameraSwitchCount + 1;
    const char* stateName = nullptr;
    switch (cameraSwitchCount) {
        case 0:
            stateName = "Default";
            break;
        case 1:
            stateName = "FAR";
            break;
        case 2:
            stateName = "FPS";
            break;
        default:
            engine::Log::Info(" Invalid Camera State!");
            return;
    }
    // Looked up again in case a call arrives before OnStart has found the component. If it is
    // still missing, the count has advanced but no camera changes.
    if (!tpInput) tpInput = GetComponent<character::ThirdPersonInput>();
    if (tpInput) tpInput->ChangeCameraState(stateName);
}

void ItemDisplayHelper::OnEnable() {
    UpdateUnArmedIcon();
}

void ItemDisplayHelper::UpdateUnArmedIcon() {
    // Without a slot neither hook fires and the icon stays as it was. Nothing here watches the
    // slot, so an item change needs another call.
    if (!equipmentDisplay) return;
    if (equipmentDisplay->HasItem())
        OnArmedEvent.Invoke();
    else
        OnUnArmedEvent.Invoke();
}

void ParticleWithDelay::OnStart() {
    emission = GetComponent<engine::ParticleSystem>();
    Tovrin::Extensions::TovrinExtensions::PlayParticleWithLoopDelay(emission.get(), this, kLoopDelay);
}
