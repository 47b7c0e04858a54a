/*
 * Keeps the head count that emitters test before each spawn and that departing pedestrians lower
 * again. The cap is read from the stored preference at start and after each settings save, while
 * the transform people gather around comes from a tag lookup or from the active-player event. Two
 * records run side by side: a plain counter, raised by the emitter and lowered through
 * HumanDestroyed, and a list of references that is pruned of removed objects whenever it is added
 * to or counted.
 */
#include "game/pedestrians/AIContoller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"

engine::Ref<AIContoller> AIContoller::manager;

int AIContoller::StoredDensity() {
    // The gameplay controller's setup record: one instance per asset path for the process.
    const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    if (!setup || setup->pedestriansDensityPref.empty()) return 0;
    const float stored = engine::Prefs::GetFloat(setup->pedestriansDensityPref, 0.0f);
    // A whole number of people: the stored float truncated; nonsense reads as nobody.
    if (!std::isfinite(stored) || stored <= 0) return 0;
    // The upper limit is applied while the value is still a float, so the conversion to int stays
    // in range: 12.9 gives 12, 50000 gives 10000.
    return static_cast<int>(std::min(stored, 10000.0f));
}

void AIContoller::OnCreate() {
    manager = this;
}

void AIContoller::OnStart() {
    DefaultSettingsOnSystemMemory();
    // Until the game names what the player controls, people gather around the walker.
    if (!player)
        if (engine::SceneObject* p = engine::FindWithTag("Player")) player = p->transform();
}

void AIContoller::OnEnable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Register(&activePlayerBinding);
    Tovrin::Events::EventBus<OnSettingSave>::Register(&settingSaveBinding);
}

void AIContoller::OnDisable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Deregister(&activePlayerBinding);
    Tovrin::Events::EventBus<OnSettingSave>::Deregister(&settingSaveBinding);
}

void AIContoller::SetPlayer(engine::Transform* newPlayer) {
    // An event without a player keeps the previous transform, so spawning and culling still have a
    // centre to measure from.
    if (newPlayer) player = newPlayer;
}

void AIContoller::DefaultSettingsOnSystemMemory() {
    // Lowering the cap removes nobody: with 8 people out and a new cap of 5, emitters wait until
    // the count has fallen to 4.
    maxHumans = StoredDensity();
    announcedFull_ = false;
}

const std::vector<engine::Template>* AIContoller::GetPrefabsForArea(int areaIndex) const {
    // The first pair with this index decides, even when its list is empty; a later pair for the
    // same area is not looked at.
    for (const AreaPrefabPair& pair : areaPrefabs)
        if (pair.areaIndex == areaIndex) return pair.prefabs.empty() ? nullptr : &pair.prefabs;
    return nullptr;
}

void AIContoller::HumanDestroyed() {
    currentHumans = std::max(0, currentHumans - 1);
    announcedFull_ = false;
}

void AIContoller::AddMember(engine::SceneObject* pedestrian) {
    if (!pedestrian) return;
    // Gone ones are dropped here so the list never grows past the population.
    std::erase_if(members_, [](const engine::Ref<engine::SceneObject>& m) { return !m || m->destroyPending(); });
    members_.emplace_back(pedestrian);
}

int AIContoller::MembersInScene() const {
    // Objects already marked for destruction count as gone. Pruning happens inside a const method,
    // which is why the list is mutable.
    std::erase_if(members_, [](const engine::Ref<engine::SceneObject>& m) { return !m || m->destroyPending(); });
    return static_cast<int>(members_.size());
}

void AIContoller::AnnounceIfFull() {
    // Logs once per filling: the flag is cleared when somebody leaves or the cap is read again, so
    // refilling the freed place logs again.
    if (announcedFull_ || maxHumans <= 0 || currentHumans < maxHumans) return;
    announcedFull_ = true;
    engine::Log::Info("Pedestrians: the city has its " + std::to_string(maxHumans) + " people");
}

void AIContoller::OnApplicationQuit() {
    engine::Log::Info("Pedestrians at quit: " + std::to_string(currentHumans) + " counted, " +
                      std::to_string(MembersInScene()) + " in the city, density " + std::to_string(maxHumans));
}

void AIContoller::ActivePlayer(Driveable::Core::OnActivePlayer e) {
    SetPlayer(e.player.get());
}

void AIContoller::SettingSaved() {
    DefaultSettingsOnSystemMemory();
}
