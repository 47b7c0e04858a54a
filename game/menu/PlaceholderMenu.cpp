/*
 * Keeps the Play button wired while the menu is enabled, using the stored token to remove that
 * same listener; a tap with the loading screen already open only plays the sound.
 */
#include "game/menu/PlaceholderMenu.h"

#include "engine/core/SceneObject.h"
#include "game/flow/SoundManager.h"

void PlaceholderMenu::OnEnable() {
    if (playButton) playToken_ = playButton->onClick.AddListener([this] { OnPlay(); });
}

void PlaceholderMenu::OnDisable() {
    if (playButton) playButton->onClick.RemoveListener(playToken_);
}

void PlaceholderMenu::OnStart() {
    if (auto* sm = SoundManager::Instance()) sm->PlayMenuBG();
}

void PlaceholderMenu::OnPlay() {
    if (auto* sm = SoundManager::Instance()) sm->PlayOnButtonSound();
    if (loadingScreen && !loadingScreen->activeSelf()) loadingScreen->SetActive(true);
}
