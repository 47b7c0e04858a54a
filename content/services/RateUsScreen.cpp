/*
 * Builds two alternative five-star rating screens and a small haptics object. Both screens share
 * the card layout, the thank-you dialogue, the chime and the store page address, but they light a
 * star differently: the first has a hidden glow child on each star, the second gets the names of a
 * plain and a glowing sprite. Each screen puts its handler component on the canvas root and gives
 * it the star buttons from left to right.
 */
#include "content/services/ServicesScreens.h"
#include "content/ui/UiBuilder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "game/services/HapticEffectSource.h"
#include "game/services/RateUs.h"
#include "game/services/RateUsHandler.h"

namespace content {

using engine::Color;
using engine::SceneObject;

namespace {
constexpr int kStars = 5;
const Color kCard{0.1f, 0.12f, 0.16f, 0.97f};
const Color kStarPlain{0.45f, 0.45f, 0.5f, 1};
const Color kStarGlow{1.0f, 0.82f, 0.2f, 1};

// A short rising chime for the thank-you dialogue.
std::shared_ptr<engine::AudioClip> ThanksChime() {
    // The static local is synthesised on the first call only; later calls return the same clip, so
    // both screens share it.
    static std::shared_ptr<engine::AudioClip> clip = [] {
        engine::synth::Tone tone;
        tone.wave = engine::synth::Wave::Triangle;
        tone.volume = 0.5f;
        tone.envelope.release = 0.08f;
        const int notes[] = {72, 76, 79, 84};
        return engine::synth::Synth().Melody(notes, 0.14f, tone).Normalize(0.8f).Build("RateUs_Thanks");
    }();
    return clip;
}

engine::AudioSource* ThanksSource(SceneObject* owner) {
    auto* source = owner->AddComponent<engine::AudioSource>();
    source->clip = ThanksChime();
    // Without this the chime would sound as soon as the screen wakes, before anyone has rated.
    source->playOnAwake = false;
    return source;
}

SceneObject* ThanksDialogue(engine::Transform* parent) {
    // Sits just under the card: the card spans -90 to 210 vertically and this spans -300 to -100,
    // which leaves a gap of 10.
    SceneObject* dialogue =
        ui::Panel("ThanksDialogue", parent, ui::Place::Center({0, -200}, {520, 200}), Color{0.15f, 0.5f, 0.25f, 1});
    ui::Label("Message", dialogue->transform(), ui::Place::Center({0, 0}, {500, 80}),
              "Thank you for rating City Drive!", 28);
    dialogue->SetActive(false);
    return dialogue;
}
}  // namespace

SceneObject* BuildRateUsScreen(engine::Transform* parent) {
    // The handler is added before its stars, dialogue and sound exist, so waking has to wait until
    // the scope ends at the return.
    engine::BuildScope scope;
    SceneObject* root = ui::Canvas("RateUs", 400, parent);
    SceneObject* card = ui::Panel("Card", root->transform(), ui::Place::Center({0, 60}, {760, 300}), kCard);
    ui::Label("Title", card->transform(), ui::Place::Center({0, 100}, {700, 60}), "Enjoying City Drive? Rate us!", 32);

    auto* handler = root->AddComponent<Tovrin::Advertisement::RateUsHandler>();
    for (int i = 0; i < kStars; ++i) {
        // Stars stand 120 apart around the centre: i = 0 at -240, i = 2 at 0, i = 4 at 240.
        SceneObject* star = ui::Panel("Star" + std::to_string(i + 1), card->transform(),
                                      ui::Place::Center({-240.0f + 120.0f * i, -10}, {100, 100}), kStarPlain);
        // The glow is child 0 (the handler's glowChildIndex).
        SceneObject* glow = ui::Panel("Glow", star->transform(), ui::Place::Center({0, 0}, {112, 112}), kStarGlow);
        // The glow is larger than the star and lies over it, so it must not catch the pointer;
        // clicks would otherwise land on it instead of the star's button.
        glow->GetComponent<engine::ui::Image>()->raycastTarget = false;
        glow->SetActive(false);
        // Order matters: index 0 is the leftmost star, "Star1", and index 4 is "Star5".
        handler->buttons.push_back(star->AddComponent<engine::ui::Button>());
    }
    handler->rateusThanksObj = ThanksDialogue(root->transform());
    handler->thanksAudio = ThanksSource(root);
    handler->link = kStorePageAddress;
    return root;
}

SceneObject* BuildSimpleRateUsPanel(engine::Transform* parent) {
    // Registered before any star asks for them by name; the component below gets the same two
    // names.
    engine::ui::Sprites::Register("RateUs_StarPlain", {100, 100}, kStarPlain);
    engine::ui::Sprites::Register("RateUs_StarGlow", {100, 100}, kStarGlow);
    engine::BuildScope scope;
    SceneObject* root = ui::Canvas("RateUsSimple", 400, parent);
    SceneObject* card = ui::Panel("Card", root->transform(), ui::Place::Center({0, 60}, {760, 300}), kCard);
    ui::Label("Title", card->transform(), ui::Place::Center({0, 100}, {700, 60}), "Rate City Drive", 32);

    auto* rate = root->AddComponent<Tovrin::Advertisement::RateUs>();
    for (int i = 0; i < kStars; ++i) {
        // White leaves the sprite's own colour untinted. A coloured panel, as in the other screen,
        // would tint both the plain and the glowing picture.
        SceneObject* star = ui::Panel("Star" + std::to_string(i + 1), card->transform(),
                                      ui::Place::Center({-240.0f + 120.0f * i, -10}, {100, 100}), Color::white);
        star->GetComponent<engine::ui::Image>()->SetSprite("RateUs_StarPlain");
        rate->rateUsButtons.push_back(star->AddComponent<engine::ui::Button>());
    }
    rate->simpleStar = "RateUs_StarPlain";
    rate->glowStar = "RateUs_StarGlow";
    rate->rateusThanksObj = ThanksDialogue(root->transform());
    rate->thanksAudio = ThanksSource(root);
    rate->url = kStorePageAddress;
    return root;
}

// Has no visuals and needs no canvas: one object carrying the effect source, set to the built-in
// effect.
SceneObject* BuildHaptics(engine::Transform* parent) {
    SceneObject* root = SceneObject::Create("Haptics", parent);
    root->AddComponent<HapticEffectSource>()->isBuiltInEffect = true;
    return root;
}

}  // namespace content
