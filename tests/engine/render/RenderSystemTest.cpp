// The frame's draw list: what reaches the renderer, per camera, and the environment with it.
#include <cmath>

#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::RenderTest;

namespace {
// Checks the frame that is built from the scene and handed to the renderer. Each test sets up
// objects, steps the world, then reads the frame and the counters of the null renderer, which
// records what it was given. The frame holds shared lists of items, line points, billboards and
// lights, and each camera refers to a range of them. The last tests cover fog and quality settings
// without drawing. This helper casts by reference, so it throws if another kind of renderer is
// installed.
NullRenderer& Null() {
    return dynamic_cast<NullRenderer&>(RenderSystem::Get().renderer());
}
}  // namespace

TEST_F(RenderTest, DrawListHoldsVisibleRenderersOnly) {
    // Of the six cubes this one passes every test. The others each fail for one reason: behind the
    // camera, past the far plane at 100, disabled, inactive, or on a masked layer.
    MeshRenderer* front = MakeCube("Front", {0, 0, 10});
    MakeCube("Behind", {0, 0, -10});
    MakeCube("Far", {0, 0, 500});
    MakeCube("Disabled", {0, 0, 12})->SetEnabled(false);
    MakeCube("Inactive", {0, 0, 12})->gameObject()->SetActive(false);
    MakeCube("Culled", {0, 0, 12}, 5);
    // The mask has one bit for each layer. Clearing bit 5 hides layer 5 from this camera and
    // leaves the other layers visible.
    camera->cullingMask = ~(1 << 5);
    auto red = std::make_shared<Material>();
    red->SetColor(Color::red);
    front->SetSharedMaterial(red);
    Step();
    const RenderFrame& f = RenderSystem::Get().frame();
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].rendererId, front->GetInstanceID());
    EXPECT_EQ(f.items[0].kind, DrawKind::Mesh);
    EXPECT_EQ(f.items[0].mesh, front->GetComponent<MeshFilter>()->sharedMesh.get());
    EXPECT_EQ(f.items[0].color, Color::red);
    EXPECT_TRUE(f.items[0].localToWorld.GetPosition() == Vector3(0, 0, 10));
    EXPECT_EQ(Null().lastDrawnRendererIds(), std::vector<int32_t>{front->GetInstanceID()});
    // Each Step submits one frame, so one step and then two more make three.
    EXPECT_EQ(Null().framesSubmitted(), 1);
    Step(2);
    EXPECT_EQ(Null().framesSubmitted(), 3);
    // Building the list has to read the shared material. Going through material() would put a copy
    // in the slot, named with the instance suffix, and renderers would stop sharing it.
    EXPECT_EQ(red->name, "") << "drawing never gives a renderer its own material";
    EXPECT_EQ(front->sharedMaterial(), red);
}

TEST_F(RenderTest, EachCameraListsWhatItSeesAndSharedItemsAppearOnce) {
    Camera* rear = MakeCamera("Rear", {0, 0, 0}, 180, false);
    // Cameras are listed by rising depth and not by creation. The order here is -1 for the top
    // one, the main camera with its default, then 1 and 2.
    rear->depth = 1;
    Camera* top = MakeCamera("Top", {0, 0, 0}, 0, false);
    top->transform()->SetEulerAngles({-90, 0, 0});  // looking up
    top->depth = -1;
    // This camera stands at z = -5 and looks along +z. The front cube is 15 units ahead of it,
    // while the back cube at z = -10 is behind it.
    Camera* chase = MakeCamera("Chase", {0, 0, -5}, 0, false);
    chase->depth = 2;
    MeshRenderer* front = MakeCube("Front", {0, 0, 10});
    MeshRenderer* back = MakeCube("Back", {0, 0, -10});
    MeshRenderer* above = MakeCube("Above", {0, 40, 0});
    Step();
    const RenderFrame& f = RenderSystem::Get().frame();
    ASSERT_EQ(f.cameras.size(), 4u);
    const int32_t order[] = {top->GetInstanceID(), camera->GetInstanceID(), rear->GetInstanceID(),
                             chase->GetInstanceID()};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.cameras[i].cameraId, order[i]) << "cameras in depth order";
    // Two steps lead from a camera to its items: the camera has a start and a count within the
    // visible list, and each entry there is an index into the items. This lets several cameras
    // refer to one item, so three items serve four entries.
    auto seen = [&](int cam) {
        std::vector<int32_t> ids;
        for (int i = 0; i < f.cameras[cam].visibleCount; ++i)
            ids.push_back(f.items[f.visible[f.cameras[cam].firstVisible + i]].rendererId);
        return ids;
    };
    EXPECT_EQ(seen(0), std::vector<int32_t>{above->GetInstanceID()});
    EXPECT_EQ(seen(1), std::vector<int32_t>{front->GetInstanceID()});
    EXPECT_EQ(seen(2), std::vector<int32_t>{back->GetInstanceID()});
    EXPECT_EQ(seen(3), std::vector<int32_t>{front->GetInstanceID()});
    EXPECT_EQ(f.items.size(), 3u) << "the front cube seen by two cameras is one item";
    EXPECT_EQ(f.visible.size(), 4u);
    EXPECT_EQ(Null().lastCameraCount(), 4);
}

TEST_F(RenderTest, LinesParticlesLightsAndEnvironmentReachTheFrame) {
    SceneObject* guide = Make("Guide");
    auto* line = guide->AddComponent<LineRenderer>();
    line->SetPositionCount(3);
    line->SetPosition(0, {0, 0, 5});
    line->SetPosition(1, {1, 0, 6});
    line->SetPosition(2, {2, 0, 7});
    // The width runs evenly from start to end along the points. With 0.2 at the first and 0 at the
    // last of three, the middle one gets 0.1.
    line->startWidth = 0.2f;
    line->endWidth = 0.0f;
    // Valid positions are 0 to 2. This one is refused with an error and does not lengthen the
    // line, which still has three points in the frame.
    line->SetPosition(3, {9, 9, 9});
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Line on 'Guide': position 3 is outside the 3 points of the line"));

    SceneObject* smoke = Make("Smoke");
    smoke->transform()->SetPosition({0, 0, 20});
    auto* ps = smoke->AddComponent<ParticleSystem>();
    // With no speed and no radius the particles stay at the emitter, so their exact position can
    // be checked below.
    ps->main.startSpeed = 0;
    ps->shape.radius = 0;
    ps->emission.rateOverTime = 60;

    SceneObject* sun = Make("Sun");
    auto* light = sun->AddComponent<Light>();
    light->type = LightType::Directional;
    light->color = Color::yellow;
    Make("Lamp")->AddComponent<Light>()->SetEnabled(false);

    RenderSettings::current().fog = true;
    RenderSettings::current().fogColor = Color::gray;
    QualitySettings::SetQualityLevel(0);

    Step(10);
    const RenderFrame& f = RenderSystem::Get().frame();
    ASSERT_EQ(f.items.size(), 2u);
    const DrawItem* lineItem = nullptr;
    const DrawItem* smokeItem = nullptr;
    // The conditional picks which of the two pointers to set. With two items in total, both
    // pointers are non-null only if one is a line and the other is not.
    for (const DrawItem& i : f.items) (i.kind == DrawKind::Line ? lineItem : smokeItem) = &i;
    ASSERT_TRUE(lineItem && smokeItem);
    ASSERT_EQ(lineItem->count, 3);
    // The points of different lines share one array, so a point is found by adding its number to
    // the item's first index. Billboards work in the same way.
    EXPECT_TRUE(f.linePoints[lineItem->first + 2].position == Vector3(2, 0, 7));
    EXPECT_FLOAT_EQ(f.linePoints[lineItem->first].width, 0.2f);
    EXPECT_FLOAT_EQ(f.linePoints[lineItem->first + 1].width, 0.1f);
    EXPECT_EQ(smokeItem->kind, DrawKind::Particles);
    EXPECT_EQ(smokeItem->count, ps->particleCount());
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_TRUE(f.billboards[smokeItem->first].position == Vector3(0, 0, 20)) << "still particles sit at the emitter";
    // The disabled lamp is left out, so the sun is the only light in the list.
    ASSERT_EQ(f.lights.size(), 1u);
    EXPECT_EQ(f.lights[0].type, LightType::Directional);
    EXPECT_EQ(f.lights[0].color, Color::yellow);
    EXPECT_TRUE(f.environment.fog);
    EXPECT_EQ(f.quality.level, 0);
    EXPECT_EQ(Null().lastLineCount(), 1);
    EXPECT_EQ(Null().lastParticleSystemCount(), 1);
    EXPECT_EQ(Null().lastBillboardCount(), ps->particleCount());
    EXPECT_EQ(Null().lastLightCount(), 1);
}

TEST_F(RenderTest, ASteadySceneBuildsTheSameListFrameAfterFrame) {
    // The x positions run from -2 to 2 and the depths from 10 to 29, which keeps all twenty cubes
    // in view.
    for (int i = 0; i < 20; ++i) MakeCube("Cube" + std::to_string(i), {static_cast<float>(i % 5) - 2, 0, 10.0f + i});
    Step();
    const RenderFrame& f = RenderSystem::Get().frame();
    const size_t items = f.items.size();
    // The address of the first item is compared after further steps. It stays the same only if the
    // list is refilled in place and not allocated anew.
    const auto* storage = f.items.data();
    Step(5);
    EXPECT_EQ(f.items.size(), items);
    EXPECT_EQ(f.items.data(), storage) << "the list reuses its storage";
    EXPECT_EQ(items, 20u);
}

TEST_F(RenderTest, CachedWorldBoundsFollowMovesOfTheObjectAndItsParent) {
    MeshRenderer* cube = MakeCube("Cube", {0, 0, 10});
    Step();
    EXPECT_NEAR(cube->bounds().center.z, 10.0f, 1e-4f);
    // From here on the bounds are read without a Step, so the cached box has to notice each change
    // by itself at the moment it is read.
    cube->transform()->SetPosition({3, 0, 10});
    EXPECT_NEAR(cube->bounds().center.x, 3.0f, 1e-4f) << "a move of the object itself";
    SceneObject* holder = SceneObject::Create("Holder");
    cube->transform()->SetParent(holder->transform(), true);
    holder->transform()->SetPosition({0, 5, 0});
    EXPECT_NEAR(cube->bounds().center.y, 5.0f, 1e-4f) << "a move of a parent";
    holder->transform()->SetLocalScale({2, 2, 2});
    EXPECT_NEAR(cube->bounds().extents.x, 1.0f, 1e-4f) << "a scale of a parent (unit cube, half extent 0.5)";
    // The cube is copied before its bounds are widened, so the primitive keeps its own box.
    auto big = std::make_shared<Mesh>(*Mesh::CreatePrimitive(PrimitiveType::Cube));
    big->SetBounds(Bounds(Vector3::zero, Vector3(4, 4, 4)));
    cube->GetComponent<MeshFilter>()->sharedMesh = big;
    // The mesh box has size 4, so a half extent of 2, and the parent's scale of 2 doubles it to 4.
    // A cache that watched the transform alone would still give 1.
    EXPECT_NEAR(cube->bounds().extents.x, 4.0f, 1e-4f) << "a new mesh with the transform unchanged";
    Step();
    ASSERT_EQ(RenderSystem::Get().frame().items.size(), 1u);
    EXPECT_NEAR(RenderSystem::Get().frame().items[0].worldBounds.extents.x, 4.0f, 1e-4f);
}

TEST_F(RenderTest, ANullRendererThatShowsNothingGetsNoDrawListUnlessOneIsAsked) {
    MakeCube("Cube", {0, 0, 10});
    // With false the null renderer asks for no frames, so stepping neither builds a list nor
    // submits one. BuildFrame skips that question and fills the list anyway.
    RenderSystem::Get().SetRenderer(std::make_unique<NullRenderer>(false));
    Step(3);
    EXPECT_EQ(Null().framesSubmitted(), 0);
    EXPECT_TRUE(RenderSystem::Get().frame().items.empty());
    RenderSystem::Get().BuildFrame();
    EXPECT_EQ(RenderSystem::Get().frame().items.size(), 1u) << "an explicit build still lists what is seen";
}

TEST(RenderSettingsFog, FactorFollowsTheMode) {
    testing_support::HeadlessWorld world;
    RenderSettings& s = RenderSettings::current();
    EXPECT_FALSE(s.fog);
    // The factor is the share of the surface colour that remains: 1 means no fog, 0 means fog
    // alone. With fog switched off it is 1 at any distance.
    EXPECT_FLOAT_EQ(s.FogFactor(1000), 1.0f);
    s.fog = true;
    s.fogStartDistance = 10;
    s.fogEndDistance = 110;
    s.fogDensity = 0.02f;
    // Linear fog at 60 gives (110 - 60) / (110 - 10) = 0.5, and values outside 0 to 1 are clamped.
    // Exponential fog uses density times distance, 0.02 * 50 = 1, as the negative exponent. The
    // squared mode gives the same at 50, so the case at 100 tells them apart: 2 squared is 4.
    struct Case {
        FogMode mode;
        float distance, factor;
    } cases[] = {{FogMode::Linear, 0, 1},
                 {FogMode::Linear, 60, 0.5f},
                 {FogMode::Linear, 200, 0},
                 {FogMode::Exponential, 50, std::exp(-1.0f)},
                 {FogMode::ExponentialSquared, 50, std::exp(-1.0f)},
                 {FogMode::ExponentialSquared, 100, std::exp(-4.0f)}};
    for (const Case& c : cases) {
        s.fogMode = c.mode;
        EXPECT_NEAR(s.FogFactor(c.distance), c.factor, 1e-5f) << static_cast<int>(c.mode) << " at " << c.distance;
    }
}

TEST(Quality, LevelsSetShadowsAndAntiAliasing) {
    testing_support::HeadlessWorld world;
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    QualitySettings::SetQualityLevel(0, true);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::Disable);
    EXPECT_EQ(QualitySettings::antiAliasing(), 0);
    // The second argument allows expensive changes. With false the shadows follow the new level,
    // but anti-aliasing keeps the 0 from level 0.
    QualitySettings::SetQualityLevel(1, false);
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::HardOnly);
    EXPECT_EQ(QualitySettings::antiAliasing(), 0) << "anti-aliasing waits for an expensive change";
    // An unknown level is not clamped to the highest one; the current level stays and a warning is
    // logged.
    QualitySettings::SetQualityLevel(7);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "Quality level 7 does not exist; level 1 is kept"));
    // A request goes down to the nearest supported count of 0, 2, 4 or 8. So 3 becomes 2, 6
    // becomes 4, 16 becomes 8 and a negative number becomes 0.
    const int asked[] = {0, 1, 2, 3, 4, 6, 8, 16, -4};
    const int got[] = {0, 0, 2, 2, 4, 4, 8, 8, 0};
    for (int i = 0; i < 9; ++i) {
        QualitySettings::SetAntiAliasing(asked[i]);
        EXPECT_EQ(QualitySettings::antiAliasing(), got[i]) << asked[i];
    }
    QualitySettings::SetShadows(ShadowQuality::All);
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::All);
    // The count is limited to 4, so 9 is lowered and not refused.
    QualitySettings::SetVSyncCount(9);
    EXPECT_EQ(QualitySettings::vSyncCount(), 4);
    // The 3-D view's resolution scale stays between a quarter and full size, whatever is asked.
    const float scales[][2] = {{0.85f, 0.85f}, {1.0f, 1.0f},   {2.0f, 1.0f},
                               {0.1f, 0.25f},  {-1.0f, 0.25f}, {std::nanf(""), 1.0f}};
    // NaN needs its own rule because every ordered comparison with it is false, so comparing
    // against the limits does not settle it. It falls back to full size.
    for (const auto& c : scales) {
        QualitySettings::SetResolutionScale(c[0]);
        EXPECT_FLOAT_EQ(QualitySettings::resolutionScale(), c[1]) << c[0];
    }
}
