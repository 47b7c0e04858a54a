/*
 * Runs the opening and closing of the menu, mode and level panels and of the fading settings
 * panel. Opening a sliding panel resets its SlideChoreography, puts the buttons at their recorded
 * homes, adds the slides and plays the set; the last completion turns menu input on. Closing turns
 * input off, counts the slides, rewinds them from the last added to the first, and on the last
 * rewind hands over to the next panel. PanelFader reaches a similar handover by changing alpha.
 */
#include "engine/core/Engine.h"
#include "engine/device/Screen.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/UiTweens.h"
#include "game/menu/LevelUI.h"
#include "game/menu/MenuInput.h"
#include "game/menu/MenuUI.h"
#include "game/menu/ModeUI.h"
#include "game/menu/PanelFader.h"
#include "game/services/AdsWrapper.h"

using Tovrin::Advertisement::AdsWrapper;

using engine::Ref;
using engine::SceneObject;
using engine::Vector2;
using engine::tween::Ease;
using engine::tween::Tween;

// ---- SlideChoreography ----

void SlideChoreography::Reset() {
    // Slides are killed before the lists are cleared, since one still running would go on moving
    // its button during the next opening.
    for (auto& t : tweeners) t.Kill();
    for (auto& t : reverseStack) t.Kill();
    tweeners.clear();
    reverseStack.clear();
    activeForwardTweens = 0;
    activeReverseTweens = 0;
}

// Counts slides as they start and uncounts them as they finish. A slide must therefore not start
// after the earlier ones have ended, or onAllForward runs too early: with slides of 0.5 s, the
// panels' delays of at most 0.4 s keep the count above zero until the last one ends at 0.9 s.
void SlideChoreography::Add(Tween slide, std::function<void()> onAllForward) {
    slide.OnStart([this] { ++activeForwardTweens; });
    slide.OnComplete([this, onAllForward] { CheckForward(onAllForward); });
    tweeners.push_back(slide);
    // The same slide goes into both lists: tweeners is for playing forward, reverseStack gives the
    // slides back last in, first out.
    reverseStack.push_back(slide);
}

void SlideChoreography::CheckForward(const std::function<void()>& onAllForward) {
    --activeForwardTweens;
    if (activeForwardTweens > 0) return;
    if (onAllForward) onAllForward();
}

void SlideChoreography::PlayForward() {
    activeReverseTweens = 0;
    for (auto& t : tweeners) t.Restart();
}

bool SlideChoreography::PopBackwards(std::function<void()> onRewound) {
    if (reverseStack.empty()) return false;
    Tween t = reverseStack.back();
    reverseStack.pop_back();
    t.OnRewind(std::move(onRewound));
    t.PlayBackwards();
    return true;
}

engine::Routine SlideChoreography::PlayAllBackwards(std::function<void()> onRewound) {
    // With no slide there is no rewind to call back, so the closing is reported here at once.
    if (reverseStack.empty()) {
        onRewound();
        co_return;
    }
    // One slide leaves every 0.1 s without waiting for the previous one to finish: eight slides
    // leave at 0.0, 0.1 and so on up to 0.7 s.
    while (PopBackwards(onRewound)) {
        auto step = engine::Seconds(0.1f);
        co_await step;
    }
}

// Hides the own panel before showing the next, so the two do not overlap. The emptied lists leave
// nothing to rewind until the panel is opened again.
void SlideChoreography::HandOver(SceneObject* own, SceneObject* next) {
    if (own) own->SetActive(false);
    if (next) next->SetActive(true);
    tweeners.clear();
    reverseStack.clear();
}

namespace {
Tween AnchoredSlide(engine::ui::RectTransform* element, Vector2 offset, float delay) {
    // The current position becomes the end point and the offset is subtracted for the start: with
    // home x at 100, an offset of 300 slides from -200 to 100, and one of -300 from 400 to 100.
    const Vector2 home = element->anchoredPosition();
    Tween t = engine::tween::DoAnchorPos(element, home, 0.5f);
    // Auto-kill is off because closing plays this same tween backwards after it has completed.
    t.From(home - offset).SetDelay(delay).SetEase(Ease::OutBack).SetUpdate(true).SetAutoKill(false);
    t.Pause();
    return t;
}
float ScreenW() {
    return static_cast<float>(engine::Screen::width());
}
float ScreenH() {
    return static_cast<float>(engine::Screen::height());
}
}  // namespace

// ---- MenuUI ----

void MenuUI::OnCreate() {
    // Homes are recorded here, before OpenMenu's slides move anything; a missing button records
    // zero and is skipped later.
    auto home = [](const Ref<engine::ui::RectTransform>& r) { return r ? r->anchoredPosition() : Vector2{}; };
    privacyBtnStart = home(privacyBtn);
    rateusBtnStart = home(rateusBtn);
    gamesBtnStart = home(gamesBtn);
    settingBtnStart = home(settingBtn);
    rewardBtnStart = home(rewardBtn);
    adBtnStart = home(adBtn);
    playBtnStart = home(playBtn);
    shopBtnStart = home(shopBtn);
}

void MenuUI::OnEnable() {
    OpenMenu();
}
// May follow the opening from OnEnable. OpenMenu resets first, so a second run replaces the
// earlier slides instead of adding to them.
void MenuUI::OnStart() {
    OpenMenu();
}

void MenuUI::OpenMenu() {
    if (menu) menu->SetActive(true);
    if (fillImage) {
        engine::tween::KillTweensOf(fillImage.get());
        fillImage->SetFillAmount(0);
        engine::tween::DoFillAmount(fillImage.get(), 1, 1.0f).SetEase(Ease::OutBack).SetUpdate(true);
    }
    // The order is reset, homes, then AddTween: a live slide could move a button again after it
    // was put back, and AnchoredSlide would take that place as its home.
    slides.Reset();
    ResetButtonPositions();
    const float w = ScreenW(), h = ScreenH();
    // Positive x offsets come in from the left, negative ones from the right: on a screen 1000
    // wide the first four buttons start 300 left of home and the next two 300 right. The last two
    // start 0.3 of the height below home.
    AddTween(privacyBtn.get(), {0.3f * w, 0}, 0);
    AddTween(rateusBtn.get(), {0.3f * w, 0}, 0.1f);
    AddTween(gamesBtn.get(), {0.3f * w, 0}, 0.2f);
    AddTween(settingBtn.get(), {0.3f * w, 0}, 0.3f);
    AddTween(rewardBtn.get(), {-0.3f * w, 0}, 0.1f);
    AddTween(adBtn.get(), {-0.3f * w, 0}, 0.2f);
    AddTween(playBtn.get(), {0, 0.3f * h}, 0.4f);
    AddTween(shopBtn.get(), {0, 0.3f * h}, 0.4f);
    PlayTweens();
}

void MenuUI::ResetButtonPositions() {
    auto put = [](const Ref<engine::ui::RectTransform>& r, Vector2 p) {
        if (r) r->SetAnchoredPosition(p);
    };
    put(privacyBtn, privacyBtnStart);
    put(rateusBtn, rateusBtnStart);
    put(gamesBtn, gamesBtnStart);
    put(settingBtn, settingBtnStart);
    put(rewardBtn, rewardBtnStart);
    put(adBtn, adBtnStart);
    put(playBtn, playBtnStart);
    put(shopBtn, shopBtnStart);
}

void MenuUI::AddTween(engine::ui::RectTransform* element, Vector2 offset, float delay) {
    if (!element) return;
    slides.Add(AnchoredSlide(element, offset, delay), [this] { CheckIfAllForwardTweensComplete(); });
}

void MenuUI::PlayTweens() {
    slides.PlayForward();
}

void MenuUI::CheckIfAllForwardTweensComplete() {
    OnAllTweensComplete.Invoke();
    MenuInput::Set(true);
}

void MenuUI::CloseMenu(SceneObject* panelToActivate) {
    MenuInput::PlayButtonSound();
    MenuInput::Set(false);
    // Counted before the first slide is popped, because the stack shrinks with each one.
    slides.activeReverseTweens = static_cast<int>(slides.reverseStack.size());
    StartRoutine(PlayTweensInReverse(panelToActivate));
}

engine::Routine MenuUI::PlayTweensInReverse(Ref<SceneObject> panelToActivate) {
    slides.activeReverseTweens = static_cast<int>(slides.reverseStack.size());
    if (fillImage) engine::tween::DoFillAmount(fillImage.get(), 0, 1.0f).SetEase(Ease::OutBack);
    auto rewind = slides.PlayAllBackwards([this, panelToActivate] { CheckIfAllReverseTweensComplete(panelToActivate); });
    co_await rewind;
}

// Called once per rewound slide; LastReverseDone lets only the last one through to the handover.
void MenuUI::CheckIfAllReverseTweensComplete(Ref<SceneObject> panelToActivate) {
    if (!slides.LastReverseDone()) return;
    slides.HandOver(menu.get(), panelToActivate.get());
    OnAllReverseTweensComplete.Invoke();
    // Comes after the handover, so the search for a component that restores input sees the panel
    // already shown.
    MenuInput::AfterPanelShown(panelToActivate.get());
}

// ---- ModeUI ----

void ModeUI::OnCreate() {
    auto home = [](const Ref<engine::ui::RectTransform>& r) { return r ? r->anchoredPosition() : Vector2{}; };
    openWorldModeStart = home(openWorldMode);
    drivingChallengeStart = home(drivingChallenge);
    gangsterChallengeStart = home(gangsterChallenge);
}

void ModeUI::OnEnable() {
    OpenMode();
}
void ModeUI::OnStart() {
    OpenMode();
}

void ModeUI::OpenMode() {
    if (mode) mode->SetActive(true);
    slides.Reset();
    ResetButtonPositions();
    const float w = ScreenW(), h = ScreenH();
    AddTween(openWorldMode.get(), {0.3f * w, 0}, 0);
    // These two travel a full screen height: at 1080 high, both start 1080 below their homes.
    AddTween(drivingChallenge.get(), {0, h}, 0.3f);
    AddTween(gangsterChallenge.get(), {0, h}, 0.4f);
    PlayTweens();
}

void ModeUI::ResetButtonPositions() {
    if (openWorldMode) openWorldMode->SetAnchoredPosition(openWorldModeStart);
    if (drivingChallenge) drivingChallenge->SetAnchoredPosition(drivingChallengeStart);
    if (gangsterChallenge) gangsterChallenge->SetAnchoredPosition(gangsterChallengeStart);
}

void ModeUI::AddTween(engine::ui::RectTransform* element, Vector2 offset, float delay) {
    if (!element) return;
    slides.Add(AnchoredSlide(element, offset, delay), [this] { CheckIfAllForwardTweensComplete(); });
}

void ModeUI::PlayTweens() {
    slides.PlayForward();
}

void ModeUI::CheckIfAllForwardTweensComplete() {
    OnAllTweensComplete.Invoke();
    MenuInput::Set(true);
}

void ModeUI::CloseMode(SceneObject* panelToActivate) {
    MenuInput::PlayButtonSound();
    MenuInput::Set(false);
    slides.activeReverseTweens = static_cast<int>(slides.reverseStack.size());
    StartRoutine(PlayTweensInReverse(panelToActivate));
}

engine::Routine ModeUI::PlayTweensInReverse(Ref<SceneObject> panelToActivate) {
    slides.activeReverseTweens = static_cast<int>(slides.reverseStack.size());
    auto rewind = slides.PlayAllBackwards([this, panelToActivate] { CheckIfAllReverseTweensComplete(panelToActivate); });
    co_await rewind;
}

void ModeUI::CheckIfAllReverseTweensComplete(Ref<SceneObject> panelToActivate) {
    if (!slides.LastReverseDone()) return;
    slides.HandOver(mode.get(), panelToActivate.get());
    OnAllReverseTweensComplete.Invoke();
    MenuInput::AfterPanelShown(panelToActivate.get());
}

// ---- LevelUI ----

namespace {
// UI buttons keep their layout in a RectTransform; bring the transform in line before reading it.
engine::Transform* Synced(const Ref<engine::Transform>& t) {
    if (!t) return nullptr;
    if (auto* r = t->gameObject()->GetComponent<engine::ui::RectTransform>()) r->SyncWithAncestors();
    return t.get();
}
}  // namespace

void LevelUI::OnCreate() {
    // The layout has to reach the transforms first, or the homes recorded below could be out of
    // date.
    for (auto* t : {&level1, &level2, &level3, &level4, &level5}) Synced(*t);
    auto local = [](const Ref<engine::Transform>& t) { return t ? t->localPosition() : engine::Vector3{}; };
    level1Start = local(level1);
    level2Start = local(level2);
    level3Start = local(level3);
    level4Start = local(level4);
    level5Start = local(level5);
}

void LevelUI::OnEnable() {
    OpenPanel();
}
void LevelUI::OnStart() {
    OpenPanel();
}

void LevelUI::OpenPanel() {
    if (level) level->SetActive(true);
    if (horizontalLayout) horizontalLayout->SetEnabled(false);
    if (fillImage) {
        engine::tween::KillTweensOf(fillImage.get());
        fillImage->SetFillAmount(0);
        engine::tween::DoFillAmount(fillImage.get(), 1, 0.5f).SetEase(Ease::OutBack);
    }
    slides.Reset();
    ResetButtonPositions();
    // Synced again after the reset, since AddTween reads world positions.
    engine::Transform* buttons[] = {Synced(level1), Synced(level2), Synced(level3), Synced(level4), Synced(level5)};
    // Each button gets two slides, one per axis, which run together. An offset of -320 starts x
    // 320 to the right, so a button at 500 slides in from 820; an offset of 1000 starts y 1000
    // lower. The vertical slides are added last, so closing rewinds them first, beginning with
    // level5.
    for (int i = 0; i < 5; ++i) AddTween(buttons[i], -320, 0.1f * i, false);
    for (int i = 0; i < 5; ++i) AddTween(buttons[i], 1000, 0.1f * i, true);
    PlayTweens();
}

void LevelUI::ResetButtonPositions() {
    if (level1) level1->SetLocalPosition(level1Start);
    if (level2) level2->SetLocalPosition(level2Start);
    if (level3) level3->SetLocalPosition(level3Start);
    if (level4) level4->SetLocalPosition(level4Start);
    if (level5) level5->SetLocalPosition(level5Start);
}

void LevelUI::AddTween(engine::Transform* element, float offset, float delay, bool isVertical) {
    if (!element) return;
    // Only the chosen axis is used, so a button's vertical slide does not depend on where its
    // horizontal one has put it.
    const engine::Vector3 p = element->position();
    Tween t = isVertical ? engine::tween::MoveY(element, p.y, 0.5f).From(p.y - offset)
                         : engine::tween::MoveX(element, p.x, 0.5f).From(p.x - offset);
    t.SetDelay(delay).SetEase(Ease::OutBack).SetUpdate(true).SetAutoKill(false);
    t.Pause();
    slides.Add(t, [this] { CheckIfAllForwardTweensComplete(); });
}

void LevelUI::PlayTweens() {
    slides.PlayForward();
}

void LevelUI::CheckIfAllForwardTweensComplete() {
    OnAllTweensComplete.Invoke();
    // Left off: switching the layout back on would snap the buttons out of their slid places.
    if (horizontalLayout) horizontalLayout->SetEnabled(false);
    MenuInput::Set(true);
}

void LevelUI::ClosePanel(SceneObject* panelToActivate) {
    MenuInput::PlayButtonSound();
    MenuInput::Set(false);
    slides.activeReverseTweens = static_cast<int>(slides.reverseStack.size());
    StartRoutine(PlayTweensInReverse(panelToActivate));
}

engine::Routine LevelUI::PlayTweensInReverse(Ref<SceneObject> panelToActivate) {
    if (horizontalLayout) horizontalLayout->SetEnabled(false);
    if (fillImage) engine::tween::DoFillAmount(fillImage.get(), 0, 0.5f).SetEase(Ease::OutBack);
    auto rewind = slides.PlayAllBackwards([this, panelToActivate] { CheckIfAllReverseTweensComplete(panelToActivate); });
    co_await rewind;
}

void LevelUI::CheckIfAllReverseTweensComplete(Ref<SceneObject> panelToActivate) {
    if (!slides.LastReverseDone()) return;
    slides.HandOver(level.get(), panelToActivate.get());
    OnAllReverseTweensComplete.Invoke();
    MenuInput::AfterPanelShown(panelToActivate.get());
}

// ---- PanelFader ----

void PanelFader::OnEnable() {
    FadeIN();
}

// Input stays off from here until the fade completes. Without a canvas group nothing is touched,
// input included.
void PanelFader::FadeIN() {
    if (!_canvasGroup) return;
    if (settingsPanel) settingsPanel->SetActive(true);
    MenuInput::Set(false);
    OnFadedInEvent.Invoke();
    engine::tween::KillTweensOf(_canvasGroup.get());
    _canvasGroup->alpha = 0;
    engine::tween::DoFade(_canvasGroup.get(), 1, _duration).SetEase(Ease::OutBack).OnComplete([] {
        MenuInput::Set(true);
    });
}

void PanelFader::FadeOut(SceneObject* panelToActivate) {
    MenuInput::PlayButtonSound();
    OnFadedOutEvent.Invoke();
    AdsWrapper* ads = AdsWrapper::ExistingInstance();
    if (!ads) return;
    // The ad can outlast this panel, so the fade callbacks hold Refs and check them again when
    // they run.
    Ref<PanelFader> self(this);
    Ref<SceneObject> target(panelToActivate);
    // The first callback carries the fade-out, the second turns input off; the ads wrapper decides
    // when they run.
    ads->ShowInterstitialWithLoadingPanel(
        [self, target] {
            if (!self || !self->_canvasGroup) return;
            engine::tween::KillTweensOf(self->_canvasGroup.get());
            self->_canvasGroup->alpha = 1;
            engine::tween::DoFade(self->_canvasGroup.get(), 0, self->_duration)
                .SetEase(Ease::OutBack)
                .SetUpdate(true)
                .OnComplete([self, target] {
                    // The own panel goes off, the target comes on, and only then is input decided,
                    // because that step looks at the shown target. A null target turns input on
                    // directly.
                    if (self && self->settingsPanel) self->settingsPanel->SetActive(false);
                    if (target) target->SetActive(true);
                    MenuInput::AfterPanelShown(target.get());
                });
        },
        [] { MenuInput::Set(false); });
}
