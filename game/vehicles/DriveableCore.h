#pragma once
// Small records the vehicles share: hand and foot targets, the NPC driver slot, door and one-shot
// sounds, the two-sprite toggle button and one character look of the walking clone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Avatar;
namespace ui {
class Button;
}
}  // namespace engine

namespace vcam {
class CameraBrain;
class VirtualCamera;
}  // namespace vcam

class AnimationEvents;
class DriverSO;

namespace Driveable::Core {

struct DriveableButtons {
    engine::Ref<engine::ui::Button> enterButton;  // first child: the advertisement badge
    engine::Ref<engine::ui::Button> exitButton;
};

struct TPSCharacter {
    engine::Ref<engine::Transform> tpsCharacterController;  // the walking character
    engine::Template tpsGetToDriveableCharacter;            // the clone that walks to a vehicle
    engine::Ref<vcam::CameraBrain> brainFollowCamera;
    engine::Ref<vcam::VirtualCamera> vFollowCamera;
    engine::Ref<vcam::VirtualCamera> vEnterExitCamera;
};

// HUD canvases and camera rigs shown per control mode; the first tps object carries the
// third-person camera.
struct CameraCanvas {
    std::vector<engine::Ref<engine::SceneObject>> tps, car, bike, heli;
};

struct DriverIK {
    engine::Ref<engine::Transform> leftHandIK, rightHandIK, leftFootIK, rightFootIK;
};

struct Driver {
    DriverSO* driverSO = nullptr;  // empty = no NPC driver
    engine::Ref<engine::Transform> driverTransform;
    std::string seatedState;  // the pose a seated NPC holds (astride a bike); empty: his model's own
};

struct DoorOpenCloseSounds {
    std::shared_ptr<engine::AudioClip> openAudioClip, closeAudioClip;
    engine::Ref<engine::AudioSource> audioSource;
    // Overlapping plays are fine (a door slammed while it still creaks open).
    void PlayAudioClip(const std::shared_ptr<engine::AudioClip>& audioClip) const;
};

struct OneShotAudio {
    std::vector<std::shared_ptr<engine::AudioClip>> audioClips;
    engine::Ref<engine::AudioSource> audioSource;
    // A random clip over whatever plays; the pitch drifts a little from play to play.
    void PlayAudioClip() const;
    // A random clip replacing what plays.
    void PlayNormalAudioClip() const;

private:
    std::shared_ptr<engine::AudioClip> PickAndDetune() const;
};

struct ToggleButton {
    engine::Ref<engine::ui::Button> button;
    std::string offSprite, onSprite;
    bool toggled = false;
    void Toggle(const std::function<void()>& onToggle, const std::function<void()>& offToggle);
};

// The NPC model a vehicle seats, with the parts the pull-out choreography drives.
struct SeatedNpc {
    engine::SceneObject* model = nullptr;
    engine::Animator* animator = nullptr;
    AnimationEvents* events = nullptr;
};
// Seats NPC model `driverIndex` of the driver data at its seat, hands and feet on `ik`. An index the
// data does not list, or a template that is not registered, seats nobody and logs a warning naming
// `who`, worded with `role` and `vehicle` ("driver", "car").
SeatedNpc SeatNpc(const Driver& driver, int driverIndex, const DriverIK& ik, const std::string& who, const char* role,
                  const char* vehicle);

struct GetToDriveable {
    engine::Ref<engine::SceneObject> model;
    std::shared_ptr<const engine::Avatar> avatar;
    void SetActiveDriveable(engine::Animator* animator) const;
};

}  // namespace Driveable::Core
