/*
 * Keeps the player's options in the preferences and applies them to sound, rendering, the cars and
 * the panel's own pictures. OnStart loads the stored values or, without the first-run marker,
 * writes a default set chosen partly by device memory. Afterwards the handlers store a new value,
 * and many also apply it and redraw its picture through Display. The setup asset supplies the
 * preference keys, apart from the one for the resolution scale, so OnStart must have loaded it
 * before the handlers run.
 */
#include "game/menu/Settings.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/device/Device.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/RenderSettings.h"
#include "engine/tween/TransformTweens.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/core/GameDataAssets.h"
#include "game/flow/SoundManager.h"
#include "game/menu/MenuInput.h"
#include "game/menu/Tweaks.h"
#include "packages/car/CarSettings.h"
#include "game/services/HapticEffectSource.h"

using engine::Prefs::GetFloat;
using engine::Prefs::GetInt;
using engine::Prefs::SetFloat;
using engine::Prefs::SetInt;

// The two objects are opposites, one shown while the other is hidden, and either may be left
// unset.
void Settings::Status::Show(bool isSelected) const {
    if (selected) selected->SetActive(isSelected);
    if (unSelected) unSelected->SetActive(!isSelected);
}

// The bounds are inclusive: 3072 MB still gets the first row, 3073 the second and 4097 the third.
// AutoDetectGraphicSettings and AutoAA both read from here, so they agree on the device's class.
Settings::Defaults Settings::DefaultsFor(int memoryMb) {
    if (memoryMb <= 3072) return {0, 0, 125, 20, 20, 2};
    if (memoryMb <= 4096) return {1, 1, 175, 50, 50, 4};
    return {2, 1, 250, 100, 100, 4};
}

void Settings::OnStart() {
    setupScriptable = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    deviceMem = engine::SystemInfo::systemMemorySize();
    if (!setupScriptable) {
        engine::Log::Error("Settings: no setup data asset");
        return;
    }
    const SetupSO& k = *setupScriptable;
    if (GetInt(k.setupPref) == 1) {
        if (musicSlider) musicSlider->SetValue(GetFloat(k.bGVolumePref));
        if (sfxSlider) sfxSlider->SetValue(GetFloat(k.sFXVolumePref));
        if (cameraFarSlider) cameraFarSlider->SetValue(GetFloat(k.cameraFarPref));
        if (trafficDensitySlider) trafficDensitySlider->SetValue(GetFloat(k.trafficDensityPref));
        if (PedestriansDensitySlider) PedestriansDensitySlider->SetValue(GetFloat(k.pedestriansDensityPref));
        OnToggleControls(GetInt(k.controlPref));
    } else {
        // The whole first-run set lands together, the marker last.
        engine::PrefsBatch batch;
        // On the first run the slider's own position becomes the stored default, or full volume
        // where there is no slider.
        SetFloat(k.bGVolumePref, musicSlider ? musicSlider->value() : 1.0f);
        SetFloat(k.sFXVolumePref, sfxSlider ? sfxSlider->value() : 1.0f);
        // In these two keys 1 means the sound is on, whatever their names suggest;
        // RefreshMuteStatus and ToggleFlag read them the same way.
        SetInt(k.musicMutePref, 1);
        SetInt(k.sFXMutePref, 1);
        SetInt(k.mapPref, 1);
        SetInt(k.speedMeterPref, 0);
        SetInt(k.vibrationPref, 1);
        // Scheme 1 is the steering wheel. The call stores it, switches the cars to it and marks
        // its picture in one go.
        OnToggleControls(1);
        if (useAutoDetectGraphicsSettings) AutoDetectGraphicSettings();
        if (useAutoSetAA) AutoAA();
        SetInt(k.setupPref, 1);
        batch.Commit();
        engine::Log::Info("Settings: first-run defaults for " + std::to_string(deviceMem) + " MB written");
    }
    // The stored unit holds from the start, not only once the player touches the choice again.
    ApplySpeedUnit(GetInt(k.speedMeterPref));
    // The clamp keeps a stray stored number within the three levels, so 7 would select level 2.
    engine::QualitySettings::SetQualityLevel(std::clamp(GetInt(k.qualitySettingPref), 0, 2), true);
    // Draws through Display and not through the handlers, which would write each value back and
    // set off the vibration effect on every start.
    Display(graphicsSetting, GetInt(k.qualitySettingPref));
    Display(shadowSetting, GetInt(k.shadowSettingPref));
    Display(mapSetting, GetInt(k.mapPref));
    Display(speedMeterSetting, GetInt(k.speedMeterPref));
    Display(vibrationSetting, GetInt(k.vibrationPref));
    RefreshMuteStatus();
    const int res = GetInt(resolutionScalePref);
    Display(resolutionSetting, res);
    // Only scales 1 and 2 are applied at start; with 0, Tweaks keeps the resolution it has. The
    // range test also guards the table lookup.
    if (res > 0 && res < 3)
        if (auto* t = Tweaks::ExistingInstance()) t->SetResolution(kResolutionScales[res]);
}

void Settings::AutoDetectGraphicSettings() {
    if (!setupScriptable) return;
    const Defaults d = DefaultsFor(deviceMem);
    SetInt(setupScriptable->qualitySettingPref, d.quality);
    engine::QualitySettings::SetQualityLevel(d.quality, true);
    // Comes after the quality level, so the shadow mode chosen for this device has the last word.
    OnCastShadows(d.shadows);
    SetFloat(setupScriptable->cameraFarPref, d.cameraFar);
    SetFloat(setupScriptable->trafficDensityPref, d.traffic);
    SetFloat(setupScriptable->pedestriansDensityPref, d.pedestrians);
    // The sliders are set from the values just stored, so the panel shows what a later start will
    // load.
    if (cameraFarSlider) cameraFarSlider->SetValue(GetFloat(setupScriptable->cameraFarPref));
    if (trafficDensitySlider) trafficDensitySlider->SetValue(GetFloat(setupScriptable->trafficDensityPref));
    if (PedestriansDensitySlider) PedestriansDensitySlider->SetValue(GetFloat(setupScriptable->pedestriansDensityPref));
}

void Settings::AutoAA() {
    engine::QualitySettings::SetAntiAliasing(DefaultsFor(deviceMem).antiAliasing);
}

// Steps through a setting's entries with wrap-around, then lets the setter store and apply the new
// index.
void Settings::Cycle(Setting& s, int step, Setter setter) {
    MenuInput::PlayButtonSound();
    // A setting without entries counts as one, which avoids a remainder by zero.
    const int n = std::max(1, s.Count());
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with 3 entries, going back from 0 gives -1, then 2. Going forward from 2 gives 0.
    s.index = ((s.index + step) % n + n) % n;
    Display(s, s.index);
    (this->*setter)(s.index);
}

// Records the index and refreshes picture and label without storing anything. An index outside the
// pictures keeps the old one on screen, and the label is checked against its own list, which may
// have another length.
void Settings::Display(Setting& s, int index) {
    s.index = index;
    if (s.statusImage) {
        if (index >= 0 && index < s.Count()) {
            s.statusImage->SetSprite(s.sprites[index]);
            s.statusImage->SetNativeSize();
        }
        engine::Transform* t = s.statusImage->transform();
        // Ends a punch still running and restores the normal size first; otherwise quick taps
        // would start from a half-scaled picture and its size would drift.
        engine::tween::KillTweensOf(t);
        t->SetLocalScale({1, 1, 1});
        engine::tween::PunchScale(t, {0.1f, 0.1f, 0}, 0.4f, 0, 1);
    }
    if (s.statusLabel && index >= 0 && index < static_cast<int>(s.labels.size())) s.statusLabel->text = s.labels[index];
}

void Settings::OnToggleMap(int i) {
    SetInt(setupScriptable->mapPref, i);
    Display(mapSetting, i);
}

// Accepts the two known units and ignores other numbers, so the cars keep the unit they have. Both
// OnStart and OnSpeedMeterType come through here.
void Settings::ApplySpeedUnit(int i) {
    if (i == 0 || i == 1) car::Settings().speedUnit = car::SpeedUnitFromIndex(i, car::Settings().speedUnit);
}

void Settings::OnSpeedMeterType(int i) {
    SetInt(setupScriptable->speedMeterPref, i);
    ApplySpeedUnit(i);
    Display(speedMeterSetting, i);
}

void Settings::OnToggleVibration(int i) {
    SetInt(setupScriptable->vibrationPref, i);
    // Switching vibration on gives one effect at once as confirmation; switching it off stays
    // still.
    if (i == 1)
        if (auto* h = HapticEffectSource::Instance()) h->Play(10001);
    Display(vibrationSetting, i);
}

// The numbers 0, 1 and 2 stand for buttons, wheel and gyro here and for the three status pairs in
// RefreshControlStatus, so a new scheme has to be added in both.
void Settings::OnToggleControls(int i) {
    SetInt(setupScriptable->controlPref, i);
    switch (i) {
        case 0: car::Settings().mobileController = car::MobileControllerType::TouchScreenButtons; break;
        case 1: car::Settings().mobileController = car::MobileControllerType::SteeringWheel; break;
        case 2: car::Settings().mobileController = car::MobileControllerType::Gyro; break;
        default: break;  // an unknown scheme leaves the cars as they are
    }
    RefreshControlStatus(i);
}

void Settings::RefreshControlStatus(int i) {
    Display(controlSetting, i);
    arrowStatus.Show(i == 0);
    steeringStatus.Show(i == 1);
    tiltStatus.Show(i == 2);
}

void Settings::OnChangeQualitySetting(int q) {
    SetInt(setupScriptable->qualitySettingPref, q);
    engine::QualitySettings::SetQualityLevel(q, true);
    Display(graphicsSetting, q);
    // The shadow picture follows the level; the stored shadow mode stays the player's.
    Display(shadowSetting, q == 0 ? 0 : 1);
}

void Settings::OnCastShadows(int s) {
    SetInt(setupScriptable->shadowSettingPref, s);
    // Clamped before the cast so that the engine receives a mode from 0 to 2; the preference and
    // the picture get the number as passed.
    engine::QualitySettings::SetShadows(static_cast<engine::ShadowQuality>(std::clamp(s, 0, 2)));
    Display(shadowSetting, s);
}

void Settings::OnResolutionScale(int i) {
    // Rejects a bad index before anything is stored or looked up in the scale table.
    if (i < 0 || i > 2) return;
    SetInt(resolutionScalePref, i);
    if (auto* t = Tweaks::ExistingInstance()) t->SetResolution(kResolutionScales[i]);
    Display(resolutionSetting, i);
}

// Applies the slider to the playing music at once, then stores it.
void Settings::OnMusicSlider() {
    if (!musicSlider || !setupScriptable) return;
    if (auto* sm = SoundManager::Instance())
        if (sm->bgAudioSource) sm->bgAudioSource->volume = musicSlider->value();
    SetFloat(setupScriptable->bGVolumePref, musicSlider->value());
    // Shows the value as stored. The silent setter matters, as a notifying one could call this
    // handler again from within itself.
    musicSlider->SetValueWithoutNotify(GetFloat(setupScriptable->bGVolumePref));
}

void Settings::OnSFXSlider() {
    if (!sfxSlider || !setupScriptable) return;
    if (auto* sm = SoundManager::Instance())
        if (sm->sfxAudioSource) sm->sfxAudioSource->volume = sfxSlider->value();
    SetFloat(setupScriptable->sFXVolumePref, sfxSlider->value());
    sfxSlider->SetValueWithoutNotify(GetFloat(setupScriptable->sFXVolumePref));
}

namespace {
// Flips an on/off flag, where 1 is on, and silences or restores the source to match. A value other
// than 0 or 1 is left untouched. Without a source the flag still changes, so the choice is kept.
void ToggleFlag(const std::string& key, engine::AudioSource* source) {
    const int flag = GetInt(key);
    if (flag == 1) {
        SetInt(key, 0);
        if (source) source->volume = 0;
    } else if (flag == 0) {
        SetInt(key, 1);
        if (source) source->volume = 1;
    }
}
}  // namespace

void Settings::OnMusicMute() {
    MenuInput::PlayButtonSound();
    SoundManager* sm = SoundManager::Instance();
    ToggleFlag(setupScriptable->musicMutePref, sm ? sm->bgAudioSource.get() : nullptr);
    RefreshMuteStatus();
}

void Settings::OnSFXMute() {
    MenuInput::PlayButtonSound();
    SoundManager* sm = SoundManager::Instance();
    ToggleFlag(setupScriptable->sFXMutePref, sm ? sm->sfxAudioSource.get() : nullptr);
    RefreshMuteStatus();
}

void Settings::RefreshMuteStatus() {
    if (!setupScriptable) return;
    const bool music = GetInt(setupScriptable->musicMutePref) == 1;
    const bool sfx = GetInt(setupScriptable->sFXMutePref) == 1;
    musicOnStatus.Show(music);
    musicOffStatus.Show(!music);
    sfxOnStatus.Show(sfx);
    sfxOffStatus.Show(!sfx);
}

// Here 1 means muted, the reverse of the music and effects flags. It works on the sources' mute
// switch and leaves their volumes alone, so unmuting brings back the earlier level.
void Settings::OnSetAudio(int v) {
    SetInt(setupScriptable->muteAudioPref, v);
    if (auto* sm = SoundManager::Instance()) {
        const int stored = GetInt(setupScriptable->muteAudioPref);
        if (stored == 1 || stored == 0) {
            if (sm->bgAudioSource) sm->bgAudioSource->mute = stored == 1;
            if (sm->sfxAudioSource) sm->sfxAudioSource->mute = stored == 1;
        }
    }
    MenuInput::PlayButtonSound();
}

void Settings::SetVolume() {
    SoundManager* sm = SoundManager::Instance();
    if (!sm || !setupScriptable) return;
    sm->ChangeVolume(GetFloat(setupScriptable->bGVolumePref), GetFloat(setupScriptable->sFXVolumePref));
    if (sm->bgAudioSource) sm->bgAudioSource->volume = GetInt(setupScriptable->musicMutePref) == 1 ? 1.0f : 0.0f;
    if (sm->sfxAudioSource) sm->sfxAudioSource->volume = GetInt(setupScriptable->sFXMutePref) == 1 ? 1.0f : 0.0f;
}

// Shared by the three sliders below, which store their value and apply nothing themselves. A
// missing slider leaves the stored value as it was.
void Settings::StoreSlider(const engine::Ref<engine::ui::Slider>& slider, const std::string& key) {
    if (!slider) return;
    SetFloat(key, slider->value());
    slider->SetValueWithoutNotify(GetFloat(key));
}

void Settings::OnCameraFarSlider() {
    StoreSlider(cameraFarSlider, setupScriptable->cameraFarPref);
}
void Settings::OnTrafficDensitySlider() {
    StoreSlider(trafficDensitySlider, setupScriptable->trafficDensityPref);
}
void Settings::OnPedestriansDensitySlider() {
    StoreSlider(PedestriansDensitySlider, setupScriptable->pedestriansDensityPref);
}

void Settings::OnSettingTypeButton(const std::string& name) {
    MenuInput::PlayButtonSound();
    // The three arrays run in parallel: "Graphic" is entry 2 and so opens graphicsPanel and marks
    // graphicTabStatus. A new tab needs an entry in each, in the same position, and a higher loop
    // bound.
    const std::string names[] = {"Volume", "Control", "Graphic", "General"};
    const engine::Ref<engine::SceneObject>* panels[] = {&volumePanel, &controlPanel, &graphicsPanel, &generalPanel};
    const Status* tabs[] = {&volumeTabStatus, &controlTabStatus, &graphicTabStatus, &generalTabStatus};
    const auto* it = std::find(std::begin(names), std::end(names), name);
    // An unknown name leaves the open tab as it is; only the button sound has played.
    if (it == std::end(names)) return;
    const int chosen = static_cast<int>(it - std::begin(names));
    for (int i = 0; i < 4; ++i) {
        if (*panels[i]) (*panels[i])->SetActive(i == chosen);
        tabs[i]->Show(i == chosen);
    }
}

// Returns to the General tab, which also plays the button sound, and then announces the save. The
// handlers have stored their values by then, so the event is a signal to listeners and not the
// write itself.
void Settings::OnOKButton() {
    OnSettingTypeButton("General");
    Tovrin::Events::EventBus<OnSettingSave>::Raise({});
}

// Covers the settings with a loading screen for loadingTime seconds and then swaps them back. The
// wait is purely timed and does not depend on any work finishing; either screen may be unset.
engine::Routine Settings::GraphicsLoading() {
    if (graphicsLoadingContainerScreen) graphicsLoadingContainerScreen->SetActive(true);
    if (settingsContainerScreen) settingsContainerScreen->SetActive(false);
    auto wait = engine::Seconds(loadingTime);
    co_await wait;
    if (graphicsLoadingContainerScreen) graphicsLoadingContainerScreen->SetActive(false);
    if (settingsContainerScreen) settingsContainerScreen->SetActive(true);
}
