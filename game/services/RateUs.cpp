/*
 * Swaps star sprites to show a rating and opens the store page for a high one. OnStart gives each
 * existing button a listener carrying its own index, and RateUsStarButton does the rest. A
 * separate routine plays a thank-you sound and then shows an object for a while.
 */
#include "game/services/RateUs.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/services/StorePage.h"

namespace Tovrin::Advertisement {
namespace {
constexpr int kLowestStarThatOpensTheStore = 3;  // four stars (index 3) and five
}

void RateUs::OnStart() {
    for (size_t i = 0; i < rateUsButtons.size(); ++i) {
        engine::ui::Button* star = rateUsButtons[i].get();
        if (!star) continue;
        const int index = static_cast<int>(i);
        // The token is kept with its button because OnDestroy needs both to detach the lambda,
        // which holds a raw this.
        listeners_.push_back({rateUsButtons[i], star->onClick.AddListener([this, index] { RateUsStarButton(index); })});
    }
}

void RateUs::RateUsStarButton(int index) {
    // Without both sprite names the tap does nothing at all, so the store stays closed too.
    if (simpleStar.empty() || glowStar.empty()) return;
    if (index < 0 || index >= static_cast<int>(rateUsButtons.size())) {
        engine::Log::Error("RateUs: there is no star " + std::to_string(index));
        return;
    }
    for (size_t i = 0; i < rateUsButtons.size(); ++i) {
        if (!rateUsButtons[i]) continue;
        if (auto* image = rateUsButtons[i]->gameObject()->GetComponent<engine::ui::Image>())
            image->SetSprite(static_cast<int>(i) <= index ? glowStar : simpleStar);
    }
    if (index >= kLowestStarThatOpensTheStore) {
        hasOpened = true;
        OpenStorePage(url, "RateUs");
    }
}

void RateUs::OnApplicationFocus(bool hasFocus) {
    if (hasFocus && hasOpened) hasOpened = false;
}

void RateUs::DisableGameObectStateAfterDelay(engine::SceneObject* go, float delay) {
    if (!go || go->activeInHierarchy()) return;
    StartRoutine(ThanksThenHide(engine::Ref<engine::SceneObject>(go), delay));
}

// The sound finishes first: with a two second sound and a delay of 5, the object shows from about
// second 2 to second 7. References are tested again after each wait, since their objects may be
// gone by then.
engine::Routine RateUs::ThanksThenHide(engine::Ref<engine::SceneObject> go, float delay) {
    if (thanksAudio) {
        thanksAudio->Play();
        while (thanksAudio && thanksAudio->isPlaying()) co_await engine::NextFrame();
    }
    if (!go) co_return;
    go->SetActive(true);
    co_await engine::Seconds(delay);
    if (go) go->SetActive(false);
}

void RateUs::OnDestroy() {
    for (Listener& l : listeners_)
        if (l.button) l.button->onClick.RemoveListener(l.token);
    listeners_.clear();
}

}  // namespace Tovrin::Advertisement
