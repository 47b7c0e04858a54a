#pragma once
// The ears of the scene: the first enabled listener (in creation order) hears for the player.
// With no enabled listener nothing is heard. The master volume and the pause switch are global.
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    static float volume();
    static void SetVolume(float v);  // 0..1, applied to everything that is heard
    static bool pause();
    // Freezes every source where it is; sources keep reporting that they play.
    static void SetPause(bool paused);
    static AudioListener* active();

protected:
    void OnCreate() override;
};

}  // namespace engine
