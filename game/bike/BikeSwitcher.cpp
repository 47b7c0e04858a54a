/*
 * Keeps a list of bikes and switches on the one at a shared index, together with the camera rig
 * reached through its ragdoll component. Startup and stepping both disable first and then enable,
 * and enabling also has the ragdoll component re-enable the bike. The reset component holds no
 * bike itself: it asks the switcher for the current one when its button is clicked, so it follows
 * switches and does nothing when there is none.
 */
#include "game/bike/BikeSwitcher.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Selectable.h"
#include "game/bike/CameraController.h"
#include "game/bike/KestroBikeController.h"
#include "game/bike/RagdollActivator.h"

namespace Kestro {

namespace {
// Gives null for a null bike, a bike without a ragdoll component or an unset rig, so callers test
// the result.
CameraController* RigOf(KestroBikeController* bike) {
    if (!bike) return nullptr;
    if (auto* ragdoll = bike->gameObject()->GetComponent<RagdollActivator>())
        if (ragdoll->cameraController) return ragdoll->cameraController.get();
    return nullptr;
}
}  // namespace

KestroBikeController* BikeSwitcher::GetCurrentBike() const {
    if (currentBikeIndex < 0 || currentBikeIndex >= static_cast<int>(bikes.size())) return nullptr;
    return bikes[static_cast<size_t>(currentBikeIndex)].get();
}

void BikeSwitcher::OnStart() {
    for (size_t i = 0; i < bikes.size(); ++i) DisableBike(static_cast<int>(i));
    // An index outside the list enables nothing and leaves the bikes off.
    if (!bikes.empty()) EnableBike(currentBikeIndex);
    engine::Ref<BikeSwitcher> self(this);
    if (nextBikeButton)
        nextBikeButton->onClick.AddListener([self] {
            if (self) self->SwitchToNextBike();
        });
    if (previousBikeButton)
        previousBikeButton->onClick.AddListener([self] {
            if (self) self->SwitchToPreviousBike();
        });
}

void BikeSwitcher::EnableBike(int i) {
    if (i < 0 || i >= static_cast<int>(bikes.size())) return;
    KestroBikeController* bike = bikes[static_cast<size_t>(i)].get();
    if (!bike) return;
    bike->gameObject()->SetActive(true);
    if (auto* ragdoll = bike->gameObject()->GetComponent<RagdollActivator>()) ragdoll->ReEnableBike();
    if (CameraController* rig = RigOf(bike)) {
        rig->gameObject()->SetActive(true);
        std::string name = bike->gameObject()->name();
        // A bike named KestroRed gives CameraController_Red; a name without the prefix is kept
        // whole.
        if (name.rfind("Kestro", 0) == 0) name = name.substr(6);
        rig->gameObject()->SetName("CameraController_" + name);
    }
}

void BikeSwitcher::DisableBike(int i) {
    if (i < 0 || i >= static_cast<int>(bikes.size())) return;
    KestroBikeController* bike = bikes[static_cast<size_t>(i)].get();
    if (!bike) return;
    bike->gameObject()->SetActive(false);
    if (CameraController* rig = RigOf(bike)) rig->gameObject()->SetActive(false);
}

void BikeSwitcher::Step(int by) {
    const int n = static_cast<int>(bikes.size());
    if (n == 0) return;
    // Off comes before on: if two bikes share a rig, or the list holds one bike, the reverse order
    // would leave the shared object inactive.
    DisableBike(currentBikeIndex);
    // Adding n lifts the negative remainder C++ can give: with three bikes, stepping back from 0
    // gives -1, then 2.
    currentBikeIndex = ((currentBikeIndex + by) % n + n) % n;
    EnableBike(currentBikeIndex);
}

void BikeSwitcher::SwitchToNextBike() {
    Step(1);
}

void BikeSwitcher::SwitchToPreviousBike() {
    Step(-1);
}

// ---------------------------------------------------------------- reset buttons

void ResetBike::OnStart() {
    engine::Ref<ResetBike> self(this);
    if (UnRagdollBikeButton)
        UnRagdollBikeButton->onClick.AddListener([self] {
            if (self) self->UnRagdoll();
        });
    if (resetBikeButton)
        resetBikeButton->onClick.AddListener([self] {
            if (self) self->Reset();
        });
}

void ResetBike::UnRagdoll() {
    KestroBikeController* bike = bikeSwitcher ? bikeSwitcher->GetCurrentBike() : nullptr;
    if (!bike) return;
    if (auto* ragdoll = bike->gameObject()->GetComponent<RagdollActivator>()) ragdoll->ReEnableBike();
}

void ResetBike::Reset() {
    KestroBikeController* bike = bikeSwitcher ? bikeSwitcher->GetCurrentBike() : nullptr;
    if (!bike) return;
    if (engine::Rigidbody* body = bike->bikeReferences.BikeRb.get()) {
        body->SetVelocity(engine::Vector3::zero);
        body->SetAngularVelocity(engine::Vector3::zero);
    }
    if (bike->bikeReferences.Rotator) bike->bikeReferences.Rotator->SetLocalRotation(engine::Quaternion::identity);
    // Local zero is the parent's origin, so the bike's parent decides where a reset puts it.
    bike->transform()->SetLocalPosition(engine::Vector3::zero);
    if (auto* ragdoll = bike->gameObject()->GetComponent<RagdollActivator>()) ragdoll->ReEnableBike();
}

}  // namespace Kestro
