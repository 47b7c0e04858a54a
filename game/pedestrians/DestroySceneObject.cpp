/*
 * Checks on each update whether its object is far from the player and out of sight, and if so
 * destroys it. Culling and OnDestroy both go through ReleasePlace, whose flag turns the second
 * call into a no-op, so the population count drops by one per person.
 */
#include "game/pedestrians/DestroySceneObject.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "game/pedestrians/AIContoller.h"

bool DestroySceneObject::ReleasePlace() {
    if (!human || released_) return false;
    released_ = true;
    if (AIContoller* m = AIContoller::manager.get()) m->HumanDestroyed();
    return true;
}

void DestroySceneObject::OnUpdate() {
    AIContoller* m = AIContoller::manager.get();
    if (!m || !m->player) return;
    const engine::Vector3 offset = transform()->position() - m->player->position();
    // Squared lengths are compared, which avoids a square root: the default 150 gives a limit of
    // 22500.
    if (offset.SqrMagnitude() <= clearDistance * clearDistance) return;
    if (const engine::Renderer* body = myBody.get(); body && body->isVisible()) return;
    ReleasePlace();
    engine::Destroy(myRoot ? myRoot.get() : gameObject());
}

void DestroySceneObject::OnDestroy() {
    // Destroyed with its root some seconds after a death, or with the scene: the place comes back.
    ReleasePlace();
}
