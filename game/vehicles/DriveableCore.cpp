/*
 * Shared helpers for vehicles: one-shot sounds, a two-state button, a character look and the
 * seating of an NPC. The sound methods funnel through one picker that returns null when nothing
 * can be played. SeatNpc goes from driver record to template to instantiated model, then puts
 * hands and feet on the vehicle's targets. Missing data ends a helper early instead of failing, so
 * a vehicle can leave optional fields empty.
 */
#include "game/vehicles/DriveableCore.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriverSO.h"

namespace Driveable::Core {

void DoorOpenCloseSounds::PlayAudioClip(const std::shared_ptr<engine::AudioClip>& audioClip) const {
    if (audioSource && audioClip) audioSource->PlayOneShot(audioClip);
}

std::shared_ptr<engine::AudioClip> OneShotAudio::PickAndDetune() const {
    // Null stands for both a missing source and an empty clip list, so the callers need no check
    // of their own before using audioSource.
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
    // The callbacks have already run here, so a toggle without a button or image still changes
    // state and only skips the repaint.
    if (!button) return;
    auto* image = button->GetComponent<engine::ui::Image>();
    if (!image) return;
    // The picture is swapped against the state: the first Toggle makes toggled true, runs onToggle
    // and shows offSprite. With no sprite name the image is tinted instead, white while toggled
    // and green otherwise.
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

namespace Driveable::Core {

SeatedNpc SeatNpc(const Driver& driver, int driverIndex, const DriverIK& ik, const std::string& who, const char* role,
                  const char* vehicle) {
    // No driver data or no seat is a normal empty vehicle, so this returns without the warning
    // that a bad index gets.
    if (!driver.driverSO || !driver.driverTransform) return {};
    const auto& drivers = driver.driverSO->drivers;
    // With 3 drivers the valid indices are 0 to 2; 3 or -1 warns and seats nobody.
    if (driverIndex < 0 || driverIndex >= static_cast<int>(drivers.size())) {
        engine::Log::Warning(who + ": no NPC " + role + " " + std::to_string(driverIndex) + " among " +
                             std::to_string(drivers.size()) + ", the " + vehicle + " stays empty");
        return {};
    }
    const auto& record = drivers[static_cast<size_t>(driverIndex)];
    engine::Template model = record.Template();
    if (!model) {
        engine::Log::Warning(who + ": NPC " + role + " template " + record.driverTemplate + " is not registered");
        return {};
    }
    engine::Transform* seat = driver.driverTransform.get();
    SeatedNpc npc;
    npc.model = engine::Instantiate(model, seat->position(), seat->rotation(), seat);
    npc.animator = npc.model->GetComponentInChildren<engine::Animator>();
    if (npc.animator && !driver.seatedState.empty()) npc.animator->Play(driver.seatedState);
    npc.events = npc.model->GetComponentInChildren<AnimationEvents>();
    if (npc.events) {
        npc.events->drivingIK = ik;
        // Clips already set on the model win; the record only fills an empty list.
        if (npc.events->profanityAudioClips.empty()) npc.events->profanityAudioClips = record.Clips();
    }
    // The id of the model's root transform addresses the grip in both calls below, so they must
    // use the same one.
    const int npcId = npc.model->transform()->GetInstanceID();
    // A model seated while the scene is still being built has no subscribed rig yet: give it the
    // grip directly as well, so it holds the controls from its first frame.
    if (auto* rig = npc.model->GetComponentInChildren<AnimatorIK>(true))
        rig->ProvideIK(npcId, nullptr, ik.leftHandIK.get(), ik.rightHandIK.get(), ik.leftFootIK.get(),
                       ik.rightFootIK.get());
    SendIK(npcId, nullptr, ik.leftHandIK.get(), ik.rightHandIK.get(), ik.leftFootIK.get(), ik.rightFootIK.get());
    return npc;
}

}  // namespace Driveable::Core
