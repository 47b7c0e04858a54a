// The small reaction and look helpers of pedestrians.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/pedestrians/EmojiStatus.h"
#include "game/pedestrians/FarmerAnimator.h"
#include "game/pedestrians/ScaredOfHorse.h"
#include "game/pedestrians/SoundOnAnimEvent.h"

namespace {
// Both clips of a cross-fade send their events; only the one that dominates the pose counts.
constexpr float kEventWeight = 0.5f;
}  // namespace

void EmojiStatus::EmojiDeactive() {
    if (Emoji) Emoji->SetActive(false);
}

void EmojiStatus::OnLateUpdate() {
    engine::SceneObject* icon = Emoji.get();
    if (!icon || !icon->activeInHierarchy()) return;
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    // The face is drawn on the icon's -z side: -z points at the camera.
    const engine::Vector3 away = icon->transform()->position() - camera->transform()->position();
    if (away.SqrMagnitude() > 1e-6f) icon->transform()->SetRotation(engine::Quaternion::LookRotation(away));
}

void EmojiStatus::RegisterMethods() {
    engine::RegisterMethod<EmojiStatus>("EmojiDeactive", &EmojiStatus::EmojiDeactive);
}

void ScaredOfHorse::OnAnimatonEvent(const engine::AnimationEventData& animationEvent) {
    if (animationEvent.weight < kEventWeight) return;
    if (scaredAnimator) scaredAnimator->Play("Scared");
    if (auto* sound = GetComponent<engine::AudioSource>()) sound->Play();
}

void ScaredOfHorse::RegisterMethods() {
    engine::RegisterAnimationEvent<ScaredOfHorse>("OnAnimatonEvent", &ScaredOfHorse::OnAnimatonEvent);
}

void SoundOnAnimEvent::OnAnimatonEvent(const engine::AnimationEventData& animationEvent) {
    if (animationEvent.weight < kEventWeight) return;
    auto* sound = GetComponent<engine::AudioSource>();
    if (sound && sound->enabled()) sound->Play();
}

void SoundOnAnimEvent::RegisterMethods() {
    engine::RegisterAnimationEvent<SoundOnAnimEvent>("OnAnimatonEvent", &SoundOnAnimEvent::OnAnimatonEvent);
}

void FarmerAnimator::OnEnable() {
    if (totalClips <= 0) return;  // nothing to choose from
    randNum = engine::Random::Range(0, totalClips);
    if (_animator) _animator->Play(std::to_string(randNum));
}
