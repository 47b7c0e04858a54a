/*
 * Turns named calls from animation clips into sounds, a broadcast text event and IK requests. The
 * random voice sounds share one audio source on the same object, while footsteps and damage play
 * through their own one-shot settings. The IK methods do not move limbs themselves: they send a
 * request carrying this transform's id, which the rig on the same transform picks up.
 */
#include "game/vehicles/AnimationEvents.h"

#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "game/util/TovrinExtensions.h"
#include "game/vehicles/AnimatorIK.h"

void AnimationEvents::RegisterMethods() {
    engine::RegisterMethod<AnimationEvents>("OnFootStepSound", &AnimationEvents::OnFootStepSound);
    engine::RegisterMethod<AnimationEvents>("OnDamageSound", &AnimationEvents::OnDamageSound);
    engine::RegisterMethod<AnimationEvents>("OnProfanitySound", &AnimationEvents::OnProfanitySound);
    engine::RegisterMethod<AnimationEvents>("OnSnatchProfanitySound", &AnimationEvents::OnSnatchProfanitySound);
    engine::RegisterMethod<AnimationEvents>("OnScreamSound", &AnimationEvents::OnScreamSound);
    // Clips call this one with the event's own text: an animation-event receiver unwraps it.
    engine::RegisterAnimationEvent<AnimationEvents, std::string>("OnAnimationEvent",
                                                                 &AnimationEvents::OnAnimationEvent);
    engine::RegisterMethod<AnimationEvents>("OnLeftHandFoot", &AnimationEvents::OnLeftHandFoot);
    engine::RegisterMethod<AnimationEvents>("OnLerpToDrop", &AnimationEvents::OnLerpToDrop);
}

// Looks the source up on first use and keeps it; the result is null when the object has none.
engine::AudioSource* AnimationEvents::Source() {
    if (!m_AudioSource) m_AudioSource = gameObject()->GetComponent<engine::AudioSource>();
    return m_AudioSource.get();
}

void AnimationEvents::PlayFrom(const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
    if (clips.empty()) return;
    engine::AudioSource* source = Source();
    if (!source) return;
    // The clip count is passed as the upper bound and the result is used as an index, so Range has
    // to leave that bound out: three clips give 0, 1 or 2.
    source->clip = clips[engine::Random::Range(0, static_cast<int>(clips.size()))];
    source->Play();
}

void AnimationEvents::OnFootStepSound() {
    footStepSound.PlayAudioClip();
}

void AnimationEvents::OnDamageSound() {
    damageSound.PlayAudioClip();
}

void AnimationEvents::OnProfanitySound() {
    damageSound.PlayAudioClip();
    if (profanityAudioClips.empty()) return;
    m_AudioSource = gameObject()->GetComponent<engine::AudioSource>();
    engine::AudioSource* source = m_AudioSource.get();
    if (!source) return;
    // A curse never cuts into the one still being said.
    engine::Ref<AnimationEvents> self(this);
    // The callback may run much later, so it holds a Ref and tests the component, the source and
    // the list again before picking a clip.
    Tovrin::Extensions::TovrinExtensions::WaitForAudioToFinish(*this, source, [self] {
        if (!self || !self->m_AudioSource || self->profanityAudioClips.empty()) return;
        const auto& clips = self->profanityAudioClips;
        self->m_AudioSource->PlayOneShot(clips[engine::Random::Range(0, static_cast<int>(clips.size()))]);
    });
}

// Swaps the source's clip and plays at once, without the wait that OnProfanitySound makes.
void AnimationEvents::OnSnatchProfanitySound() {
    PlayFrom(profanityAudioClips);
}

void AnimationEvents::OnScreamSound() {
    PlayFrom(screamAudioClip);
}

void AnimationEvents::OnAnimationEvent(std::string eventName) {
    // The hook is static and passes only the text, so listeners hear every model's events and
    // cannot tell which one sent them.
    OnAnimationEventTriggered.Invoke(eventName);
}

void AnimationEvents::OnLeftHandFoot() {
    SendIK(transform()->GetInstanceID(), nullptr, nullptr, drivingIK.rightHandIK.get(), nullptr,
           drivingIK.rightFootIK.get());
}

// Five empty targets let go of the head, both hands and both feet.
void AnimationEvents::OnLerpToDrop() {
    SendIK(transform()->GetInstanceID(), nullptr, nullptr, nullptr, nullptr, nullptr);
}
