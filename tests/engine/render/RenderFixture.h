#pragma once
// A main camera at the origin looking down +z (60 degrees, near 0.3, far 100, 1280 x 720 screen)
// and unit cubes placed in front of it, behind it or wherever a test needs them.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/HeadlessWorld.h"

namespace render_test {

class RenderTest : public testing_support::WorldTest {
protected:
    engine::Camera* camera = nullptr;
    void SetUp() override { camera = MakeCamera("Main Camera", {0, 0, 0}, 0, true); }

    engine::Camera* MakeCamera(const std::string& name, engine::Vector3 pos, float yaw, bool main) {
        engine::SceneObject* o = Make(name);
        if (main) o->SetTag("MainCamera");
        o->transform()->SetPosition(pos);
        o->transform()->SetEulerAngles({0, yaw, 0});
        auto* c = o->AddComponent<engine::Camera>();
        c->farClipPlane = 100;
        return c;
    }
    engine::MeshRenderer* MakeCube(const std::string& name, engine::Vector3 pos, int layer = 0) {
        engine::SceneObject* o = Make(name);
        o->transform()->SetPosition(pos);
        o->SetLayer(layer);
        o->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
        return o->AddComponent<engine::MeshRenderer>();
    }
};

}  // namespace render_test
