/*
 * Builds the settings window as a tree of UI objects and ties its widgets to a Settings component.
 * The Choices table feeds the stepped rows twice: RegisterSettingSprites turns its colours into
 * named sprites, and ChoiceRow gives the same names and labels to a row's setting. The row helpers
 * create widgets and hand back pointers; BuildSettingsScreen stores those in Settings and then
 * connects clicks and slider changes to its methods. Slider captions follow their sliders
 * directly, without passing through Settings.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "content/menu/MenuParts.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "game/core/ScreenType.h"
#include "game/menu/PanelFader.h"
#include "game/menu/Settings.h"

namespace content::menu {
using engine::Color;
using engine::SceneObject;
using engine::Transform;
using ui::Place;
namespace pal = palette;

namespace {
// labels[i] and colors[i] describe the same option, so both lists need the same length: sprites
// are registered by counting colours, but ChoiceRow asks for one per label.
struct ChoiceSet {
    const char* key;
    std::vector<std::string> labels;
    std::vector<Color> colors;
};

const std::vector<ChoiceSet>& Choices() {
    static const std::vector<ChoiceSet> sets = {
        {"Quality", {"Low", "Medium", "High"}, {Color(0.4f, 0.42f, 0.46f, 1), pal::kBlue, pal::kAccent}},
        {"Shadows", {"Off", "Hard", "Soft"}, {Color(0.4f, 0.42f, 0.46f, 1), pal::kBlue, pal::kAccent}},
        {"Resolution", {"100 %", "85 %", "75 %"}, {pal::kAccent, pal::kBlue, Color(0.4f, 0.42f, 0.46f, 1)}},
        {"Control", {"Arrow buttons", "Steering wheel", "Tilt"}, {pal::kBlue, pal::kAccent, pal::kGreen}},
        {"Map", {"Off", "On"}, {Color(0.4f, 0.42f, 0.46f, 1), pal::kGreen}},
        {"SpeedUnit", {"km/h", "mph"}, {pal::kBlue, pal::kAccent}},
        {"Vibration", {"Off", "On"}, {Color(0.4f, 0.42f, 0.46f, 1), pal::kGreen}},
    };
    return sets;
}

// The key must match exactly. An unknown one yields the first entry, so a mistyped key appears as
// a row offering Low, Medium and High, not as an error.
const ChoiceSet& Set(const std::string& key) {
    for (auto& s : Choices())
        if (key == s.key) return s;
    return Choices().front();
}

// Registration and lookup meet only through this name, so both must build it here: Quality with i
// = 2 gives Setting_Quality_2.
std::string SpriteName(const char* key, size_t i) {
    return std::string("Setting_") + key + "_" + std::to_string(i);
}

struct Row {
    Settings::Setting setting;
    engine::ui::Button* previous;
    engine::ui::Button* next;
};

// The key both names the row object and selects the ChoiceSet. The image spans x 80 to 320,
// leaving 12 units to each arrow: the left one ends at 68, the right one begins at 332.
Row ChoiceRow(Transform* panel, const std::string& key, const std::string& title, float y) {
    SceneObject* row = ui::Panel(key, panel, Place::Center({0, y}, {760, 64}));
    ui::Label("Title", row->transform(), Place::Center({-250, 0}, {260, 50}), title, 26, pal::kText);
    Row r{};
    r.previous = ui::Button("Previous", row->transform(), Place::Center({40, 0}, {56, 52}), "<", pal::kMuted, 30);
    r.next = ui::Button("Next", row->transform(), Place::Center({360, 0}, {56, 52}), ">", pal::kMuted, 30);
    const ChoiceSet& set = Set(key);
    auto* image =
        ui::Image("Choice", row->transform(), Place::Center({200, 0}, {240, 52}), Color::white, SpriteName(set.key, 0));
    r.setting.statusImage = image;
    // Option 0 is just the starting picture and text; no saved choice is read here. A set
    // therefore needs at least one label.
    r.setting.statusLabel = ui::Label("Label", image->transform(), Place::Fill(), set.labels[0], 24, pal::kText);
    for (size_t i = 0; i < set.labels.size(); ++i) r.setting.sprites.push_back(SpriteName(set.key, i));
    r.setting.labels = set.labels;
    return r;
}

std::string SliderText(float v, bool whole) {
    char buf[16];
    // A slider that is not whole holds a fraction: 0.75 prints as 75%, while a whole 175 stays
    // 175. Text beyond 15 characters would be cut off, not written past buf.
    std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.0f%%", static_cast<double>(whole ? v : v * 100));
    return buf;
}

struct SliderRow {
    engine::ui::Slider* slider;
    engine::ui::Text* value;
    bool whole;
    // Shows the value the slider holds now (it follows every change by itself afterwards).
    void ShowValue() const { value->text = SliderText(slider->value(), whole); }
};

// The step is in slider units, not displayed ones: 0.1 on a 0 to 1 slider moves the caption by 10
// points. The limits go to the slider alone; the two buttons do not check them.
SliderRow SliderLine(Transform* panel, const std::string& key, const std::string& title, float y, float min, float max,
                     bool whole, float step) {
    SceneObject* row = ui::Panel(key, panel, Place::Center({0, y}, {760, 64}));
    ui::Label("Title", row->transform(), Place::Center({-250, 0}, {260, 50}), title, 26, pal::kText);
    auto* slider = ui::SliderControl("Slider", row->transform(), Place::Center({130, 0}, {240, 16}), min, max, whole);
    auto* minus = ui::Button("Minus", row->transform(), Place::Center({-30, 0}, {52, 52}), "-", pal::kMuted, 30);
    auto* plus = ui::Button("Plus", row->transform(), Place::Center({290, 0}, {52, 52}), "+", pal::kMuted, 30);
    auto* value = ui::Label("Value", row->transform(), Place::Center({360, 0}, {70, 50}), "", 24, pal::kAccent);
    // The handlers outlive this function, so they copy the Refs and the step, and test a Ref
    // before using it; an empty one turns the click into nothing.
    engine::Ref<engine::ui::Slider> ref(slider);
    engine::Ref<engine::ui::Text> valueRef(value);
    OnClick(minus, [ref, step] {
        if (ref) ref->SetValue(ref->value() - step);
    });
    OnClick(plus, [ref, step] {
        if (ref) ref->SetValue(ref->value() + step);
    });
    slider->onValueChanged.AddListener([valueRef, whole](float v) {
        if (valueRef) valueRef->text = SliderText(v, whole);
    });
    return {slider, value, whole};
}

// An on/off pill: the lit and plain looks of both halves, one button that toggles.
engine::ui::Button* OnOffPill(Transform* panel, const std::string& key, const std::string& title, float y,
                              Settings::Status& on, Settings::Status& off) {
    // The two Status references are outputs. The click belongs to the whole pill, so its handler
    // cannot tell which half was pressed and has to toggle.
    SceneObject* row = ui::Panel(key, panel, Place::Center({0, y}, {760, 64}));
    ui::Label("Title", row->transform(), Place::Center({-250, 0}, {260, 50}), title, 26, pal::kText);
    auto* pill = ui::Button("Toggle", row->transform(), Place::Center({200, 0}, {300, 52}), "", pal::kCard);
    const char* halves[2] = {"On", "Off"};
    // Each half is 146 wide and centred 75 from the middle: the left covers -148 to -2, the right
    // 2 to 148, with a gap of 4 between them.
    for (int h = 0; h < 2; ++h) {
        const float x = h == 0 ? -75.0f : 75.0f;
        SceneObject* plain = ui::Panel(std::string(halves[h]) + "Plain", pill->transform(),
                                       Place::Center({x, 0}, {146, 48}), pal::kMuted);
        SceneObject* lit = ui::Panel(std::string(halves[h]) + "Lit", pill->transform(),
                                     Place::Center({x, 0}, {146, 48}), h == 0 ? pal::kGreen : pal::kRed);
        ui::Label("Text", pill->transform(), Place::Center({x, 0}, {146, 48}), h == 0 ? "ON" : "OFF", 24, pal::kText);
        Settings::Status& s = h == 0 ? on : off;
        s.selected = lit;
        s.unSelected = plain;
    }
    return pill;
}

// The status returns by value and the button through the reference, because the caller stores the
// first in Settings and wires the second later.
Settings::Status Tab(Transform* column, const std::string& name, const std::string& text, float y,
                     engine::ui::Button*& button) {
    button = ui::Button(name, column, Place::Center({0, y}, {220, 70}), "", pal::kMuted);
    Settings::Status s;
    s.unSelected = ui::Panel("Plain", button->transform(), Place::Fill(), pal::kMuted);
    s.selected = ui::Panel("Lit", button->transform(), Place::Fill(), pal::kBlue);
    ui::Label("Text", button->transform(), Place::Fill(), text, 26, pal::kText);
    return s;
}
}  // namespace

// Makes one sprite per colour in the table, 18 in all. Their size equals that of the Choice image
// in ChoiceRow, so change the two together.
void RegisterSettingSprites() {
    for (const ChoiceSet& set : Choices())
        for (size_t i = 0; i < set.colors.size(); ++i)
            engine::ui::Sprites::Register(SpriteName(set.key, i), {240, 52}, set.colors[i]);
}

// The main menu root and the menu object must not be null, as both are dereferenced unchecked. The
// returned root holds the widgets, while the component they drive sits on the menu object.
SceneObject* BuildSettingsScreen(Transform* canvas, Transform* mainMenuRoot, SceneObject* menuObject) {
    SceneObject* root = ScreenRoot("Settings", canvas, static_cast<int>(ScreenType::Settings));
    Transform* t = root->transform();
    auto* group = root->AddComponent<engine::ui::CanvasGroup>();
    ui::Panel("Shade", t, Place::Fill(), Color(0, 0, 0, 0.55f));
    SceneObject* window = ui::Panel("Window", t, Place::Center({0, 0}, {1140, 580}), pal::kCard);
    Transform* w = window->transform();
    ui::Label("Title", w, Place::Center({0, 250}, {600, 60}), "Settings", 40, pal::kText);

    // The component lives on the always-active menu object so the first-run defaults are written
    // the first time the menu opens, whether or not the player looks at this screen.
    auto* s = menuObject->AddComponent<Settings>();

    SceneObject* tabs = ui::Panel("Tabs", w, Place::Center({-430, -10}, {240, 420}));
    engine::ui::Button *volumeTab, *controlTab, *graphicTab, *generalTab;
    // The button pointers are uninitialised until these calls set them, so tabNames can only be
    // built afterwards. Centres 100 apart and a height of 70 leave gaps of 30.
    s->volumeTabStatus = Tab(tabs->transform(), "Volume", "Sound", 150, volumeTab);
    s->controlTabStatus = Tab(tabs->transform(), "Control", "Controls", 50, controlTab);
    s->graphicTabStatus = Tab(tabs->transform(), "Graphic", "Graphics", -50, graphicTab);
    s->generalTabStatus = Tab(tabs->transform(), "General", "General", -150, generalTab);

    // All four panels cover the same rectangle and none is hidden here; which one shows is left to
    // Settings.
    auto panel = [&](const std::string& name) {
        return ui::Panel(name, w, Place::Center({120, -10}, {800, 440}), pal::kCardLight);
    };
    SceneObject* volume = panel("VolumePanel");
    SceneObject* control = panel("ControlPanel");
    SceneObject* graphic = panel("GraphicPanel");
    SceneObject* general = panel("GeneralPanel");
    s->volumePanel = volume;
    s->controlPanel = control;
    s->graphicsPanel = graphic;
    s->generalPanel = general;

    SliderRow music = SliderLine(volume->transform(), "Music", "Music volume", 150, 0, 1, false, 0.1f);
    SliderRow sfx = SliderLine(volume->transform(), "Effects", "Effects volume", 70, 0, 1, false, 0.1f);
    // Both volumes start at 100%. The Settings handlers are attached further down, so this
    // starting value cannot reach them.
    music.slider->SetValueWithoutNotify(1);
    sfx.slider->SetValueWithoutNotify(1);
    s->musicSlider = music.slider;
    s->sfxSlider = sfx.slider;
    auto* musicPill = OnOffPill(volume->transform(), "MusicSwitch", "Music", -30, s->musicOnStatus, s->musicOffStatus);
    auto* sfxPill = OnOffPill(volume->transform(), "EffectsSwitch", "Effects", -110, s->sfxOnStatus, s->sfxOffStatus);

    Row controlRow = ChoiceRow(control->transform(), "Control", "Driving controls", 120);
    s->controlSetting = controlRow.setting;
    const char* schemes[3] = {"Arrows", "Wheel", "Tilt"};
    // Names and pointers run in parallel, in the order of the Control labels in the table. The
    // pointers aim at fields of the component, so the loop fills it directly.
    Settings::Status* schemeStatus[3] = {&s->arrowStatus, &s->steeringStatus, &s->tiltStatus};
    for (int i = 0; i < 3; ++i) {
        SceneObject* card =
            ui::Panel(schemes[i], control->transform(), Place::Center({-220.0f + 220.0f * i, -60}, {190, 150}));
        schemeStatus[i]->unSelected = ui::Panel("Plain", card->transform(), Place::Fill(), pal::kMuted);
        schemeStatus[i]->selected = ui::Panel("Lit", card->transform(), Place::Fill(), pal::kAccent);
        ui::Label("Text", card->transform(), Place::Center({0, -50}, {180, 36}), schemes[i], 24, pal::kText);
        // A small drawing of each scheme: two arrows, a wheel rim, a tilted phone.
        if (i == 0) {
            ui::Panel("Left", card->transform(), Place::Center({-30, 15}, {40, 40}), pal::kText);
            ui::Panel("Right", card->transform(), Place::Center({30, 15}, {40, 40}), pal::kText);
        } else if (i == 1) {
            ui::Panel("Rim", card->transform(), Place::Center({0, 15}, {70, 70}), pal::kText);
            ui::Panel("Hub", card->transform(), Place::Center({0, 15}, {50, 50}), pal::kCard);
            ui::Panel("Spoke", card->transform(), Place::Center({0, 15}, {70, 10}), pal::kText);
        } else {
            SceneObject* phone = ui::Panel("Phone", card->transform(), Place::Center({0, 15}, {80, 44}), pal::kText);
            phone->transform()->SetLocalEulerAngles({0, 0, 20});
        }
    }

    Row quality = ChoiceRow(graphic->transform(), "Quality", "Quality", 170);
    Row shadows = ChoiceRow(graphic->transform(), "Shadows", "Shadows", 105);
    Row resolution = ChoiceRow(graphic->transform(), "Resolution", "Resolution", 40);
    // Draw distance goes from 50 to 300 in 10 presses of 25, the two densities from 0 to 100 in 20
    // presses of 5.
    SliderRow far = SliderLine(graphic->transform(), "DrawDistance", "Draw distance", -30, 50, 300, true, 25);
    SliderRow traffic = SliderLine(graphic->transform(), "Traffic", "Traffic", -100, 0, 100, true, 5);
    SliderRow peds = SliderLine(graphic->transform(), "Pedestrians", "Pedestrians", -170, 0, 100, true, 5);
    s->graphicsSetting = quality.setting;
    s->shadowSetting = shadows.setting;
    s->resolutionSetting = resolution.setting;
    s->cameraFarSlider = far.slider;
    s->trafficDensitySlider = traffic.slider;
    s->PedestriansDensitySlider = peds.slider;

    Row map = ChoiceRow(general->transform(), "Map", "Minimap", 120);
    Row speed = ChoiceRow(general->transform(), "SpeedUnit", "Speed unit", 40);
    Row vibration = ChoiceRow(general->transform(), "Vibration", "Vibration", -40);
    s->mapSetting = map.setting;
    s->speedMeterSetting = speed.setting;
    s->vibrationSetting = vibration.setting;

    // Captions are created empty and their listeners write only on a change, so without this pass
    // they would stay blank until a slider moved. It must follow the starting volumes set above.
    for (const SliderRow* r : {&music, &sfx, &far, &traffic, &peds}) r->ShowValue();
    auto* ok = ui::Button("OK", w, Place::Center({470, -245}, {160, 64}), "OK", pal::kGreen, 30);

    engine::Ref<Settings> ref(s);
    // The helper captures by reference because it is used only during this function. The handler
    // it installs keeps its own copies of ref and fn, since clicks arrive after these locals are
    // gone.
    auto wire = [&](engine::ui::Button* b, void (Settings::*fn)()) {
        OnClick(b, [ref, fn] {
            if (ref) (ref.get()->*fn)();
        });
    };
    wire(controlRow.previous, &Settings::OnControlDecrement);
    wire(controlRow.next, &Settings::OnControlIncrement);
    wire(quality.previous, &Settings::OnQualityDecrement);
    wire(quality.next, &Settings::OnQualityIncrement);
    wire(shadows.previous, &Settings::OnShadowDecrement);
    wire(shadows.next, &Settings::OnShadowIncrement);
    wire(resolution.previous, &Settings::OnResolutionDecrement);
    wire(resolution.next, &Settings::OnResolutionIncrement);
    wire(map.previous, &Settings::OnMapDecrement);
    wire(map.next, &Settings::OnMapIncrement);
    wire(speed.previous, &Settings::OnSpeedMeterDecrement);
    wire(speed.next, &Settings::OnSpeedMeterIncrement);
    wire(vibration.previous, &Settings::OnVibrationDecerement);
    wire(vibration.next, &Settings::OnVibrationIncrement);
    wire(musicPill, &Settings::OnMusicMute);
    wire(sfxPill, &Settings::OnSFXMute);
    // The reported value is dropped: these handlers take no argument, and Settings already holds
    // the slider pointers stored above.
    auto slide = [&](engine::ui::Slider* sl, void (Settings::*fn)()) {
        sl->onValueChanged.AddListener([ref, fn](float) {
            if (ref) (ref.get()->*fn)();
        });
    };
    slide(music.slider, &Settings::OnMusicSlider);
    slide(sfx.slider, &Settings::OnSFXSlider);
    slide(far.slider, &Settings::OnCameraFarSlider);
    slide(traffic.slider, &Settings::OnTrafficDensitySlider);
    slide(peds.slider, &Settings::OnPedestriansDensitySlider);
    // These strings are keys for OnSettingTypeButton, not captions: the tab that reads Sound sends
    // Volume.
    const std::pair<engine::ui::Button*, const char*> tabNames[] = {
        {volumeTab, "Volume"}, {controlTab, "Control"}, {graphicTab, "Graphic"}, {generalTab, "General"}};
    for (auto [b, n] : tabNames) {
        std::string tabName = n;
        OnClick(b, [ref, tabName] {
            if (ref) ref->OnSettingTypeButton(tabName);
        });
    }

    auto* fader = root->AddComponent<PanelFader>();
    fader->settingsPanel = root;
    fader->_canvasGroup = group;
    fader->_duration = 0.4f;
    engine::Ref<PanelFader> faderRef(fader);
    engine::Ref<SceneObject> mainRef(mainMenuRoot->gameObject());
    // Settings gets its call before the fade begins. The Refs are tested separately, so the screen
    // still fades out when Settings is gone.
    OnClick(ok, [ref, faderRef, mainRef] {
        if (ref) ref->OnOKButton();
        if (faderRef) faderRef->FadeOut(mainRef.get());
    });
    // Opening the screen always starts on the general tab.
    fader->OnFadedInEvent.AddListener([ref] {
        if (ref) ref->OnSettingTypeButton("General");
    });
    return root;
}

}  // namespace content::menu
