/*
 * Leaves the bootstrap scene at once, from the component's start hook.
 */
#include "game/flow/SceneLoad.h"

#include "engine/core/Engine.h"

void SceneLoad::OnStart() { engine::SceneManager::LoadScene(1); }
