#pragma once
// Receives the animation events of clone and NPC models: footsteps, damage sounds, curses and
// screams, named events forwarded to whoever listens, and the two IK requests an NPC sends while
// it is pulled out of a seat.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/vehicles/DriveableCore.h"

class AnimationEvents final : public engine::Component {
public:
    // Editor data.
    Driveable::Core::DriverIK bodyIK;     // where another character grabs this one
    Driveable::Core::DriverIK drivingIK;  // the controls this model holds (copied in by the vehicle)
    std::vector<std::shared_ptr<engine::AudioClip>> profanityAudioClips;
    std::vector<std::shared_ptr<engine::AudioClip>> screamAudioClip;
    Driveable::Core::OneShotAudio damageSound;
    Driveable::Core::OneShotAudio footStepSound;
    engine::Ref<engine::AudioSource> m_AudioSource;

    static inline engine::Hook<std::string> OnAnimationEventTriggered;

    void OnFootStepSound();
    void OnDamageSound();
    void OnProfanitySound();
    void OnSnatchProfanitySound();
    void OnScreamSound();
    void OnAnimationEvent(std::string eventName);
    void OnLeftHandFoot();
    void OnLerpToDrop();

    // The names animation clips call these by.
    static void RegisterMethods();

private:
    engine::AudioSource* Source();
    void PlayFrom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips);
};
