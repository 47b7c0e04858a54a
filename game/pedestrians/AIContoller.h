#pragma once
// The scene's pedestrian population: which templates walk which navigation area, how many people
// may be out at once (the stored pedestrian density, a whole number), how many are, and what the
// player controls now. Emitters (CreateAI) ask it before every spawn; the last one created is the
// scene's `manager`.
//
// The count goes up once per spawned pedestrian and comes down exactly once when that pedestrian
// leaves the scene, whether it was culled far away or destroyed some seconds after dying, so kills
// never fill the city's places for good.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

namespace engine {
class Transform;
class SceneObject;
}  // namespace engine

struct AreaPrefabPair {
    std::string areaName;  // for reading the data only
    int areaIndex = 0;     // navigation area 0..31
    std::vector<engine::Template> prefabs;
};

class AIContoller final : public engine::Component {
public:
    static engine::Ref<AIContoller> manager;

    std::vector<AreaPrefabPair> areaPrefabs;
    int maxHumans = 8;
    int currentHumans = 0;
    engine::Ref<engine::Transform> player;

    // A null transform is ignored.
    void SetPlayer(engine::Transform* newPlayer);
    // maxHumans from the stored density (no stored density: nobody).
    void DefaultSettingsOnSystemMemory();
    // The templates of the first pair for the area; null when there is none or its list is empty.
    const std::vector<engine::Template>* GetPrefabsForArea(int areaIndex) const;
    // One counted pedestrian has gone; never below zero.
    void HumanDestroyed();

    // The stored pedestrian density as a whole number of people (0 when none is stored).
    static int StoredDensity();

    // Counted pedestrians still in the scene (dead ones included until they are removed).
    void AddMember(engine::SceneObject* pedestrian);
    int MembersInScene() const;
    // The counted pedestrians in spawn order; entries of removed ones read empty.
    const std::vector<engine::Ref<engine::SceneObject>>& Members() const { return members_; }

private:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;
    void ActivePlayer(Driveable::Core::OnActivePlayer e);
    void SettingSaved();

    mutable std::vector<engine::Ref<engine::SceneObject>> members_;
    bool announcedFull_ = false;
    friend class CreateAI;
    void AnnounceIfFull();

    Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer> activePlayerBinding{this, &AIContoller::ActivePlayer};
    Tovrin::Events::EventBinding<OnSettingSave> settingSaveBinding{this, &AIContoller::SettingSaved};
};
