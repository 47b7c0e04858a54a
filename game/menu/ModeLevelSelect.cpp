/*
 * Carries the player's choice from the mode buttons to the loading screen through the indices in
 * one setup asset. ModeSelect stores the mode there before it raises its event, so a listener
 * already reads the new one. LevelSelect builds that mode's buttons from its data asset and the
 * stored progress, and corrects a level index that is out of reach. SelectionSummary reads the
 * same indices on every update, and PlaySelectionCheck asks for a final correction when it is
 * enabled.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"
#include "game/flow/SoundManager.h"
#include "game/menu/AttentionPulse.h"
#include "game/menu/LevelSelect.h"
#include "game/menu/MenuManager.h"
#include "game/menu/ModeSelect.h"
#include "game/menu/PlaySelectionCheck.h"
#include "game/menu/SelectionSummary.h"
#include "game/services/AdsWrapper.h"

using Tovrin::Advertisement::AdsWrapper;

namespace {
// Prefers the asset the running MenuManager holds and loads it by path when there is no manager or
// its reference is empty. Callers test the result for null.
SetupSO* MenuSetup() {
    if (MenuManager* m = MenuManager::ExistingInstance())
        if (m->setupScriptable) return m->setupScriptable;
    return engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
}
// The child number comes from the level data asset; one that the button does not have, such as -1,
// is ignored.
void SetChildActive(engine::ui::Button* button, int child, bool on) {
    engine::Transform* t = button->transform();
    if (child >= 0 && child < t->childCount()) t->GetChild(child)->gameObject()->SetActive(on);
}
}  // namespace

// ---- ModeSelect ----

void ModeSelect::OnStart() {
    // The listener copies i, so each button keeps its own number. An empty slot is skipped but
    // still counts: the third entry stays mode 2 even if the second is empty.
    for (size_t i = 0; i < modeButtons.size(); ++i)
        if (modeButtons[i]) modeButtons[i]->onClick.AddListener([this, i] { OnModeSelect(static_cast<int>(i)); });
    for (size_t i = 0; i < skipLevelSelectionButtons.size(); ++i)
        if (skipLevelSelectionButtons[i])
            skipLevelSelectionButtons[i]->onClick.AddListener([this, i] { OnModeSkipLevel(static_cast<int>(i)); });
}

void ModeSelect::OnModeSelect(int _index) {
    if (SetupSO* setup = MenuSetup()) setup->sModeIndex = _index;
    Tovrin::Events::EventBus<OnModeSelected>::Raise({});
    if (auto* ads = AdsWrapper::ExistingInstance()) ads->AnalyticsLog("Mode_" + std::to_string(_index));
}

// Stores the mode just as OnModeSelect does but raises a different event, so listeners can tell
// the two routes apart.
void ModeSelect::OnModeSkipLevel(int _index) {
    if (SetupSO* setup = MenuSetup()) setup->sModeIndex = _index;
    Tovrin::Events::EventBus<OnModeSkipLevelSelected>::Raise({});
}

// ---- AttentionPulse ----

void AttentionPulse::OnUpdate() {
    // Unscaled time keeps the pulse moving while the game's time scale is 0.
    t_ += engine::Time::unscaledDeltaTime();
    // The bracket runs from 0 to 2, so the scale swings between 1 and 1 + amplitude: an amplitude
    // of 0.1 gives 1 at the start and 1.1 after half a period. The period must not be 0.
    const float s = 1 + amplitude * 0.5f * (1 - std::cos(6.2831853f * t_ / period));
    transform()->SetLocalScale({s, s, 1});
}

// Resets phase and size together, so the button is not left enlarged and the next pulse begins at
// its normal size.
void AttentionPulse::OnDisable() {
    t_ = 0;
    transform()->SetLocalScale({1, 1, 1});
}

// ---- LevelSelect ----

void LevelSelect::OnEnable() {
    // The bus receives the addresses of members, so OnDisable has to take both bindings off before
    // this component goes away.
    Tovrin::Events::EventBus<OnModeSelected>::Register(&modeSelectedEventBinding);
    Tovrin::Events::EventBus<OnModeSkipLevelSelected>::Register(&modeSkipLevelSelectedEventBinding);
}

void LevelSelect::OnDisable() {
    Tovrin::Events::EventBus<OnModeSelected>::Deregister(&modeSelectedEventBinding);
    Tovrin::Events::EventBus<OnModeSkipLevelSelected>::Deregister(&modeSkipLevelSelectedEventBinding);
}

void LevelSelect::LoadData() {
    if (modeLevels.empty()) return;
    setupScriptable = MenuSetup();
    for (size_t i = 0; i < modeLevels.size(); ++i)
        modeLevels[i].levelSelectSO =
            engine::LoadDataAsset<LevelSelectSO>(AssetPaths::LevelSelect(static_cast<int>(i)));
    totalModeLevels = static_cast<int>(modeLevels.size());
    if (!setupScriptable) return;
    const int m = setupScriptable->sModeIndex;
    // Unlocking everything overwrites the stored progress with the level count. With 10 levels it
    // becomes 10, which opens 0 to 9 and leaves none of them marked as the current one.
    if (m >= 0 && m < totalModeLevels && modeLevels[m].unlockAllLevels && modeLevels[m].levelSelectSO)
        engine::Prefs::SetInt(modeLevels[m].levelSelectSO->prefName, modeLevels[m].levelSelectSO->totalLevels);
    ValidateSelection();
}

void LevelSelect::ContentSetup() {
    if (modeLevels.empty()) return;
    LoadData();
    // Hides the parts of every mode before showing the chosen one, so nothing from the previous
    // mode stays up and a container shared by two modes ends up visible.
    for (auto& d : modeLevels) {
        if (d.contentRectTransfrom) d.contentRectTransfrom->gameObject()->SetActive(false);
        if (d.scrollRect) d.scrollRect->gameObject()->SetActive(false);
        if (d.parentContainer) d.parentContainer->SetActive(false);
    }
    if (!setupScriptable) return;
    const int m = setupScriptable->sModeIndex;
    if (m < 0 || m >= static_cast<int>(modeLevels.size())) return;
    LevelDetails& d = modeLevels[m];
    for (size_t i = 0; i < d.buttons.size(); ++i)
        if (d.buttons[i]) d.buttons[i]->onClick.AddListener([this, i] { SelectLevel(static_cast<int>(i)); });
    if (d.contentRectTransfrom) d.contentRectTransfrom->gameObject()->SetActive(true);
    if (d.scrollRect) d.scrollRect->gameObject()->SetActive(true);
    if (d.parentContainer) d.parentContainer->SetActive(true);
    LevelSelectSO* so = d.levelSelectSO;
    if (!so) {
        engine::Log::Error("LevelSelect: mode " + std::to_string(m) + " has no level data asset");
        return;
    }
    // Shows as many buttons as both the level count and the button list allow: 5 levels with 8
    // buttons leaves buttons 5 to 7 hidden.
    for (auto& b : d.buttons)
        if (b) b->gameObject()->SetActive(false);
    for (int i = 0; i < so->totalLevels && i < static_cast<int>(d.buttons.size()); ++i)
        if (d.buttons[i]) d.buttons[i]->gameObject()->SetActive(true);
    if (d.contentRectTransfrom) {
        // Only the horizontal insets change, and the y offsets are written back as read. The right
        // one is negated, so a ContentRight of 40 is stored as -40.
        auto minOff = d.contentRectTransfrom->offsetMin();
        auto maxOff = d.contentRectTransfrom->offsetMax();
        d.contentRectTransfrom->SetOffsetMin({so->ContentLeft, minOff.y});
        d.contentRectTransfrom->SetOffsetMax({-so->ContentRight, maxOff.y});
    }
    for (int L = 0; L < static_cast<int>(d.buttons.size()); ++L) {
        engine::ui::Button* b = d.buttons[L].get();
        if (!b) continue;
        const int p = engine::Prefs::GetInt(so->prefName);
        // Progress is the index of the furthest open level: 3 opens levels 0 to 3. Each open
        // button overwrites the chosen level in turn, so the loop ends with the highest one
        // selected.
        const bool unlocked = p >= L;
        if (unlocked) setupScriptable->sLevelIndex = L;
        if (so->hasLevelLock) SetChildActive(b, so->levelLockChildCount, !unlocked);
        if (so->hasSeparateLevelNumber) SetChildActive(b, so->levelNumberChildCount, unlocked);
        b->SetInteractable(unlocked);
        if (so->useLevelStatus && b->interactable()) {
            so->levelForm = p;
            auto* pulse = b->GetComponent<AttentionPulse>();
            // With progress 3, level 3 pulses and shows its current marker, while 0 to 2 stop
            // pulsing and show the complete marker.
            const bool current = L == p;
            if (L == p || L < p) {
                if (pulse) pulse->SetEnabled(current);
                if (so->hasLevelComplete || so->hasCurrentLevel) {
                    SetChildActive(b, so->currentLevelChildCount, current);
                    SetChildActive(b, so->levelCompleteChildCount, !current);
                }
            }
        }
    }
    // The loop also passes over hidden buttons, so the choice can lie beyond the last level. With
    // 5 levels, 8 buttons and progress 6 it ends at 6, and this brings it back to 4.
    ValidateSelection();
}

void LevelSelect::SelectLevel(int _index) {
    if (!setupScriptable) setupScriptable = MenuSetup();
    if (setupScriptable) setupScriptable->sLevelIndex = _index;
    ValidateSelection();
}

// Leaves the choice alone when the mode, its data asset or its playable levels are missing.
// Otherwise the limit is the lowest of level count, button count and progress: 10 levels, 8
// buttons and progress 3 turn a chosen 6 into 3.
void LevelSelect::ValidateSelection() {
    if (!setupScriptable) return;
    const int m = setupScriptable->sModeIndex;
    if (m < 0 || m >= static_cast<int>(modeLevels.size())) return;
    const LevelDetails& d = modeLevels[m];
    if (!d.levelSelectSO) return;
    int playable = d.levelSelectSO->totalLevels;
    if (!d.buttons.empty()) playable = std::min(playable, static_cast<int>(d.buttons.size()));
    if (playable <= 0) return;
    // A negative stored value counts as 0, so level 0 stays open and the clamp below has a valid
    // range.
    const int unlocked = std::max(0, engine::Prefs::GetInt(d.levelSelectSO->prefName));
    const int last = std::min(playable - 1, unlocked);
    const int chosen = setupScriptable->sLevelIndex;
    if (chosen >= 0 && chosen <= last) return;
    const int fixed = std::clamp(chosen, 0, last);
    engine::Log::Info("LevelSelect: level " + std::to_string(chosen) + " is not playable in mode " + std::to_string(m) +
                      ", level " + std::to_string(fixed) + " chosen instead");
    setupScriptable->sLevelIndex = fixed;
}

// May run before LoadData has set the setup asset, so it fetches it itself. Validation precedes
// the log line, which therefore names the corrected level.
void LevelSelect::ConfirmSelection() {
    if (!setupScriptable) setupScriptable = MenuSetup();
    if (!setupScriptable) return;
    ValidateSelection();
    engine::Log::Info("Menu: starting mode " + std::to_string(setupScriptable->sModeIndex) + ", level " +
                      std::to_string(setupScriptable->sLevelIndex) + " with vehicle " +
                      std::to_string(setupScriptable->sVehicleIndex));
}

void LevelSelect::ScrollRectSound() {
    if (!setupScriptable) return;
    const int m = setupScriptable->sModeIndex;
    if (m < 0 || m >= static_cast<int>(modeLevels.size())) return;
    LevelDetails& d = modeLevels[m];
    if (!d.scrollRect || !d.levelSelectSO) return;
    const float pos = d.scrollRect->horizontalNormalizedPosition();
    const float band = d.levelSelectSO->scrollSoundDelay;
    // Despite its name, scrollSoundDelay is a distance. With a band of 0.1 and the last sound at
    // 0.5, the next plays beyond 0.6 or below 0.4, and the new position becomes the reference.
    if (pos > d.oldPos + band || pos < d.oldPos - band) {
        d.oldPos = pos;
        if (auto* sm = SoundManager::Instance()) sm->PlayScrollRectSound();
    }
}

// ---- SelectionSummary ----

void SelectionSummary::OnUpdate() {
    SetupSO* setup = MenuSetup();
    if (!label || !setup) return;
    const int v = setup->sVehicleIndex;
    // A vehicle without a name gets a number counted from 1, so index 2 reads "Car 3"; modes and
    // levels are counted the same way.
    const std::string vehicle =
        v >= 0 && v < static_cast<int>(vehicleNames.size()) ? vehicleNames[v] : "Car " + std::to_string(v + 1);
    if (onlyVehicle) {
        const std::string text = "Driving: " + vehicle;
        if (label->text != text) label->text = text;
        return;
    }
    const int m = setup->sModeIndex;
    std::string text =
        m >= 0 && m < static_cast<int>(modeNames.size()) ? modeNames[m] : "Mode " + std::to_string(m + 1);
    text += "  -  Level " + std::to_string(setup->sLevelIndex + 1);
    if (showVehicle) text += "  -  " + vehicle;
    if (label->text != text) label->text = text;
}

void PlaySelectionCheck::OnEnable() {
    if (auto* select = engine::FindObjectOfType<LevelSelect>()) select->ConfirmSelection();
}
