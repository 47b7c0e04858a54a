#include "game/pedestrians/CreateAI.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/pedestrians/AICharacterControl.h"
#include "game/pedestrians/AIContoller.h"
#include "game/pedestrians/DestroySceneObject.h"

void CreateAI::OnUpdate() {
    if (!createHumans) return;
    if (humanTimer <= 0) {
        TrySpawn(targetAreaIndex);
        humanTimer = InstantiateTime;
    } else {
        humanTimer = std::max(0.0f, humanTimer - engine::Time::deltaTime());
    }
}

engine::SceneObject* CreateAI::TrySpawn(int areaIndex) {
    AIContoller* m = AIContoller::manager.get();
    if (!m || areaIndex < 0 || areaIndex >= engine::NavMesh::AreaCount) return nullptr;
    const std::vector<engine::Template>* templates = m->GetPrefabsForArea(areaIndex);
    if (!templates) return nullptr;
    if (m->currentHumans >= m->maxHumans || !m->player) return nullptr;

    const engine::Vector3 around = m->player->position();
    const engine::Vector3 candidate = around + engine::Random::insideUnitSphere() * kSpawnRadius;
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(candidate, hit, kSpawnRadius, 1 << areaIndex)) return nullptr;
    // The nearest point of the area can lie past the ring when the candidate fell near its edge.
    if (engine::Vector3::Distance(hit.position, around) > kSpawnRadius) return nullptr;
    // Dead bodies keep a trigger collider: they still claim their space.
    static std::vector<engine::Collider*> near;  // every emitter's attempts share one list
    engine::Physics::OverlapSphereNonAlloc(hit.position, kPersonalSpace, near, engine::Physics::AllLayers,
                                           engine::QueryTriggerInteraction::Collide);
    for (engine::Collider* c : near)
        if (c->gameObject()->CompareTag("Human")) return nullptr;

    m->currentHumans += 1;
    const engine::Template& t =
        (*templates)[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(templates->size())))];
    engine::SceneObject* person = engine::Instantiate(t, hit.position, engine::Quaternion::identity);
    if (!person) {
        m->HumanDestroyed();  // a template that builds nothing takes no place
        return nullptr;
    }
    if (auto* ai = person->GetComponent<AICharacterControl>()) ai->areaIndex = areaIndex;
    // Whatever removes this person must give its place back, so it always carries the counter.
    auto* culling = person->GetComponent<DestroySceneObject>();
    if (!culling) culling = person->AddComponent<DestroySceneObject>();
    culling->human = true;
    m->AddMember(person);
    m->AnnounceIfFull();
    return person;
}
