/*
 * Lights the tapped star and those below it, then decides by two thresholds whether to thank the
 * player and open the store. The thank-you sound halves the listener volume, and
 * volumeBeforeThanks_ remembers what to put back. hasOpened links the store visit to the focus
 * events: losing focus hides the dialogue and ends the sound, and regaining it schedules the
 * dialogue again.
 */
#include "game/services/RateUsHandler.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Selectable.h"
#include "game/services/StorePage.h"

namespace Tovrin::Advertisement {

void RateUsHandler::OnStart() {
    if (buttons.empty()) return;
    // Sized to match the buttons, so index i means the same star in both lists. A star without a
    // glow child keeps an empty reference, which is skipped later.
    rateusStarGlows.assign(buttons.size(), {});
    glowsBuilt_ = true;
    for (size_t i = 0; i < buttons.size(); ++i) {
        engine::ui::Button* star = buttons[i].get();
        if (!star) continue;
        const int index = static_cast<int>(i);
        listeners_.push_back({buttons[i], star->onClick.AddListener([this, index] { RateUsStarButton(index); })});
        engine::Transform* t = star->transform();
        if (values.glowChildIndex >= 0 && t->childCount() > values.glowChildIndex)
            rateusStarGlows[i] = t->GetChild(values.glowChildIndex)->gameObject();
        else
            engine::Log::Error("RateUsHandler: star " + std::to_string(i + 1) + " has no glow child at index " +
                               std::to_string(values.glowChildIndex));
    }
}

void RateUsHandler::RateUsStarButton(int index) {
    if (!glowsBuilt_) return;
    if (index < 0 || index >= static_cast<int>(rateusStarGlows.size())) {
        engine::Log::Error("RateUsHandler: there is no star " + std::to_string(index));
        return;
    }
    for (auto& glow : rateusStarGlows)
        if (glow) glow->SetActive(false);
    for (int i = index; i >= 0; --i)
        if (rateusStarGlows[static_cast<size_t>(i)]) rateusStarGlows[static_cast<size_t>(i)]->SetActive(true);

    // With the default thresholds 2 and 3, indices 0 and 1 stop here, index 2 stops at the next
    // check, and index 3 or higher goes on to the store.
    if (static_cast<float>(index) < values.atStarToShowThanksDialogueAndLink.x) return;
    DisableGameObectStateAfterDelay(rateusThanksObj.get(), values.thanksDialogeDisableDelay);
    if (static_cast<float>(index) < values.atStarToShowThanksDialogueAndLink.y) return;
    hasOpened = true;
    OpenURL();
}

void RateUsHandler::OpenURL() {
    OpenStorePage(link, "RateUsHandler");
}

void RateUsHandler::DisableGameObectStateAfterDelay(engine::SceneObject* go, float delay) {
    if (!go || go->activeSelf() || !thanksAudio) return;
    // The old sound must give the volume back before a new one reads it. Otherwise 1.0 would be
    // halved to 0.5, saved as the original and halved again to 0.25, and the game would end up at
    // 0.5.
    if (thanksSound_.IsRunning()) {
        StopRoutine(thanksSound_);
        RestoreListenerVolume();
    }
    thanksSound_ = StartRoutine(ThanksSound());
    go->SetActive(true);
    if (go->activeInHierarchy()) StartRoutine(DeactivateAfter(engine::Ref<engine::SceneObject>(go), delay));
}

engine::Routine RateUsHandler::ThanksSound() {
    volumeBeforeThanks_ = engine::AudioListener::volume();
    engine::AudioListener::SetVolume(*volumeBeforeThanks_ * 0.5f);
    if (thanksAudio) thanksAudio->Play();
    while (thanksAudio && thanksAudio->isPlaying()) co_await engine::NextFrame();
    RestoreListenerVolume();
}

engine::Routine RateUsHandler::DeactivateAfter(engine::Ref<engine::SceneObject> go, float delay) {
    co_await engine::Seconds(delay);
    if (go) go->SetActive(false);
}

void RateUsHandler::RestoreListenerVolume() {
    // An empty value means nothing is ducked. Clearing it after use makes repeated calls harmless,
    // so OnDisable followed by OnDestroy cannot overwrite a volume set in between.
    if (!volumeBeforeThanks_) return;
    engine::AudioListener::SetVolume(*volumeBeforeThanks_);
    volumeBeforeThanks_.reset();
}

void RateUsHandler::OnApplicationFocus(bool hasFocus) {
    if (!hasOpened) return;
    if (!hasFocus) {
        if (rateusThanksObj) rateusThanksObj->SetActive(false);
        if (thanksAudio) thanksAudio->Stop();
        // The sound is gone, so is the reason to keep the game ducked.
        StopRoutine(thanksSound_);
        RestoreListenerVolume();
        return;
    }
    Invoke([this] { DisableGameObectStateAfterDelay(rateusThanksObj.get(), values.thanksDialogeDisableDelay); },
           values.afterFocusDelay);
    // One store visit gives one return of the dialogue; later focus changes are ignored until the
    // store is opened again.
    hasOpened = false;
}

// Leaving the menu mid-sound must never leave the whole game at half volume.
void RateUsHandler::OnDisable() {
    RestoreListenerVolume();
}

void RateUsHandler::OnDestroy() {
    RestoreListenerVolume();
    for (Listener& l : listeners_)
        if (l.button) l.button->onClick.RemoveListener(l.token);
    listeners_.clear();
}

}  // namespace Tovrin::Advertisement
