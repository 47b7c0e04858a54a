// Settings: first-run defaults by device memory, every choice stored at once, OK re-reads; the device
// tweaks and the view distance.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "game/menu/CameraFar.h"
#include "game/menu/LayerCullDistances.h"
#include "game/menu/ProfileReader.h"
#include "game/menu/Settings.h"
#include "game/menu/Tweaks.h"
#include "packages/car/CarSettings.h"
#include "tests/game/menu/MenuFixture.h"

namespace {
using engine::SceneObject;

// Checks that the settings screen, the device tweaks, the view distance and the performance
// overlay agree through shared state: engine::Prefs, QualitySettings, Screen and the car settings.
// MakeSettings builds a Settings component with its sliders, pictures and panels, then starts it,
// so prefs and the memory override must be in place beforehand. Slider changes and button handlers
// store at once, and OnOKButton then raises OnSettingSave, on which listeners such as CameraFar
// read the prefs again. Much of this state is static and outlives a test's objects, which is why
// several tests end by resetting it.
class SettingsTest : public menu_test::MenuTest {
protected:
    // With start false the object stays inactive, so a test can still write prefs, even under keys
    // held by the component itself, before activating it.
    Settings* MakeSettings(bool start = true) {
        SceneObject* o = Make("Settings");
        o->SetActive(false);
        auto* s = o->AddComponent<Settings>();
        auto slider = [&](const char* name, float min, float max) {
            auto* sl = Make(name, o->transform())->AddComponent<engine::ui::Slider>();
            sl->SetMinValue(min);
            sl->SetMaxValue(max);
            return sl;
        };
        s->musicSlider = slider("Music", 0, 1);
        // These two positions become the stored volumes on a first run, 0.8 for music and 0.6 for
        // effects.
        s->musicSlider->SetValueWithoutNotify(0.8f);
        s->sfxSlider = slider("Effects", 0, 1);
        s->sfxSlider->SetValueWithoutNotify(0.6f);
        s->cameraFarSlider = slider("Far", 50, 300);
        s->trafficDensitySlider = slider("Traffic", 0, 100);
        s->PedestriansDensitySlider = slider("Pedestrians", 0, 100);
        // The handlers are attached only after ranges and starting values are set, so building the
        // sliders stores nothing. They hold a plain pointer to the component, which therefore has
        // to live as long as the sliders do.
        Settings* raw = s;
        s->trafficDensitySlider->onValueChanged.AddListener([raw](float) { raw->OnTrafficDensitySlider(); });
        s->PedestriansDensitySlider->onValueChanged.AddListener([raw](float) { raw->OnPedestriansDensitySlider(); });
        s->cameraFarSlider->onValueChanged.AddListener([raw](float) { raw->OnCameraFarSlider(); });
        s->musicSlider->onValueChanged.AddListener([raw](float) { raw->OnMusicSlider(); });
        // The pictures are numbered like the choices, so a test can tell the shown index from the
        // sprite name: index 0 shows "choice0". The count n is also the number of choices each
        // setting has here.
        auto setting = [&](Settings::Setting& st, int n) {
            st.statusImage = Make("Image", o->transform())->AddComponent<engine::ui::Image>();
            for (int i = 0; i < n; ++i) st.sprites.push_back("choice" + std::to_string(i));
        };
        setting(s->controlSetting, 3);
        setting(s->graphicsSetting, 3);
        setting(s->shadowSetting, 3);
        setting(s->mapSetting, 2);
        setting(s->speedMeterSetting, 2);
        setting(s->vibrationSetting, 2);
        for (auto* p : {&s->volumePanel, &s->controlPanel, &s->graphicsPanel, &s->generalPanel})
            *p = Make("Panel", o->transform());
        if (start) {
            o->SetActive(true);
            Step();
        }
        return s;
    }
    const SetupSO& k() { return setup(); }
};

// One row of expected first-run values. The rows are filled by position, so {3073, 1, 1, 175, 50,
// 4, 50} reads as quality 1, shadows 1, view distance 175, traffic 50, anti-aliasing 4 and
// pedestrians 50; reordering the fields silently changes their meaning.
struct MemoryCase {
    int memoryMb;
    int quality, shadows;
    float far, density;
    int antiAliasing;
    float pedestrians;
};

class FirstRunTest : public SettingsTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(FirstRunTest, DefaultsAreSizedToTheDevicesMemory) {
    const MemoryCase c = GetParam();
    // Has to come before MakeSettings, because the defaults are chosen while the component starts.
    engine::SystemInfo::OverrideSystemMemorySize(c.memoryMb);
    Settings* s = MakeSettings();
    EXPECT_EQ(engine::Prefs::GetInt(k().setupPref), 1);
    EXPECT_EQ(engine::Prefs::GetInt(k().qualitySettingPref), c.quality);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.quality);
    EXPECT_EQ(engine::Prefs::GetInt(k().shadowSettingPref), c.shadows);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().cameraFarPref), c.far);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().trafficDensityPref), c.density);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().pedestriansDensityPref), c.pedestrians);
    EXPECT_FLOAT_EQ(s->cameraFarSlider->value(), c.far);
    EXPECT_EQ(engine::Prefs::GetInt(k().controlPref), 1);
    EXPECT_EQ(engine::Prefs::GetInt(k().musicMutePref), 1);
    EXPECT_EQ(engine::Prefs::GetInt(k().sFXMutePref), 1);
    EXPECT_EQ(engine::Prefs::GetInt(k().mapPref), 1);
    EXPECT_EQ(engine::Prefs::GetInt(k().speedMeterPref), 0);
    EXPECT_EQ(engine::Prefs::GetInt(k().vibrationPref), 1);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().bGVolumePref), 0.8f);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().sFXVolumePref), 0.6f);
    // Anti-aliasing is checked on the table of defaults itself, since no pref is compared for it
    // here.
    EXPECT_EQ(Settings::DefaultsFor(c.memoryMb).antiAliasing, c.antiAliasing);
    // The override is static and would carry over into the next test, so it is set back to 0.
    engine::SystemInfo::OverrideSystemMemorySize(0);
}

// The rows sit on both sides of each limit: 3072 still gets the lowest set and 3073 the middle
// one, 4096 the middle and 4097 the highest. The highest set raises quality to 2 but leaves
// shadows at 1.
INSTANTIATE_TEST_SUITE_P(Memory, FirstRunTest,
                         ::testing::Values(MemoryCase{2048, 0, 0, 125, 20, 2, 20}, MemoryCase{3072, 0, 0, 125, 20, 2, 20},
                                           MemoryCase{3073, 1, 1, 175, 50, 4, 50}, MemoryCase{4096, 1, 1, 175, 50, 4, 50},
                                           MemoryCase{4097, 2, 1, 250, 100, 4, 100},
                                           MemoryCase{8192, 2, 1, 250, 100, 4, 100}),
                         [](const auto& info) { return std::to_string(info.param.memoryMb) + "MB"; });

// With 8192 MB the defaults would be quality 2, distance 250 and traffic 100, so finding 0, 90 and
// 3 shows that the stored setup flag kept them from being applied. The values lie inside the
// slider ranges, so the sliders can show them unclamped.
TEST_F(SettingsTest, ALaterRunKeepsThePlayersChoicesInsteadOfTheDefaults) {
    engine::SystemInfo::OverrideSystemMemorySize(8192);
    engine::Prefs::SetInt(k().setupPref, 1);
    engine::Prefs::SetInt(k().qualitySettingPref, 0);
    engine::Prefs::SetFloat(k().trafficDensityPref, 3);
    engine::Prefs::SetFloat(k().cameraFarPref, 90);
    engine::Prefs::SetInt(k().controlPref, 2);
    Settings* s = MakeSettings();
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().trafficDensityPref), 3);
    EXPECT_FLOAT_EQ(s->trafficDensitySlider->value(), 3);
    EXPECT_FLOAT_EQ(s->cameraFarSlider->value(), 90);
    EXPECT_EQ(s->controlSetting.index, 2);
    engine::SystemInfo::OverrideSystemMemorySize(0);
}

TEST_F(SettingsTest, OkRaisesSettingSaveAndListenersReadTheNewDensities) {
    Settings* s = MakeSettings();
    // The starting -1 marks that the listener has not run, since no density slider goes below 0.
    float traffic = -1, pedestrians = -1;
    Tovrin::Events::EventBinding<OnSettingSave> binding([&] {
        traffic = engine::Prefs::GetFloat(k().trafficDensityPref);
        pedestrians = engine::Prefs::GetFloat(k().pedestriansDensityPref);
    });
    Tovrin::Events::EventBus<OnSettingSave>::Register(&binding);
    // SetValue notifies, unlike SetValueWithoutNotify, so the handler attached in MakeSettings
    // stores the value.
    s->trafficDensitySlider->SetValue(4);
    s->PedestriansDensitySlider->SetValue(6);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().trafficDensityPref), 4) << "stored at once, before OK";
    EXPECT_EQ(traffic, -1);
    s->OnOKButton();
    EXPECT_FLOAT_EQ(traffic, 4);
    EXPECT_FLOAT_EQ(pedestrians, 6);
    EXPECT_TRUE(s->generalPanel->activeSelf());
    EXPECT_FALSE(s->graphicsPanel->activeSelf());
    // The binding and the two floats it writes to are locals, so it must leave the bus before they
    // go out of scope; otherwise a later Raise would reach dead variables.
    Tovrin::Events::EventBus<OnSettingSave>::Deregister(&binding);
}

// With three control schemes, 2 plus one wraps to 0, and 0 minus one wraps back to 2.
TEST_F(SettingsTest, CyclingWrapsAndEveryChoiceIsStoredAndApplied) {
    Settings* s = MakeSettings();
    s->OnToggleControls(2);
    s->OnControlIncrement();
    EXPECT_EQ(s->controlSetting.index, 0);
    EXPECT_EQ(engine::Prefs::GetInt(k().controlPref), 0);
    s->OnControlDecrement();
    EXPECT_EQ(engine::Prefs::GetInt(k().controlPref), 2);
    s->OnChangeQualitySetting(2);
    s->OnQualityIncrement();  // past the last: Low
    EXPECT_EQ(engine::Prefs::GetInt(k().qualitySettingPref), 0);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(s->shadowSetting.index, 0) << "the shadow picture follows the quality level";
    // Shadows can be set apart from the quality level, so this must follow the quality change,
    // which moves the shadow choice itself.
    s->OnCastShadows(2);
    EXPECT_EQ(engine::QualitySettings::shadows(), engine::ShadowQuality::All);
    EXPECT_EQ(engine::Prefs::GetInt(k().shadowSettingPref), 2);
    // The next three start from the first-run defaults: map 1 goes down to 0, speed meter 0 goes
    // up to 1, and vibration 1, the last of two, wraps to 0.
    s->OnMapDecrement();
    EXPECT_EQ(engine::Prefs::GetInt(k().mapPref), 0);
    s->OnSpeedMeterIncrement();
    EXPECT_EQ(engine::Prefs::GetInt(k().speedMeterPref), 1);
    s->OnVibrationIncrement();
    EXPECT_EQ(engine::Prefs::GetInt(k().vibrationPref), 0);
    EXPECT_EQ(s->graphicsSetting.statusImage->sprite(), "choice0");
}

// The flag is 1 after a first run, so the two presses take it to 0 and back to 1. The volume of
// 0.3 is stored under its own key and survives both presses.
TEST_F(SettingsTest, MuteSwitchesStoreTheFlagAndSkipTheSliderVolume) {
    Settings* s = MakeSettings();
    s->musicSlider->SetValue(0.3f);
    s->OnMusicMute();
    EXPECT_EQ(engine::Prefs::GetInt(k().musicMutePref), 0);
    s->OnMusicMute();
    EXPECT_EQ(engine::Prefs::GetInt(k().musicMutePref), 1);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat(k().bGVolumePref), 0.3f);
    s->OnSFXMute();
    EXPECT_EQ(engine::Prefs::GetInt(k().sFXMutePref), 0);
}

TEST_F(SettingsTest, ATabShowsOnlyItsPanelAndUnknownNamesChangeNothing) {
    Settings* s = MakeSettings();
    s->OnSettingTypeButton("Graphic");
    EXPECT_TRUE(s->graphicsPanel->activeSelf());
    EXPECT_FALSE(s->volumePanel->activeSelf());
    EXPECT_FALSE(s->controlPanel->activeSelf());
    EXPECT_FALSE(s->generalPanel->activeSelf());
    // The known name is "Graphic". One letter more makes it unknown, and the panel opened before
    // stays open.
    s->OnSettingTypeButton("Graphics");
    EXPECT_TRUE(s->graphicsPanel->activeSelf());
}

TEST_F(SettingsTest, ResolutionScaleShrinksTheDrawnViewAndKeepsTheWindowSize) {
    engine::Screen::SetResolution(1920, 1080, false);
    int windowRequests = 0;
    // Subscribed after the initial SetResolution, so that call is not counted and a single request
    // from Tweaks would show.
    auto watch = engine::Screen::resolutionRequested().Subscribe([&](int, int, bool) { ++windowRequests; });
    SceneObject* o = Make("Tweaks");
    auto* tweaks = o->AddComponent<Tweaks>();
    tweaks->SetResolution(0.75f);
    EXPECT_FLOAT_EQ(engine::QualitySettings::resolutionScale(), 0.75f);
    EXPECT_EQ(engine::Screen::width(), 1920);
    EXPECT_EQ(engine::Screen::height(), 1080);
    EXPECT_EQ(windowRequests, 0) << "the window is never resized for the scale";
    // The logged size is the window times the scale: 1920 x 0.75 = 1440 and 1080 x 0.75 = 810.
    EXPECT_TRUE(log().Contains("Resolution set to: 1440x810 (75%)"));
    tweaks->SetResolution(0.75f);  // again: the same scale, not a smaller one
    EXPECT_FLOAT_EQ(engine::QualitySettings::resolutionScale(), 0.75f);
    // The player resizes the window: the scale is taken of the size it has now.
    engine::Screen::ReportWindowSize(1280, 720);
    tweaks->SetResolution(0.85f);
    // 1280 x 0.85 = 1088 and 720 x 0.85 = 612. A scale taken from the old window would have logged
    // 1632x918.
    EXPECT_TRUE(log().Contains("Resolution set to: 1088x612 (85%)"));
    EXPECT_EQ(engine::Screen::width(), 1280);
    tweaks->SetResolution(1);
    EXPECT_FLOAT_EQ(engine::QualitySettings::resolutionScale(), 1.0f);
    Tweaks::ResetForTests();
}

// Tweaks has to exist before Settings starts, as the stored choice is passed on to it during
// start-up. Choice 2 stands for 0.75, which makes 1280x720 into 960x540.
TEST_F(SettingsTest, TheStoredResolutionChoiceReachesTheRendererAtStart) {
    engine::Screen::SetResolution(1280, 720, false);
    SceneObject* o = Make("Tweaks");
    o->AddComponent<Tweaks>();
    // Built without starting, because the key for this pref is a member of Settings and is needed
    // before the start.
    Settings* s = MakeSettings(false);
    engine::Prefs::SetInt(s->resolutionScalePref, 2);
    s->gameObject()->SetActive(true);
    Step();
    EXPECT_FLOAT_EQ(engine::QualitySettings::resolutionScale(), 0.75f);
    EXPECT_EQ(engine::Screen::width(), 1280);
    EXPECT_TRUE(log().Contains("Resolution set to: 960x540 (75%)"));
    Tweaks::ResetForTests();
}

TEST_F(SettingsTest, TweaksPicksTheQualityLevelByMemoryOnEverySceneLoad) {
    // Both limits are inclusive: 3072 is still level 0 and 4096 still level 1. The 4000 MB set
    // below therefore has to give level 1.
    for (auto [mb, q] : {std::pair{3072, 0}, {4096, 1}, {4097, 2}}) EXPECT_EQ(Tweaks::QualityForMemory(mb), q);
    engine::SystemInfo::OverrideSystemMemorySize(4000);
    SceneObject* o = Make("Tweaks");
    o->AddComponent<Tweaks>()->debugMode = true;
    // The Tweaks object was made before this load and still reacts to it, writing the level to the
    // prefs as well as applying it.
    world.StartScene(
        7, [] {}, "Next");
    EXPECT_EQ(engine::Prefs::GetInt("QualitySetting"), 1);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_TRUE(log().Contains("OnSceneLoaded: Next"));
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    engine::SystemInfo::OverrideSystemMemorySize(0);
    Tweaks::ResetForTests();
}

// When stored is false the key is never written and value is ignored, which keeps an absent key
// apart from a stored 0.
struct FarCase {
    const char* name;
    bool stored;
    float value;
    float expected;
};

class CameraFarTest : public SettingsTest, public ::testing::WithParamInterface<FarCase> {};

TEST_P(CameraFarTest, TheStoredViewDistanceNeverLeavesACameraWithAZeroFarPlane) {
    const FarCase c = GetParam();
    if (c.stored) engine::Prefs::SetFloat(k().cameraFarPref, c.value);
    SceneObject* o = Make("Camera");
    o->SetActive(false);
    auto* cam = o->AddComponent<engine::Camera>();
    // Set before activation, because CameraFar acts at start. The 600 is what must remain when the
    // stored distance is missing, zero or negative.
    cam->farClipPlane = 600;
    auto* culling = o->AddComponent<LayerCullDistances>();
    o->AddComponent<CameraFar>();
    o->SetActive(true);
    Step();
    EXPECT_FLOAT_EQ(cam->farClipPlane, c.expected);
    // The culling distance follows the same rule with another fallback: the stored 175 is taken
    // over, and in the other three cases it stays 0.
    EXPECT_FLOAT_EQ(cam->layerCullDistances[3], c.stored && c.value > 0 ? c.value : 0);
    (void)culling;
}

INSTANTIATE_TEST_SUITE_P(Far, CameraFarTest,
                         ::testing::Values(FarCase{"Absent", false, 0, 600}, FarCase{"Zero", true, 0, 600},
                                           FarCase{"Negative", true, -5, 600}, FarCase{"Stored", true, 175, 175}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, CameraFarFollowsOkWithTheNewDistance) {
    engine::Prefs::SetFloat(k().cameraFarPref, 125);
    SceneObject* o = Make("Camera");
    auto* cam = o->AddComponent<engine::Camera>();
    o->AddComponent<CameraFar>();
    Step();
    EXPECT_FLOAT_EQ(cam->farClipPlane, 125);
    engine::Prefs::SetFloat(k().cameraFarPref, 250);
    // Raised directly, with no settings screen involved. The camera is checked without a Step in
    // between, so the listener has to act within Raise itself.
    Tovrin::Events::EventBus<OnSettingSave>::Raise({});
    EXPECT_FLOAT_EQ(cam->farClipPlane, 250);
}

TEST_F(SettingsTest, ThePerformanceOverlayShowsMeasuredFiguresAndGoesWhenDisabled) {
    SceneObject* o = Make("ProfileReader");
    auto* reader = o->AddComponent<ProfileReader>();
    // Thirty steps are half a second, short of the first refresh; the 1.1 seconds that follow
    // carry it past the one-second mark.
    Step(30);
    EXPECT_EQ(engine::FindObjectByName("FPS Display"), nullptr) << "the first refresh comes after a second";
    StepSeconds(1.1f);
    ASSERT_TRUE(reader->txt);
    const std::string& text = reader->txt->text;
    // Headless runs step 60 frames a second of real time.
    float ms = 0, fps = 0;
    // Both numbers must parse, so this format has to change together with the overlay's text,
    // including the space before the line break.
    ASSERT_EQ(std::sscanf(text.c_str(), "Time : %f ms \nCurrent FPS: %f", &ms, &fps), 2) << text;
    EXPECT_NEAR(fps, 60, 3);
    // The two figures must describe the same measurement: at 60 frames a second, 1000 / 60 is
    // about 16.67 ms.
    EXPECT_NEAR(ms, 1000 / fps, 0.01f);
    EXPECT_NE(text.find("Total Memory : "), std::string::npos);
    EXPECT_NE(text.find("Quality : "), std::string::npos);
    ASSERT_NE(engine::FindObjectByName("FPS Display"), nullptr);
    // The display object must go within this call, as no Step follows before the search.
    reader->SetEnabled(false);
    EXPECT_EQ(engine::FindObjectByName("FPS Display"), nullptr);
    ProfileReader::ResetForTests();
}

}  // namespace

namespace {
// The cars read the unit and the touch-control scheme from the car package; the settings screen
// is what points it at the stored choices, at start and on every change.
TEST_F(SettingsTest, SpeedUnitAndControlSchemeReachTheCars) {
    // The car settings are reached through a free function and shared by all tests, so they are
    // reset before and after.
    car::ResetSettings();
    // Marks a later run. Without it the first-run defaults, speed meter 0 and control 1, would
    // replace the two values stored below.
    engine::Prefs::SetInt(k().setupPref, 1);
    engine::Prefs::SetInt(k().speedMeterPref, 1);
    engine::Prefs::SetInt(k().controlPref, 0);
    Settings* s = MakeSettings();
    EXPECT_EQ(car::Settings().speedUnit, car::SpeedUnit::MilesPerHour) << "the stored unit holds from the start";
    EXPECT_EQ(car::Settings().mobileController, car::MobileControllerType::TouchScreenButtons);
    struct Case {
        int control;
        car::MobileControllerType expected;
    };
    // The order matters: 7 runs straight after 2, so still finding Gyro shows that the unknown
    // number changed nothing.
    for (const Case& c : {Case{1, car::MobileControllerType::SteeringWheel}, Case{2, car::MobileControllerType::Gyro},
                          Case{7, car::MobileControllerType::Gyro} /* unknown keeps the last */}) {
        s->OnToggleControls(c.control);
        EXPECT_EQ(car::Settings().mobileController, c.expected) << "control " << c.control;
    }
    s->OnSpeedMeterType(0);
    EXPECT_EQ(car::Settings().speedUnit, car::SpeedUnit::KilometersPerHour);
    // Runs after the switch to kilometres, so an unknown unit falling back to the miles stored at
    // the start would be noticed.
    s->OnSpeedMeterType(5);
    EXPECT_EQ(car::Settings().speedUnit, car::SpeedUnit::KilometersPerHour) << "an unknown unit changes nothing";
    car::ResetSettings();
}
}  // namespace
