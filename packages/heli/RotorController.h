#pragma once
// A rotor that spins with the helicopter's engine: enabled, it spins up to full speed; disabled,
// it keeps turning and winds down until it stands still (a rotor does not stop dead when the
// engine is cut). The optional rotor sound follows the speed: its pitch and volume rise and fall
// with the blades, and it goes quiet once they stop.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace heli {

class RotorController : public engine::Component {
public:
    // Editor data.
    float maxSpeed = 1440.0f;                        // degrees per second at full engine speed
    float spinUpTime = 2.5f;                         // seconds from standstill to full speed
    float spinDownTime = 5.0f;                       // seconds from full speed to standstill
    engine::Vector3 spinAxis = engine::Vector3::up;  // in the rotor's local frame
    engine::Ref<engine::AudioSource> rotorSound;
    float minPitch = 0.4f;  // sound pitch just above standstill
    float maxPitch = 1.0f;  // sound pitch at full speed
    float maxVolume = 1.0f;

    // 0 standing still .. 1 full speed.
    float speedFraction() const { return fraction_; }
    float speed() const { return fraction_ * maxSpeed; }  // degrees per second
    bool spinning() const { return fraction_ > 0; }
    float angle() const { return angle_; }  // degrees turned about spinAxis, in [0, 360)

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Advance(float dt, bool powered);
    void UpdateSound();
    engine::Routine WindDown();
    engine::Quaternion rest_ = engine::Quaternion::identity;
    float fraction_ = 0;
    float angle_ = 0;
    engine::RoutineHandle windDown_;
};

}  // namespace heli
