#pragma once
// The settings screen: four tabs, every choice stored at once; the first run writes a complete
// default set sized to the device's memory. OK raises OnSettingSave so the camera, pedestrians and
// traffic re-read their values.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

class SetupSO;

class Settings final : public engine::Component {
public:
    struct Status {
        engine::Ref<engine::SceneObject> selected, unSelected;
        void Show(bool isSelected) const;
    };
    struct Setting {
        engine::Ref<engine::ui::Image> statusImage;
        std::vector<std::string> sprites;
        int index = 0;
        // The choice's name under the picture, so every choice reads in words too.
        engine::Ref<engine::ui::Text> statusLabel;
        std::vector<std::string> labels;
        int Count() const { return static_cast<int>(sprites.size()); }
    };

    engine::Ref<engine::ui::Slider> musicSlider, sfxSlider;
    Status sfxOnStatus, sfxOffStatus, musicOnStatus, musicOffStatus, arrowStatus, steeringStatus, tiltStatus;
    Setting controlSetting;
    bool useAutoSetAA = true;
    bool useAutoDetectGraphicsSettings = true;
    float loadingTime = 2;
    engine::Ref<engine::SceneObject> graphicsLoadingContainerScreen, settingsContainerScreen;
    engine::Ref<engine::ui::Slider> cameraFarSlider, trafficDensitySlider, PedestriansDensitySlider;
    Status smoothStatus, balanceStatus, hdStatus;
    Setting graphicsSetting, shadowSetting;
    int deviceMem = 0;
    Setting mapSetting, speedMeterSetting, vibrationSetting, steeringSensitivitySetting;
    // The window's render scale (100 %, 85 %, 75 %), applied through Tweaks.SetResolution.
    Setting resolutionSetting;
    std::string resolutionScalePref = "cd.graphics.resolution_scale";
    engine::Ref<engine::SceneObject> volumePanel, controlPanel, graphicsPanel, generalPanel;
    Status volumeTabStatus, controlTabStatus, graphicTabStatus, generalTabStatus;
    SetupSO* setupScriptable = nullptr;

    // Button and slider handlers.
    void OnMapIncrement() { Cycle(mapSetting, +1, &Settings::OnToggleMap); }
    void OnMapDecrement() { Cycle(mapSetting, -1, &Settings::OnToggleMap); }
    void OnSpeedMeterIncrement() { Cycle(speedMeterSetting, +1, &Settings::OnSpeedMeterType); }
    void OnSpeedMeterDecrement() { Cycle(speedMeterSetting, -1, &Settings::OnSpeedMeterType); }
    void OnVibrationIncrement() { Cycle(vibrationSetting, +1, &Settings::OnToggleVibration); }
    void OnVibrationDecerement() { Cycle(vibrationSetting, -1, &Settings::OnToggleVibration); }
    void OnSteeringSensitivityIncrement() {}
    void OnSteeringSensitivityDecrement() {}
    void OnControlIncrement() { Cycle(controlSetting, +1, &Settings::OnToggleControls); }
    void OnControlDecrement() { Cycle(controlSetting, -1, &Settings::OnToggleControls); }
    void OnQualityIncrement() { Cycle(graphicsSetting, +1, &Settings::OnChangeQualitySetting); }
    void OnQualityDecrement() { Cycle(graphicsSetting, -1, &Settings::OnChangeQualitySetting); }
    void OnShadowIncrement() { Cycle(shadowSetting, +1, &Settings::OnCastShadows); }
    void OnShadowDecrement() { Cycle(shadowSetting, -1, &Settings::OnCastShadows); }
    void OnResolutionIncrement() { Cycle(resolutionSetting, +1, &Settings::OnResolutionScale); }
    void OnResolutionDecrement() { Cycle(resolutionSetting, -1, &Settings::OnResolutionScale); }
    void OnMusicSlider();
    void OnSFXSlider();
    void OnMusicMute();
    void OnSFXMute();
    void OnSetAudio(int v);
    void SetVolume();
    void OnCameraFarSlider();
    void OnTrafficDensitySlider();
    void OnPedestriansDensitySlider();
    void OnSettingTypeButton(const std::string& name);
    void OnOKButton();

    // Value setters.
    void OnToggleMap(int i);
    void OnSpeedMeterType(int i);
    // Points the car package at speed unit i (0 km/h, 1 mph); any other value keeps the current unit.
    static void ApplySpeedUnit(int i);
    void OnToggleVibration(int i);
    void OnToggleControls(int i);
    void OnChangeQualitySetting(int q);
    void OnCastShadows(int s);
    void OnResolutionScale(int i);

    void AutoDetectGraphicSettings();
    void AutoAA();
    engine::Routine GraphicsLoading();

    // The first-run row for a device with this much memory.
    struct Defaults {
        int quality, shadows;
        float cameraFar, traffic, pedestrians;
        int antiAliasing;
    };
    static Defaults DefaultsFor(int memoryMb);
    static constexpr float kResolutionScales[] = {1.0f, 0.85f, 0.75f};

    void OnStart() override;

private:
    using Setter = void (Settings::*)(int);
    void Cycle(Setting& s, int step, Setter setter);
    // Shows the choice `index` (sprite, label and the pulse) without changing anything stored.
    void Display(Setting& s, int index);
    void RefreshMuteStatus();
    void RefreshControlStatus(int i);
    void StoreSlider(const engine::Ref<engine::ui::Slider>& slider, const std::string& key);
};
