// The in-game phone on the gameplay HUD: a phone button (P) slides it up; its home screen has two
// app icons, "Vehicles" (a car, a bike and the helicopter, each put in front of the player after a
// rewarded advertisement, free to get into) and "Characters" (every look of the roster, swapped in
// on foot after a rewarded advertisement).
#include <string>

#include "content/characters/Humanoid.h"
#include "content/gameplay/GameplayParts.h"
#include "content/ui/UiBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/KeyShortcut.h"
#include "game/vehicles/PhoneManager.h"

namespace content::gameplay {
using engine::Color;
using engine::SceneObject;
using engine::Vector2;

namespace {

const Color kPhoneBody(0.08f, 0.08f, 0.1f, 1);
const Color kPhoneGlass(0.13f, 0.17f, 0.25f, 1);
const Color kAppVehicles(0.95f, 0.55f, 0.15f, 1);
const Color kAppCharacters(0.3f, 0.7f, 0.45f, 1);

engine::ui::Button* Entry(const std::string& name, engine::Transform* page, int row, const std::string& label,
                          Color color) {
    return ui::Button(name, page, ui::Place::At({0.5f, 1}, {0, -105.0f - 80.0f * row}, {300, 66}), label, color, 26);
}

}  // namespace

void BuildPhone(engine::Transform* hud) {
    // The manager sits on a holder that stays up with the HUD, whether the phone shows or not.
    SceneObject* holder = ui::Panel("PhoneApp", hud, ui::Place::Fill());
    engine::Transform* inGame = holder->transform();
    engine::ui::Button* open = ui::Button("PhoneButton", inGame, ui::Place::At({0, 1}, {90, -180}, {150, 70}),
                                          "Phone [P]", Color(0.2f, 0.2f, 0.25f, 1), 24);
    open->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::P};

    // The phone: its first child is the sliding screen.
    SceneObject* phone = ui::Panel("Phone", inGame, ui::Place::Fill());
    SceneObject* body =
        ui::Panel("PhoneScreen", phone->transform(), ui::Place::At({0, 0.5f}, {230, -25}, {380, 620}), kPhoneBody);
    engine::Transform* b = body->transform();
    ui::Panel("Glass", b, ui::Place::At({0.5f, 0.5f}, {0, 10}, {350, 540}), kPhoneGlass);
    ui::Label("Clock", b, ui::Place::At({0.5f, 1}, {0, -28}, {300, 30}), "12:00", 20, Color(1, 1, 1, 0.8f));
    engine::ui::Button* close = ui::Button("CloseButton", b, ui::Place::At({0.5f, 0}, {0, 34}, {160, 48}), "Close [P]",
                                           Color(0.3f, 0.3f, 0.35f, 1), 22);
    close->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::P};

    SceneObject* home = ui::Panel("HomeScreen", b, ui::Place::At({0.5f, 0.5f}, {0, 10}, {350, 540}));
    engine::ui::Button* vehiclesIcon =
        ui::Button("VehiclesApp", home->transform(), ui::Place::At({0.5f, 1}, {-80, -110}, {140, 140}), "Vehicles",
                   kAppVehicles, 24);
    engine::ui::Button* charactersIcon =
        ui::Button("CharactersApp", home->transform(), ui::Place::At({0.5f, 1}, {80, -110}, {140, 140}), "People",
                   kAppCharacters, 24);

    auto page = [&](const std::string& name, const std::string& title, Color color) {
        SceneObject* p = ui::Panel(name, b, ui::Place::At({0.5f, 0.5f}, {0, 10}, {350, 540}), Color(0, 0, 0, 0.2f));
        ui::Label("Title", p->transform(), ui::Place::At({0.5f, 1}, {0, -50}, {320, 50}), title, 32, color);
        p->SetActive(false);
        return p;
    };
    SceneObject* vehiclesPage = page("VehiclesScreen", "Vehicles", kAppVehicles);
    SceneObject* charactersPage = page("CharactersScreen", "People", kAppCharacters);

    auto* manager = holder->AddComponent<PhoneManager>();
    manager->phone = phone;
    manager->phoneOpenButton = open;
    manager->phoneCloseButton = close;
    // Vehicles land on their wheels or skids a little ahead, clear of the player.
    manager->spawnDistance = 9;
    manager->spawnYOffset = 1.5f;
    // The first app is the home screen: it is what the phone shows on opening.
    manager->apps = {{"Home", home, nullptr, nullptr},
                     {"Vehicles", vehiclesPage, nullptr, vehiclesIcon},
                     {"Characters", charactersPage, nullptr, charactersIcon}};
    for (App& app : manager->apps)
        if (app.button) {
            engine::Ref<PhoneManager> m(manager);
            // Back to the home grid from a page.
            engine::ui::Button* back =
                ui::Button("BackButton", app.screen->transform(), ui::Place::At({0.5f, 0}, {0, 40}, {160, 48}), "Back",
                           Color(0.3f, 0.3f, 0.35f, 1), 22);
            back->onClick.AddListener([m] {
                if (m) m->OpenApp("Home");
            });
        }

    CheatCode vehicles;
    vehicles.code = "Vehicles";
    // The bike is the drivable bike the game registers; until there is one its button stays hidden.
    const engine::Template bike = engine::FindTemplate(kDriveableBikeTemplate);
    vehicles.objects = {engine::FindTemplate(DriveableCarTemplateName(0)), bike,
                        engine::FindTemplate(kDriveableHelicopterTemplate)};
    vehicles.buttons = {Entry("CarButton", vehiclesPage->transform(), 0, "Car  [AD]", kAppVehicles),
                        Entry("BikeButton", vehiclesPage->transform(), 1, "Bike  [AD]", kAppVehicles),
                        Entry("HelicopterButton", vehiclesPage->transform(), 2, "Helicopter  [AD]", kAppVehicles)};
    CheatCode people;
    people.code = CheatCode::kCharacterCode;
    int row = 0;
    for (const HumanoidLook& look : HumanoidRoster()) {
        people.objects.push_back(engine::FindTemplate(WalkerTemplateName(look.id)));
        people.buttons.push_back(Entry("Character" + std::to_string(look.id), charactersPage->transform(), row++,
                                       look.name + "  [AD]", kAppCharacters));
    }
    if (!bike) vehicles.buttons[1]->gameObject()->SetActive(false);
    manager->cheats = {vehicles, people};
    phone->SetActive(false);
}

}  // namespace content::gameplay
