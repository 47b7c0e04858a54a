#include "game/vehicles/DriveableCore.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Driveable::Core {

void DoorOpenCloseSounds::PlayAudioClip(const std::shared_ptr<engine::AudioClip>& audioClip) const {
    if (audioSource && audioClip) audioSource->PlayOneShot(audioClip);
}

std::shared_ptr<engine::AudioClip> OneShotAudio::PickAndDetune() const {
    if (!audioSource || audioClips.empty()) return nullptr;
    auto clip = audioClips[engine::Random::Range(0, static_cast<int>(audioClips.size()))];
    // The drift accumulates, so a run of footsteps never sounds like one sample looped.
    audioSource->SetPitch(audioSource->pitch() + engine::Random::Range(-0.05f, 0.05f));
    return clip;
}

void OneShotAudio::PlayAudioClip() const {
    if (auto clip = PickAndDetune()) audioSource->PlayOneShot(clip);
}

void OneShotAudio::PlayNormalAudioClip() const {
    if (auto clip = PickAndDetune()) {
        audioSource->clip = clip;
        audioSource->Play();
    }
}

void ToggleButton::Toggle(const std::function<void()>& onToggle, const std::function<void()>& offToggle) {
    toggled = !toggled;
    if (toggled) {
        if (onToggle) onToggle();
    } else if (offToggle) {
        offToggle();
    }
    if (!button) return;
    auto* image = button->GetComponent<engine::ui::Image>();
    if (!image) return;
    const std::string& sprite = toggled ? offSprite : onSprite;
    if (!sprite.empty())
        image->SetSprite(sprite);
    else
        image->color = toggled ? engine::Color(1, 1, 1, 1) : engine::Color(0, 1, 0, 1);
}

void GetToDriveable::SetActiveDriveable(engine::Animator* animator) const {
    if (animator) animator->SetAvatar(avatar);
    if (model) model->SetActive(true);
}

}  // namespace Driveable::Core
