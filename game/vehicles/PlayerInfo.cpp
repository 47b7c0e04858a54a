/*
 * Passes a level failure to the GameManager, if one exists.
 */
#include "game/vehicles/PlayerInfo.h"

#include "game/gameplay/GameManager.h"

void PlayerInfo::LevelFailed() {
    if (GameManager* gm = GameManager::ExistingInstance()) gm->LevelFailed();
}
