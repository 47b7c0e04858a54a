#include "content/Content.h"
#include "content/scenes/Scenes.h"
#include "content/services/ServicesScreens.h"
#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "game/flow/AssetLoader.h"
#include "game/flow/AudioManager.h"
#include "game/flow/SceneLoad.h"
#include "game/flow/SoundManager.h"
#include "game/menu/ProfileReader.h"
#include "game/menu/RunMode.h"
#include "game/menu/Tweaks.h"

namespace content {
using engine::SceneObject;

namespace {
// The persistent managers live in the first scene; copies in later scenes destroy themselves.
void BuildPersistentManagers() {
    SceneObject* sound = SceneObject::Create("SoundManager");
    sound->SetActive(false);  // wired before it wakes, as content would be
    auto* music = SceneObject::Create("Music", sound->transform())->AddComponent<engine::AudioSource>();
    music->loop = true;
    music->playOnAwake = false;
    auto* effects = SceneObject::Create("Effects", sound->transform())->AddComponent<engine::AudioSource>();
    effects->playOnAwake = false;
    auto* sm = sound->AddComponent<SoundManager>();
    sm->bgAudioSource = music;
    sm->sfxAudioSource = effects;
    AssignSoundManagerClips(*sm);
    sound->SetActive(true);

    SceneObject* assets = SceneObject::Create("AssetLoader");
    assets->AddComponent<AssetLoader>()->AssetReferences = {kCityEnvironmentLabel};

    SceneObject* audio = SceneObject::Create("AudioManager");
    audio->AddComponent<Tovrin::AudioSystem::AudioManager>();

    BuildAdsOverlay();

    SceneObject* tweaks = SceneObject::Create("Tweaks");
    tweaks->SetActive(false);
    // The game's own log lines stay on where someone reads them.
    tweaks->AddComponent<Tweaks>()->debugMode = RunMode::Development() || RunMode::KeepsLogs();
    tweaks->SetActive(true);

    // The performance overlay shows in development runs.
    SceneObject* profiler = SceneObject::Create("ProfileReader");
    profiler->AddComponent<ProfileReader>()->SetEnabled(RunMode::Development());
}
}  // namespace

// Build index 0: the first scene of every run. It holds the managers and moves on at once.
void BuildBootstrapScene() {
    BuildPersistentManagers();
    SceneObject* bootstrap = SceneObject::Create("Bootstrap");
    bootstrap->AddComponent<SceneLoad>();
}

}  // namespace content
