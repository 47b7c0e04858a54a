/*
 * Builds the profile editor and the main menu card that opens it, along with the named sprites the
 * card shows. BuildProfilePanel puts a PlayerProfile on the menu object and hands it the input
 * fields and the highlight images; BuildProfileCard puts an UpdateProfile on the card and points
 * it at the asset from ProfileAsset. The Done button joins the two: it hides the panel, then tells
 * the UpdateProfile objects it finds to refresh. RegisterMenuSprites has to run before the card is
 * built, because the card asks for Avatar_0 and Flag_0 by name.
 */
#include <string>

#include "content/menu/MenuParts.h"
#include "engine/core/Engine.h"
#include "engine/core/Text.h"
#include "engine/ui/Canvas.h"
#include "game/core/ScreenType.h"
#include "game/menu/MenuInput.h"
#include "game/menu/PlayerProfile.h"
#include "game/menu/PlayerProfileSO.h"
#include "game/menu/UpdateProfile.h"

namespace content::menu {
using engine::Color;
using engine::SceneObject;
using engine::Transform;
using ui::Place;
namespace pal = palette;

namespace {
// Our own pictures: four drivers (skin, hair, shirt) and four made-up regional flags (three bands).
struct AvatarLook {
    // DrawAvatar paints skin, hair and shirt only. The backdrop is used as the colour of the
    // picture's button and of its registered sprite.
    Color backdrop, skin, hair, shirt;
};
// The row number ties everything together: row i is sprite Avatar_i, button Avatar i and Highlight
// i, so reordering the rows changes which picture a given index shows.
const AvatarLook kAvatars[4] = {
    {Color(0.2f, 0.45f, 0.7f, 1), Color(0.96f, 0.8f, 0.66f, 1), Color(0.3f, 0.18f, 0.1f, 1),
     Color(0.9f, 0.3f, 0.2f, 1)},
    {Color(0.55f, 0.3f, 0.6f, 1), Color(0.55f, 0.36f, 0.24f, 1), Color(0.08f, 0.07f, 0.07f, 1),
     Color(0.95f, 0.8f, 0.2f, 1)},
    {Color(0.2f, 0.55f, 0.4f, 1), Color(0.86f, 0.66f, 0.5f, 1), Color(0.85f, 0.7f, 0.3f, 1),
     Color(0.2f, 0.3f, 0.75f, 1)},
    {Color(0.75f, 0.45f, 0.2f, 1), Color(0.4f, 0.26f, 0.18f, 1), Color(0.5f, 0.5f, 0.52f, 1),
     Color(0.15f, 0.6f, 0.55f, 1)},
};
// The bands run from top to bottom. The middle one also stands for the whole flag as the colour of
// sprite Flag_i.
const Color kFlags[4][3] = {
    {Color(0.1f, 0.5f, 0.5f, 1), Color(0.98f, 0.6f, 0.15f, 1), Color(0.1f, 0.5f, 0.5f, 1)},
    {Color(0.45f, 0.2f, 0.6f, 1), Color(0.95f, 0.95f, 0.95f, 1), Color(0.2f, 0.65f, 0.3f, 1)},
    {Color(0.85f, 0.75f, 0.2f, 1), Color(0.15f, 0.25f, 0.55f, 1), Color(0.85f, 0.75f, 0.2f, 1)},
    {Color(0.7f, 0.15f, 0.2f, 1), Color(0.1f, 0.1f, 0.12f, 1), Color(0.95f, 0.95f, 0.95f, 1)},
};

// The asset is a function static, so the pointer BuildProfileCard stores stays valid when the
// scene is built again, and the empty check keeps the names from being added twice. Group 0 holds
// the avatars and group 1 the flags, the same numbering as g in BuildProfilePanel.
PlayerProfileSO& ProfileAsset() {
    static PlayerProfileSO so;
    if (so.profileDetails.empty()) {
        so.profileDetails.resize(2);
        for (int i = 0; i < 4; ++i) {
            so.profileDetails[0].sprites.push_back("Avatar_" + std::to_string(i));
            so.profileDetails[1].sprites.push_back("Flag_" + std::to_string(i));
        }
    }
    return so;
}

// The numbers are laid out for a picture 100 units wide and scaled by k. With size 50, k is 0.5,
// so the head becomes 20 by 20 and sits 6 above the centre. Head and hair overlap between y 24 and
// 32 at full scale, so keep the order in which they are made.
void DrawAvatar(Transform* parent, const AvatarLook& a, float size) {
    const float k = size / 100.0f;
    ui::Panel("Shirt", parent, Place::Center({0, -32 * k}, {70 * k, 36 * k}), a.shirt);
    ui::Panel("Neck", parent, Place::Center({0, -10 * k}, {16 * k, 12 * k}), a.skin);
    ui::Panel("Head", parent, Place::Center({0, 12 * k}, {40 * k, 40 * k}), a.skin);
    ui::Panel("Hair", parent, Place::Center({0, 30 * k}, {44 * k, 12 * k}), a.hair);
    ui::Panel("EyeL", parent, Place::Center({-8 * k, 14 * k}, {5 * k, 5 * k}), Color(0.1f, 0.1f, 0.12f, 1));
    ui::Panel("EyeR", parent, Place::Center({8 * k, 14 * k}, {5 * k, 5 * k}), Color(0.1f, 0.1f, 0.12f, 1));
}

// Each band is a third of the height, centred one third above, on, or below the middle. For a
// height of 64 the centres are about 21.3, 0 and -21.3. Taking the array by reference makes the
// compiler insist on exactly three bands.
void DrawFlag(Transform* parent, const Color (&bands)[3], engine::Vector2 size) {
    for (int b = 0; b < 3; ++b)
        ui::Panel("Band" + std::to_string(b), parent, Place::Center({0, size.y / 3 * (1 - b)}, {size.x, size.y / 3}),
                  bands[b]);
}

engine::ui::InputField* Field(const std::string& name, Transform* parent, const Place& place, const std::string& text,
                              int limit) {
    auto* bg = ui::Image(name, parent, place, Color(0.06f, 0.07f, 0.1f, 1));
    auto* field = bg->gameObject()->AddComponent<engine::ui::InputField>();
    field->targetGraphic = bg;
    auto* label = ui::Label("Text", bg->transform(), Place::Fill(), "", 28, pal::kText);
    field->textComponent = label;
    field->characterLimit = limit;
    // Comes last, so the label and the length limit are already in place when the first text
    // arrives.
    field->SetTextWithoutNotify(text);
    return field;
}
}  // namespace

void RegisterMenuSprites() {
    RegisterSettingSprites();
    for (int i = 0; i < 4; ++i) {
        // A registered sprite is one flat colour with a size. The faces and bands are separate
        // panels, so only the colour reaches whoever loads the sprite by name.
        engine::ui::Sprites::Register("Avatar_" + std::to_string(i), {96, 96}, kAvatars[i].backdrop);
        engine::ui::Sprites::Register("Flag_" + std::to_string(i), {72, 48}, kFlags[i][1]);
    }
}

// Returns the panel and not its canvas, because opening and closing are done by switching the
// panel.
SceneObject* BuildProfilePanel(Transform* menuObject) {
    SceneObject* canvas = ui::Canvas("ProfileCanvas", 600);
    SceneObject* panel = ui::Panel("ProfilePanel", canvas->transform(), Place::Fill(), Color(0, 0, 0, 0.72f));
    SceneObject* card = ui::Panel("Card", panel->transform(), Place::Center({0, 0}, {1000, 560}), pal::kCard);
    Transform* c = card->transform();
    ui::Label("Title", c, Place::Center({0, 235}, {700, 56}), "Your driver profile", 38, pal::kText);

    auto* profile = menuObject->gameObject()->AddComponent<Tovrin::PlayerProfile>();
    profile->profilePanel = panel;
    ui::Label("NameTitle", c, Place::Center({-330, 160}, {220, 40}), "Name", 26, pal::kDimText);
    auto* name = Field("NameField", c, Place::Center({-80, 160}, {300, 56}), "Driver", 16);
    ui::Label("AgeTitle", c, Place::Center({170, 160}, {120, 40}), "Age", 26, pal::kDimText);
    auto* age = Field("AgeField", c, Place::Center({310, 160}, {90, 56}), "18", 2);
    auto* minus = ui::Button("AgeDown", c, Place::Center({230, 160}, {52, 52}), "-", pal::kMuted, 30);
    auto* plus = ui::Button("AgeUp", c, Place::Center({390, 160}, {52, 52}), "+", pal::kMuted, 30);
    // The order is fixed: OnInputField(0) below means the name and OnInputField(1) the age, and
    // the age handler reads inputFields[1].
    profile->inputFields = {name, age};

    UpdateProfile* card0 = nullptr;
    (void)card0;
    const char* groups[2] = {"Avatars", "Flags"};
    // Sized before the loop, which indexes it by group while adding four highlights to each.
    profile->selects.resize(2);
    engine::Ref<Tovrin::PlayerProfile> ref(profile);
    for (int g = 0; g < 2; ++g) {
        const float y = g == 0 ? 40.0f : -110.0f;
        ui::Label(std::string(groups[g]) + "Title", c, Place::Center({-400, y}, {160, 40}), g == 0 ? "Picture" : "Flag",
                  26, pal::kDimText);
        SceneObject* row = ui::Panel(groups[g], c, Place::Center({60, y}, {700, 130}));
        for (int i = 0; i < 4; ++i) {
            // Made before the button, with the same centre but 14 units larger each way, so a rim
            // of 7 units shows round the chosen picture. The centres are at -255, -85, 85 and 255.
            auto* highlight = ui::Image("Highlight" + std::to_string(i), row->transform(),
                                        Place::Center({-255.0f + 170.0f * i, 0}, {132, 122}), pal::kAccent);
            // The rim must not take the pointer from the button it surrounds.
            highlight->raycastTarget = false;
            highlight->SetEnabled(false);
            profile->selects[g].select.push_back(highlight);
            auto* b = ui::Button((g == 0 ? "Avatar" : "Flag") + std::to_string(i), row->transform(),
                                 Place::Center({-255.0f + 170.0f * i, 0}, {118, 108}), "",
                                 g == 0 ? kAvatars[i].backdrop : pal::kCardLight);
            if (g == 0)
                DrawAvatar(b->transform(), kAvatars[i], 100);
            else
                DrawFlag(b->transform(), kFlags[i], {96, 64});
            // The group is set first, since OnSelectButton is given only the position within it.
            OnClick(b, [ref, g, i] {
                MenuInput::PlayButtonSound();
                if (!ref) return;
                ref->OnSelectIndex(g);
                ref->OnSelectButton(i);
            });
        }
    }
    auto* done = ui::Button("Done", c, Place::Center({0, -225}, {240, 64}), "Done", pal::kGreen, 30);
    name->onEndEdit.AddListener([ref](const std::string&) {
        if (ref) ref->OnInputField(0);
    });
    // Text that does not parse leaves currentAge as it was. The field is read after OnInputField
    // has run, so a change made there is the one that counts. The two-character limit keeps typed
    // ages at 99 or below.
    age->onEndEdit.AddListener([ref](const std::string&) {
        if (ref) {
            ref->OnInputField(1);
            int a = 0;
            if (engine::TryParseInt(ref->inputFields[1]->text(), a)) ref->currentAge = a;
        }
    });
    OnClick(minus, [ref] {
        if (ref) ref->OnDecrementAgeButton();
    });
    OnClick(plus, [ref] {
        if (ref) ref->OnIncrementAgeButton();
    });
    engine::Ref<SceneObject> panelRef(panel);
    OnClick(done, [panelRef] {
        MenuInput::PlayButtonSound();
        if (panelRef) panelRef->SetActive(false);
        for (auto* card : engine::FindObjectsOfType<UpdateProfile>()) card->UpdatePlayerProfile();
    });
    return panel;
}

void BuildProfileCard(Transform* mainMenu, SceneObject* profilePanel) {
    auto* card = ui::Button("ProfileCard", mainMenu, {{0, 1}, {0, 1}, {24, -66}, {360, 110}, {0, 1}}, "", pal::kCard);
    Transform* t = card->transform();
    // White leaves the sprite's own colour untinted.
    auto* avatar = ui::Image("Avatar", t, Place::Center({-122, 0}, {96, 96}), Color::white, "Avatar_0");
    // The card's picture: the chosen backdrop behind a plain driver silhouette.
    ui::Panel("Body", avatar->transform(), Place::Center({0, -28}, {64, 32}), Color(0.1f, 0.1f, 0.14f, 0.55f));
    ui::Panel("Head", avatar->transform(), Place::Center({0, 10}, {38, 38}), Color(0.1f, 0.1f, 0.14f, 0.55f));
    auto* flag = ui::Image("Flag", t, Place::Center({130, 22}, {72, 48}), Color::white, "Flag_0");
    ui::Panel("Band", flag->transform(), Place::Center({0, 16}, {72, 16}), Color(1, 1, 1, 0.35f));
    auto* nameText = ui::Label("Name", t, Place::Center({10, 20}, {180, 40}), "", 28, pal::kText);
    auto* ageText = ui::Label("Age", t, Place::Center({10, -22}, {180, 34}), "", 22, pal::kDimText);
    auto* update = card->gameObject()->AddComponent<UpdateProfile>();
    update->avatar = avatar;
    update->flag = flag;
    update->nameText = nameText;
    update->ageText = ageText;
    update->profileSO = &ProfileAsset();
    // One Ref serves both the card and the ProfileButton, which BuildMainMenu must have made
    // already for the lookup below to find it.
    engine::Ref<SceneObject> panelRef(profilePanel);
    OnClick(card, [panelRef] {
        MenuInput::PlayButtonSound();
        if (panelRef) panelRef->SetActive(true);
    });
    // The main menu's profile button opens the same editor.
    if (Transform* b = mainMenu->Find("ProfileButton"))
        OnClick(b->gameObject()->GetComponent<engine::ui::Button>(), [panelRef] {
            MenuInput::PlayButtonSound();
            if (panelRef) panelRef->SetActive(true);
        });
}

}  // namespace content::menu
