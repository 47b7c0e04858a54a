/*
 * Gives input playback the position, heading, velocity and driving state of whatever object the
 * player controls now, or nothing when there is none to steer.
 */
#include "app/PlayerPilot.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/IDriveable.h"

namespace app {

std::optional<engine::PilotView> PlayerPilotView() {
    if (DriveableEnterExit::IsQuitting()) return std::nullopt;
    DriveableEnterExit* coordinator = DriveableEnterExit::ExistingInstance();
    if (!coordinator) return std::nullopt;
    engine::SceneObject* player = coordinator->GetActivePlayer();
    if (!player) return std::nullopt;
    if (engine::Transform* clone = coordinator->cloneCharacter.get(); clone && clone->gameObject() == player)
        return std::nullopt;
    engine::PilotView view;
    engine::Transform* t = player->transform();
    view.position = t->position();
    view.forward = t->forward();
    // The fallback when there is no main camera: looking where the player faces.
    view.viewForward = view.forward;
    if (engine::Camera* camera = engine::Camera::main()) view.viewForward = camera->transform()->forward();
    if (const engine::Rigidbody* body = player->GetComponent<engine::Rigidbody>()) view.velocity = body->velocity();
    // A current vehicle is not enough: driving is true only when the vehicle's root object is
    // itself the active player.
    if (Driveable::IDriveable* vehicle = coordinator->currentDriveable.get())
        view.driving = vehicle->Root() && vehicle->Root()->gameObject() == player;
    return view;
}

}  // namespace app
