/*
 * Hands the static volume and pause calls to the current engine's AudioSystem, which holds all the
 * state, and registers each created listener there, so that creation order settles which one
 * hears.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

float AudioListener::volume() {
    return AudioSystem::Get().masterVolume();
}
void AudioListener::SetVolume(float v) {
    AudioSystem::Get().SetMasterVolume(v);
}
bool AudioListener::pause() {
    return AudioSystem::Get().paused();
}
void AudioListener::SetPause(bool paused) {
    AudioSystem::Get().SetPaused(paused);
}
AudioListener* AudioListener::active() {
    return AudioSystem::Get().ActiveListener();
}
void AudioListener::OnCreate() {
    AudioSystem::Get().Register(this);
}

}  // namespace engine
