/*
 * Edits a small profile in the preferences and reads it back for display. PlayerProfile stores
 * each text and each picture choice under a prefix plus a number. PlayerProfileSO builds the same
 * keys from its own prefix strings, so the two sets must match. UpdateProfile then shows picture
 * groups 0 and 1 as avatar and flag, and texts 0 and 1 as name and age.
 */
#include "game/menu/PlayerProfile.h"

#include <algorithm>

#include "engine/core/Text.h"
#include "engine/persist/PreferenceStore.h"
#include "game/menu/PlayerProfileSO.h"
#include "game/menu/UpdateProfile.h"

namespace Tovrin {

namespace {
std::string NameAgeKey(int i) {
    return std::string(PlayerProfile::userNameAgePref) + std::to_string(i);
}
std::string DetailsKey(int g) {
    return std::string(PlayerProfile::userDetailsPref) + std::to_string(g);
}
}  // namespace

void PlayerProfile::OnStart() {
    // The marker separates the first run from later ones. Later runs fill the fields from storage;
    // the first run stores the texts the fields already hold, which become the defaults, including
    // the age read below.
    if (engine::Prefs::GetInt(pfSetup) == 1) {
        for (size_t i = 0; i < inputFields.size(); ++i)
            if (inputFields[i])
                inputFields[i]->SetTextWithoutNotify(engine::Prefs::GetString(NameAgeKey(static_cast<int>(i))));
        if (profilePanel) profilePanel->SetActive(false);
    } else {
        for (size_t i = 0; i < inputFields.size(); ++i) OnInputField(static_cast<int>(i));
        if (profilePanel) profilePanel->SetActive(true);
        engine::Prefs::SetInt(pfSetup, 1);
    }
    for (size_t g = 0; g < selects.size(); ++g) {
        // OnSelectButton works on the group in index, so the loop sets it for each one. It also
        // writes the same choice back and leaves index on the last group.
        index = static_cast<int>(g);
        OnSelectButton(engine::Prefs::GetInt(DetailsKey(index)));
    }
    // A stored age that is not a whole number (edited by hand) starts the buttons from the youngest.
    int age = 0;
    if (!engine::TryParseInt(engine::Prefs::GetString(NameAgeKey(1)), age)) age = 5;
    currentAge = age;
}

void PlayerProfile::OnInputField(int i) {
    if (i < 0 || i >= static_cast<int>(inputFields.size()) || !inputFields[i]) return;
    engine::Prefs::SetString(NameAgeKey(i), inputFields[i]->text());
    inputFields[i]->SetTextWithoutNotify(engine::Prefs::GetString(NameAgeKey(i)));
}

// Clears each list before marking the choice: 2 enables select[2], hides unSelected[2] and shows
// selected[2]. The lists are optional and may differ in length. A choice outside them marks
// nothing but is still stored, and GetSprite answers it with an empty name.
void PlayerProfile::OnSelectButton(int choice) {
    if (index < 0 || index >= static_cast<int>(selects.size())) return;
    Select& s = selects[index];
    const auto fits = [choice](size_t n) { return choice >= 0 && choice < static_cast<int>(n); };
    if (!s.select.empty()) {
        for (auto& img : s.select)
            if (img) img->SetEnabled(false);
        if (fits(s.select.size()) && s.select[choice]) s.select[choice]->SetEnabled(true);
    }
    if (!s.unSelected.empty()) {
        for (auto& o : s.unSelected)
            if (o) o->SetActive(true);
        if (fits(s.unSelected.size()) && s.unSelected[choice]) s.unSelected[choice]->SetActive(false);
    }
    if (!s.selected.empty()) {
        for (auto& o : s.selected)
            if (o) o->SetActive(false);
        if (fits(s.selected.size()) && s.selected[choice]) s.selected[choice]->SetActive(true);
    }
    engine::Prefs::SetInt(DetailsKey(index), choice);
}

void PlayerProfile::OnIncrementAgeButton() {
    // The cap also pulls down a larger stored age, so 120 becomes 99 at the first press, while the
    // decrement does nothing at 5 or below.
    currentAge = std::min(currentAge + 1, 99);
    UpdateAge();
}

void PlayerProfile::OnDecrementAgeButton() {
    if (currentAge > 5) {
        currentAge -= 1;
        UpdateAge();
    }
}

// Needs the age field at index 1 and saves through OnInputField, so a pressed age is stored
// exactly like a typed one.
void PlayerProfile::UpdateAge() {
    if (inputFields.size() < 2 || !inputFields[1]) return;
    inputFields[1]->SetTextWithoutNotify(std::to_string(currentAge));
    OnInputField(1);
}

}  // namespace Tovrin

std::string PlayerProfileSO::GetString(int i) const {
    return engine::Prefs::GetString(userNameAgePref + std::to_string(i));
}

std::string PlayerProfileSO::GetSprite(int g) const {
    if (g < 0 || g >= static_cast<int>(profileDetails.size())) return {};
    const auto& sprites = profileDetails[g].sprites;
    const int choice = engine::Prefs::GetInt(userDetailsPref + std::to_string(g));
    if (choice < 0 || choice >= static_cast<int>(sprites.size())) return {};
    return sprites[choice];
}

void UpdateProfile::UpdatePlayerProfile() {
    if (!profileSO) return;
    if (avatar) avatar->SetSprite(profileSO->GetSprite(0));
    if (flag) flag->SetSprite(profileSO->GetSprite(1));
    if (nameText) nameText->text = profileSO->GetString(0);
    if (ageText) ageText->text = "Age: " + profileSO->GetString(1);
}
