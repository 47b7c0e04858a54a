// How the window groups a frame's meshes into draw calls: instanced by mesh, texture, mirroring and
// lighting, see-through ones one by one, plus the sky, lines, particles and the shadow pass.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "app/window/DrawPlan.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace app::window {
namespace {
using engine::DrawItem;
using engine::DrawKind;

class DrawPlanTest : public testing::Test {
protected:
    std::shared_ptr<engine::Mesh> cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    std::shared_ptr<engine::Mesh> sphere = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Sphere);
    engine::Material standard{"Standard"}, unlit{"Unlit/Color"}, glass{"Transparent/Diffuse"};
    engine::RenderFrame frame;

    DrawItem& Add(const engine::Mesh* mesh, const engine::Material* m = nullptr) {
        DrawItem d;
        d.kind = DrawKind::Mesh;
        d.mesh = mesh;
        d.material = m ? m : &standard;
        frame.items.push_back(d);
        return frame.items.back();
    }
    void OneCameraSeesAll(engine::CameraClearFlags clear = engine::CameraClearFlags::SolidColor) {
        engine::CameraView v;
        v.clearFlags = clear;
        v.firstVisible = static_cast<int>(frame.visible.size());
        for (size_t i = 0; i < frame.items.size(); ++i) frame.visible.push_back(static_cast<int>(i));
        v.visibleCount = static_cast<int>(frame.items.size());
        frame.cameras.push_back(v);
    }
    int64_t Triangles(const engine::Mesh& m) const { return static_cast<int64_t>(m.triangles().size() / 3); }
};

TEST_F(DrawPlanTest, MeshesShareADrawByKeyAndSeeThroughOnesDrawAlone) {
    for (int i = 0; i < 5; ++i) Add(cube.get()).color = engine::Color(0.1f * static_cast<float>(i), 0, 0, 1);
    Add(sphere.get());
    Add(cube.get(), &unlit);                                              // unlit: its own group
    Add(cube.get()).localToWorld = engine::Matrix4x4::Scale({-1, 1, 1});  // mirrored: another
    Add(cube.get()).color.a = 0.5f;                                       // see-through, one by one
    Add(cube.get(), &glass);
    Add(cube.get(), &glass);
    OneCameraSeesAll();
    const DrawCounts instanced = CountDraws(frame, Submission::Instanced, false);
    // cubes, sphere, unlit cube, mirrored cube, then three see-through draws.
    EXPECT_EQ(instanced.drawCalls, 4 + 3);
    EXPECT_EQ(instanced.meshItems, 11);
    EXPECT_EQ(instanced.triangles, 10 * Triangles(*cube) + Triangles(*sphere));
    const DrawCounts naive = CountDraws(frame, Submission::OnePerObject, false);
    EXPECT_EQ(naive.drawCalls, 11);
    EXPECT_EQ(naive.triangles, instanced.triangles);
}

TEST_F(DrawPlanTest, TexturesSplitGroupsAndEmptyTexturesDoNot) {
    auto brick = engine::Texture2D::SolidColor("Brick", engine::Color(0.6f, 0.3f, 0.2f, 1));
    auto empty = std::make_shared<engine::Texture2D>("Empty", 4, 4);  // no pixels set
    Add(cube.get());
    Add(cube.get()).mainTexture = brick.get();
    Add(cube.get()).mainTexture = brick.get();
    Add(cube.get()).mainTexture = empty.get();  // nothing to sample: drawn like an untextured one
    OneCameraSeesAll();
    EXPECT_EQ(CountDraws(frame, Submission::Instanced, false).drawCalls, 2);
}

TEST_F(DrawPlanTest, SkyLinesParticlesAndTheShadowPassAddTheirDraws) {
    Add(cube.get());
    Add(cube.get());
    Add(sphere.get()).castShadows = false;
    Add(sphere.get(), &glass);  // see-through things cast no shadow
    DrawItem line;
    line.kind = DrawKind::Line;
    line.count = 2;
    frame.items.push_back(line);
    DrawItem puff;
    puff.kind = DrawKind::Particles;
    puff.count = 3;
    frame.items.push_back(puff);
    OneCameraSeesAll(engine::CameraClearFlags::Skybox);
    const DrawCounts plain = CountDraws(frame, Submission::Instanced, false);
    EXPECT_EQ(plain.drawCalls, 3 /* cubes, sphere, glass */ + 1 /* sky */ + 1 /* lines */ + 1 /* particles */);
    const DrawCounts shadowed = CountDraws(frame, Submission::Instanced, true);
    EXPECT_EQ(shadowed.drawCalls, plain.drawCalls + 1) << "the two cubes cast in one draw";
    EXPECT_EQ(shadowed.triangles, plain.triangles + 2 * Triangles(*cube));
    EXPECT_EQ(CountDraws(frame, Submission::OnePerObject, true).drawCalls, 4 + 3 + 2);
}

TEST_F(DrawPlanTest, EachCameraCountsWhatItSees) {
    Add(cube.get());
    Add(sphere.get());
    OneCameraSeesAll();
    engine::CameraView second;
    second.clearFlags = engine::CameraClearFlags::Depth;
    second.firstVisible = static_cast<int>(frame.visible.size());
    frame.visible.push_back(1);
    second.visibleCount = 1;
    frame.cameras.push_back(second);
    const DrawCounts counts = CountDraws(frame, Submission::Instanced, false);
    EXPECT_EQ(counts.drawCalls, 3);
    EXPECT_EQ(counts.meshItems, 3);
}

}  // namespace
}  // namespace app::window

namespace app::window {
namespace {

TEST(SceneTarget, TheViewIsDrawnAtTheWindowSizeTimesTheScale) {
    struct Case {
        int width, height;
        float scale;
        int expectWidth, expectHeight;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : std::vector<Case>{
             {1280, 720, 1.0f, 1280, 720},
             {1280, 720, 0.75f, 960, 540},
             {1920, 1080, 0.85f, 1632, 918},
             {2400, 1080, 0.5f, 1200, 540},
             {1280, 720, 0.1f, 320, 180},   // never below a quarter
             {1280, 720, 3.0f, 1280, 720},  // never above the window
             {1280, 720, nan, 1280, 720},   // a broken setting draws at full size, not nothing
             {1, 1, 0.25f, 1, 1},           // a tiny window keeps a pixel
             {0, 0, 1.0f, 1, 1},            // a minimised one too
         }) {
        const TargetSize t = SceneTargetSize(c.width, c.height, c.scale);
        EXPECT_EQ(t.width, c.expectWidth) << c.width << "x" << c.height << " at " << c.scale;
        EXPECT_EQ(t.height, c.expectHeight) << c.width << "x" << c.height << " at " << c.scale;
    }
}

// A street of police cars at night and the player's car at the far end: the player's beam keeps
// its slot, the rest go to the lamps nearest the camera; the sun never takes one.
TEST(PixelLights, ImportantLightsComeFirstThenTheNearest) {
    auto light = [](engine::LightType type, float z, float range, bool important) {
        engine::LightItem l;
        l.type = type;
        l.position = {0, 1, z};
        l.range = range;
        l.important = important;
        return l;
    };
    using engine::LightType;
    const std::vector<engine::LightItem> lights = {
        light(LightType::Directional, 0, 0, false),  // 0: the sun
        light(LightType::Point, 10, 9, false),       // 1
        light(LightType::Point, 4, 9, false),        // 2: nearest
        light(LightType::Spot, 80, 28, true),        // 3: the player's beam, far away
        light(LightType::Point, 30, 9, false),       // 4
        light(LightType::Spot, 6, 28, false),        // 5: a long reach makes it near
    };
    std::vector<std::pair<float, int>> order;
    PickPixelLights(lights, engine::Vector3::zero, 3, order);
    ASSERT_EQ(order.size(), 5u) << "every lamp but the sun is listed";
    EXPECT_EQ(order[0].second, 3);
    EXPECT_EQ(order[1].second, 5);
    EXPECT_EQ(order[2].second, 2);
    PickPixelLights(lights, engine::Vector3::zero, 0, order);
    EXPECT_EQ(order.size(), 5u);
    PickPixelLights(lights, engine::Vector3::zero, 8, order);  // more slots than lamps: all, best first
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0].second, 3);
    EXPECT_EQ(order[4].second, 4);
}

}  // namespace
}  // namespace app::window
