/*
 * Ramps a speed fraction and derives the blades' rotation and the sound's pitch and volume from
 * it. OnUpdate raises the fraction while enabled; after a disable, the WindDown routine lowers it
 * frame by frame to zero. Both go through Advance, so OnEnable has to stop the routine, or the two
 * would pull against each other.
 */
#include "packages/heli/RotorController.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace heli {
using engine::Mathf;

void RotorController::OnCreate() {
    rest_ = transform()->localRotation();
}

void RotorController::OnEnable() {
    // Power back on while still winding down: spin up from the speed the blades have.
    if (windDown_) StopRoutine(windDown_);
    windDown_ = {};
}

void RotorController::OnDisable() {
    if (!spinning()) return;
    if (destroyPending() || !gameObject()->activeInHierarchy()) {
        // A hidden or vanishing rotor cannot be seen winding down; stop it where it is.
        fraction_ = 0;
        UpdateSound();
        return;
    }
    windDown_ = StartRoutine(WindDown());
}

void RotorController::OnUpdate() {
    Advance(engine::Time::deltaTime(), true);
}

engine::Routine RotorController::WindDown() {
    while (spinning()) {
        co_await engine::NextFrame();
        Advance(engine::Time::deltaTime(), false);
    }
}

void RotorController::Advance(float dt, bool powered) {
    if (powered)
        fraction_ = spinUpTime > 0 ? Mathf::Clamp01(fraction_ + dt / spinUpTime) : 1.0f;
    else
        fraction_ = spinDownTime > 0 ? Mathf::Clamp01(fraction_ - dt / spinDownTime) : 0.0f;
    if (fraction_ > 0 || dt > 0) {
        angle_ = std::fmod(angle_ + speed() * dt, 360.0f);
        // Built from the rest pose each time, so the rotor keeps its mounted orientation and
        // rounding errors do not pile up in the rotation.
        transform()->SetLocalRotation(rest_ * engine::Quaternion::AngleAxis(angle_, spinAxis));
    }
    UpdateSound();
}

void RotorController::UpdateSound() {
    if (!rotorSound) return;
    engine::AudioSource& s = *rotorSound;
    if (!spinning()) {
        if (s.isPlaying()) s.Stop();
        return;
    }
    s.SetPitch(Mathf::Lerp(minPitch, maxPitch, fraction_));
    s.volume = maxVolume * fraction_;
    if (!s.isPlaying() && s.clip) s.Play();
}

}  // namespace heli
