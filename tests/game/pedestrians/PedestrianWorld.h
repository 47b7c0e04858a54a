#pragma once
// A small street for the pedestrian tests: long footpath strips (area "Footpath") with solid
// ground under them, the real "Pedestrian" template, a spawner that walks it and a player.
#include <gtest/gtest.h>

#include <string>

#include "content/Layers.h"
#include "content/pedestrians/Pedestrians.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/BoxCollider.h"
#include "game/core/GameDataAssets.h"
#include "game/pedestrians/AIContoller.h"
#include "game/pedestrians/CreateAI.h"
#include "tests/support/HeadlessWorld.h"

namespace pedestrians_test {

constexpr int kFootpath = 3;

class PedestrianWorld : public testing_support::WorldTest {
protected:
    void SetUp() override {
        RegisterGameDataAssetTypes();
        content::RegisterLayers();
        ASSERT_TRUE(engine::NavMesh::SetAreaName(kFootpath, "Footpath"));
        content::RegisterPedestrianTemplates();
        engine::Prefs::DeleteAll();
    }
    void TearDown() override { engine::Prefs::DeleteAll(); }

    static std::string DensityKey() {
        return engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup)->pedestriansDensityPref;
    }

    // A footpath slab: solid for physics and footpath for the navigation bake (top at y = 0.1).
    engine::SceneObject* Footpath(const std::string& name, engine::Vector3 center, engine::Vector3 size) {
        engine::SceneObject* o = Make(name);
        o->transform()->SetPosition({center.x, 0.1f - size.y * 0.5f, center.z});
        o->transform()->SetLocalScale(size);
        o->AddComponent<engine::BoxCollider>();
        o->AddComponent<engine::NavMeshSource>()->SetBox(engine::Vector3::zero, engine::Vector3::one, kFootpath);
        o->SetLayer(content::layers::kFootpath);
        return o;
    }
    void Bake() { ASSERT_TRUE(engine::NavMesh::Build()); }

    // The spawner (density as stored, nothing stored when negative) and a player in a vehicle.
    AIContoller* Spawner(float density, engine::Vector3 playerAt = engine::Vector3::zero) {
        if (density >= 0) engine::Prefs::SetFloat(DensityKey(), density);
        player = Make("PlayerCar", playerAt);
        engine::SceneObject* o = Make("Pedestrians");
        auto* c = o->AddComponent<AIContoller>();
        c->areaPrefabs.push_back({"Footpath", kFootpath, {engine::FindTemplate("Pedestrian")}});
        c->SetPlayer(player->transform());
        Step();  // settings applied before the first frame
        return c;
    }
    engine::SceneObject* Make(const std::string& name, engine::Vector3 at = engine::Vector3::zero) {
        engine::SceneObject* o = WorldTest::Make(name);
        o->transform()->SetPosition(at);
        return o;
    }

    engine::SceneObject* player = nullptr;
};

}  // namespace pedestrians_test
