// Scene dressing: weather presets, texture cycles, decorative paths, billboards, grids.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/menu/ActivateRandomSceneObject.h"
#include "game/menu/Billboard.h"
#include "game/menu/GridGenerator.h"
#include "game/menu/MovePathUpdateManager.h"
#include "game/menu/PlayAnimationFromController.h"
#include "game/menu/RandomTexture.h"
#include "game/menu/RandomTextureSwaper.h"
#include "game/menu/RuntimeMeshCombine.h"
#include "game/menu/UM_MovePathScript.h"
#include "game/menu/Weather.h"
#include "tests/game/menu/MenuFixture.h"

namespace {
using engine::Color;
using engine::SceneObject;
using engine::Vector3;

// Builds small scenes by hand, steps them and checks what the components leave behind in
// transforms, materials, render settings and stored preferences. Components that must find their
// fields filled are added to an inactive object, set up, and only then activated. MakeWeather
// derives each preset's values from its index, so a check can tell which preset was applied. The
// presets live in the fixture because the weather component is handed a pointer to them and must
// not outlive them.
class DressingTest : public menu_test::MenuTest {
protected:
    // Call it once per test: presets are appended and never cleared, so after a second call the
    // entries at the front would still point at the first sun.
    Tovrin::Weather* MakeWeather(int variants) {
        SceneObject* o = Make("Weather");
        // The object stays inactive until the lists and the preset pointer are in place, so
        // activation never meets a half-filled component.
        o->SetActive(false);
        auto* w = o->AddComponent<Tovrin::Weather>();
        sun = Make("Sun")->AddComponent<engine::Light>();
        for (int i = 0; i < variants; ++i) {
            w->switchObjects.push_back(Make("Variant" + std::to_string(i))->transform());
            w->switchButtons.push_back(ButtonOn("Button" + std::to_string(i), nullptr));
            LightSettings s;
            // Variant 0 is the one preset without fog, so switching to it after another variant
            // proves that fog is actively turned off.
            s.fog = i > 0;
            s.fogColor = Color(0.1f * i, 0, 0, 1);
            // Start and end distances grow with the index: variant 2 gets fog from 2 to 20.
            s.fogStartEnd = {1.0f * i, 10.0f * i};
            s.skyColor = Color(0, 0.1f * i, 0, 1);
            s.changeColor = true;
            s.directionalLight = sun;
            s.directionalLightColor = Color(1, 0.2f * i, 0, 1);
            presets.lightSettings.push_back(s);
        }
        w->lightSetting = &presets;
        o->SetActive(true);
        return w;
    }
    // Gives the index of the one active variant, or -2 when none or several are active. With
    // variants 1 and 3 both on, count is 2 and the result is -2, which fails equality checks and
    // the "at least 0" check alike.
    int Shown(Tovrin::Weather* w) {
        int shown = -1, count = 0;
        for (size_t i = 0; i < w->switchObjects.size(); ++i)
            if (w->switchObjects[i]->gameObject()->activeSelf()) shown = static_cast<int>(i), ++count;
        return count == 1 ? shown : -2;
    }
    LightSettingSO presets;
    // Null until MakeWeather runs; every preset then drives this same light.
    engine::Light* sun = nullptr;
};

// Preset 2 is recognised by its numbers: fog red 0.1 * 2 = 0.2, fog end 10 * 2 = 20 and light
// green 0.2 * 2 = 0.4.
TEST_F(DressingTest, SwitchingWeatherShowsOneVariantAppliesItsPresetAndRemembersIt) {
    Tovrin::Weather* w = MakeWeather(4);
    int notified = -1;
    // The action is static while the lambda captures a local by reference, so the listener has to
    // be removed before the test returns.
    auto token = Tovrin::Weather::OnWeatherChangedAction.AddListener([&](int i) { notified = i; });
    w->OnWeatherSwitch(2);
    EXPECT_EQ(Shown(w), 2);
    // The button of the shown variant is locked and the others stay usable.
    EXPECT_FALSE(w->switchButtons[2]->interactable());
    EXPECT_TRUE(w->switchButtons[1]->interactable());
    const auto& env = engine::RenderSettings::current();
    EXPECT_TRUE(env.fog);
    EXPECT_EQ(env.fogColor, Color(0.2f, 0, 0, 1));
    EXPECT_FLOAT_EQ(env.fogEndDistance, 20);
    EXPECT_EQ(sun->color, Color(1, 0.4f, 0, 1));
    EXPECT_EQ(engine::Prefs::GetInt("CurrentWeather"), 2);
    EXPECT_EQ(notified, 2);
    w->OnWeatherSwitch(0);
    EXPECT_FALSE(engine::RenderSettings::current().fog);
    Tovrin::Weather::OnWeatherChangedAction.RemoveListener(token);
}

// A stored 5 with three variants is clamped to 2 and shown, then (2 + 1) mod 3 = 0 is stored. The
// sequence therefore stores the variant to show next, whereas OnWeatherSwitch stores the one now
// showing.
TEST_F(DressingTest, TheSequenceClampsAStaleIndexAndStoresTheNextOne) {
    Tovrin::Weather* w = MakeWeather(3);
    engine::Prefs::SetInt("CurrentWeather", 5);
    w->SequenceWeatherSwitch();
    EXPECT_EQ(Shown(w), 2);
    EXPECT_EQ(engine::Prefs::GetInt("CurrentWeather"), 0);
    w->SequenceWeatherSwitch();
    EXPECT_EQ(Shown(w), 0);
    EXPECT_EQ(engine::Prefs::GetInt("CurrentWeather"), 1);
}

TEST_F(DressingTest, ARandomSwitchKeepsTheLightingPreset) {
    Tovrin::Weather* w = MakeWeather(4);
    w->OnWeatherSwitch(3);
    // Preset 3 has fog red 0.3, which no other preset shares, so applying another variant's preset
    // below would change this colour.
    const Color fog = engine::RenderSettings::current().fogColor;
    // The pick is random, so each check holds for whichever variant comes up: exactly one is
    // shown, and the stored index names it.
    for (int i = 0; i < 10; ++i) {
        w->RandomWeatherSwitch();
        EXPECT_GE(Shown(w), 0);
        EXPECT_EQ(engine::RenderSettings::current().fogColor, fog);
        EXPECT_EQ(engine::Prefs::GetInt("CurrentWeather"), Shown(w));
    }
}

// Twelve consecutive frames contain exactly four multiples of 3, wherever the frame counter
// starts, hence four moves. Each move covers one frame's distance at speed 6, not that of the
// three frames since the last move.
TEST_F(DressingTest, APathFollowerMovesOnlyOnEveryThirdFrame) {
    SceneObject* m = Make("Paths");
    m->AddComponent<MovePathUpdateManager>()->interval = 3;
    SceneObject* path = Make("Path");
    Make("P0", path->transform())->transform()->SetPosition({10, 0, 0});
    Make("P1", path->transform())->transform()->SetPosition({10, 0, 10});
    auto* editor = path->AddComponent<UM_EditorPath>();
    // Both points must already be children of the path, since this call gathers them.
    editor->CollectChildren();
    SceneObject* mover = Make("Mover");
    auto* follow = mover->AddComponent<UM_MovePathScript>();
    follow->PathFollow = editor;
    follow->speed = 6;
    int moves = 0;
    float last = 0;
    for (int f = 0; f < 12; ++f) {
        Step();
        const float x = mover->transform()->position().x;
        // An exact comparison works here because a skipped frame leaves the position untouched.
        if (x != last) {
            ++moves;
            EXPECT_EQ(engine::Time::frameCount() % 3, 0);
            EXPECT_NEAR(x - last, world.frameStep() * 6, 1e-4f);
        }
        last = x;
    }
    EXPECT_EQ(moves, 4);
}

// The camera stands above and to the side of the sign, so facing it freely would also need a tilt.
// The locks must suppress that tilt and leave the yaw.
TEST_F(DressingTest, ABillboardLockedOnXAndZTurnsOnlyAboutItsVerticalAxis) {
    SceneObject* cam = Make("Camera");
    cam->transform()->SetPosition({5, 8, -5});
    SceneObject* o = Make("Sign");
    auto* bb = o->AddComponent<Tovrin::Billboard>();
    bb->mainCamera = cam->transform();
    bb->lockX = true;
    bb->lockZ = true;
    Step();
    const Vector3 e = o->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    // Folds the yaw into its distance from zero, so 350 degrees counts as 10 and a turn either way
    // passes.
    EXPECT_GT(std::min(e.y, 360 - e.y), 1.0f);
}

// Neither spacing is set here, so 0.83 is the component's own default. The grid stands away from
// the origin to show that cells are placed relative to it.
TEST_F(DressingTest, AGridLaysOutNamedCellsAtItsSpacing) {
    engine::Template cell = engine::MakeTemplate("Cell", [] { return SceneObject::Create("Cell"); });
    SceneObject* o = Make("Grid");
    o->transform()->SetPosition({1, 0, 2});
    auto* g = o->AddComponent<Tovrin::GridGenerator::GridGenerator>();
    g->prefab = cell;
    g->width = 3;
    g->depth = 2;
    Step();
    ASSERT_EQ(o->transform()->childCount(), 6);
    engine::Transform* fifth = o->transform()->GetChild(4);
    EXPECT_EQ(fifth->gameObject()->name(), "Cell 4");
    // Cell 4: 1 + 4 mod 3 = 2 steps across, 1 + 4 div 3 = 2 steps deep.
    EXPECT_NEAR(fifth->position().x, 1 + 2 * 0.83f, 1e-4f);
    EXPECT_NEAR(fifth->position().z, 2 + 2 * 0.83f, 1e-4f);
}

// The stored index is the set to use next: activation applies the first set and stores 1, then a
// switch applies the second and wraps to 0.
TEST_F(DressingTest, TextureSetsCycleAndAMissingRendererIsReported) {
    TextureSO a, b;
    a.textureColor = Color(1, 0, 0, 1);
    b.textureColor = Color(0, 0, 1, 1);
    auto material = std::make_shared<engine::Material>();
    SceneObject* o = Make("Wall");
    o->SetActive(false);
    auto* t = o->AddComponent<Tovrin::RandomTexture>();
    t->m_Material = material;
    t->textures = {&a, &b};
    o->SetActive(true);
    Step();
    EXPECT_EQ(material->color(), Color(1, 0, 0, 1));
    EXPECT_TRUE(material->IsKeywordEnabled("_NORMALMAP"));
    EXPECT_EQ(engine::Prefs::GetInt("TextureIndex"), 1);
    t->OnTextureSwitch();
    EXPECT_EQ(material->color(), Color(0, 0, 1, 1));
    EXPECT_EQ(engine::Prefs::GetInt("TextureIndex"), 0);
    // Only the component's reference is dropped; the next switch has no material to write to and
    // must log an error instead.
    t->m_Material.reset();
    t->OnTextureSwitch();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Mesh Renderer Not Assigned!"));
}

// The parent's own filter starts without a mesh and receives the merged one. Its vertex count must
// equal three whole cubes, so no vertices are shared or dropped. The panels are deactivated but
// stay children, which is why GetChild still finds them.
TEST_F(DressingTest, CombiningMergesTheChildMeshesAndHidesTheChildren) {
    SceneObject* o = Make("Wall");
    auto* own = o->AddComponent<engine::MeshFilter>();
    for (int i = 0; i < 3; ++i) {
        SceneObject* c = Make("Panel", o->transform());
        c->transform()->SetLocalPosition({2.0f * i, 0, 0});
        c->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    }
    auto* combine = o->AddComponent<Tovrin::RuntimeMeshCombine>();
    combine->Combine();
    ASSERT_TRUE(own->sharedMesh);
    EXPECT_EQ(own->sharedMesh->vertexCount(),
              3 * engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube)->vertexCount());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(o->transform()->GetChild(i)->gameObject()->activeSelf());
}

// The choice is random, so the test counts active posters instead of expecting a particular one.
TEST_F(DressingTest, OneRandomVariantIsShown) {
    SceneObject* o = Make("Posters");
    o->SetActive(false);
    auto* r = o->AddComponent<ActivateRandomSceneObject>();
    for (int i = 0; i < 3; ++i) r->sceneObjects.push_back(Make("Poster" + std::to_string(i)));
    o->SetActive(true);
    Step();
    int shown = 0;
    for (auto& p : r->sceneObjects) shown += p->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

}  // namespace

namespace {

// The flag picks the direction: true puts the replacement on the material, false brings back the
// original.
TEST_F(DressingTest, TheSwapperGivesListedMaterialsTheirNewOrOriginalTextures) {
    auto original = engine::Texture2D::SolidColor("Original", Color(1, 0, 0, 1));
    auto replacement = engine::Texture2D::SolidColor("New", Color(0, 1, 0, 1));
    auto material = std::make_shared<engine::Material>();
    TextureSwaperSO swap;
    swap.textureSwapData.push_back({original, replacement, material});
    swap.textureSwapData.push_back({original, replacement, nullptr});  // an empty slot is skipped
    swap.SwapTexture(true);
    EXPECT_EQ(material->mainTexture(), replacement);
    swap.SwapTexture(false);
    EXPECT_EQ(material->mainTexture(), original);
}

// Only the normal map is supplied. It must switch on its keyword and fill its slot, while the cube
// map that was not given must leave no property behind.
TEST_F(DressingTest, ARandomTextureRecordSetsTextureColourTilingAndItsOptionalMaps) {
    auto material = std::make_shared<engine::Material>();
    auto main = engine::Texture2D::SolidColor("Main", Color(1, 1, 1, 1));
    auto normal = engine::Texture2D::SolidColor("Normal", Color(0.5f, 0.5f, 1, 1));
    SceneObject* o = Make("Prop");
    o->SetActive(false);
    auto* swaper = o->AddComponent<Tovrin::RandomTextureSwaper>();
    swaper->material = material;
    Tovrin::RandomTextureSwaper::Texture t;
    t.mainTexture = main;
    t.normalTexture = normal;
    t.tiling = {2, 3};
    t.mainTextureColor = Color(0.2f, 0.3f, 0.4f, 1);
    swaper->textures = {t};
    o->SetActive(true);
    Step();
    EXPECT_EQ(material->mainTexture(), main);
    EXPECT_EQ(material->color(), Color(0.2f, 0.3f, 0.4f, 1));
    EXPECT_EQ(material->mainTextureScale(), engine::Vector2(2, 3));
    EXPECT_TRUE(material->IsKeywordEnabled("_NORMALMAP"));
    EXPECT_EQ(material->GetTexture("_BumpMap"), normal);
    EXPECT_FALSE(material->HasProperty("_Cube"));
}

TEST_F(DressingTest, TheEditorGridRebuildsItsCellsAndRefusesAZeroSpacing) {
    engine::Template cell = engine::MakeTemplate("Cell", [] { return SceneObject::Create("Cell"); });
    SceneObject* o = Make("Grid");
    // This child is there before the grid wakes; ending with four children instead of five shows
    // that it was removed before the 2 by 2 cells were built.
    Make("Old", o->transform());
    o->SetActive(false);
    auto* g = o->AddComponent<Tovrin::GridGenerator::GridGeneratorEditor>();
    g->prefab = cell;
    g->width = 2;
    g->depth = 2;
    o->SetActive(true);
    Step();
    ASSERT_EQ(o->transform()->childCount(), 4);
    EXPECT_EQ(o->transform()->GetChild(3)->gameObject()->name(), "Cell 3");
    EXPECT_NEAR(o->transform()->GetChild(3)->position().x, 2, 1e-5f);

    SceneObject* flat = Make("Flat");
    Make("Old", flat->transform());
    flat->SetActive(false);
    auto* z = flat->AddComponent<Tovrin::GridGenerator::GridGeneratorEditor>();
    z->prefab = cell;
    // One zero spacing is enough to refuse the build, although the prefab is valid; the old child
    // is still cleared.
    z->width_Space = 0;
    flat->SetActive(true);
    Step();
    EXPECT_EQ(flat->transform()->childCount(), 0) << "the old children go, nothing new is built";
}

}  // namespace

namespace {

// Covers three ways to start a state. Idle lasts 2 s, so it is still running when the delayed Wave
// takes over between 0.4 s and 0.6 s.
TEST_F(DressingTest, AnimationsPlayNowAfterADelayOrAfterTheCurrentState) {
    auto controller = std::make_shared<engine::AnimatorController>();
    auto& layer = controller->AddLayer();
    layer.AddState("Idle", 2.0f);
    layer.AddState("Wave", 1.0f);
    layer.AddState("Bow", 1.0f);
    SceneObject* o = Make("Figure");
    auto* animator = o->AddComponent<engine::Animator>();
    animator->SetRuntimeAnimatorController(controller);
    auto* play = o->AddComponent<PlayAnimationFromController>();
    play->_animator = animator;
    Step();
    const auto playing = [&](const char* state) { return animator->GetCurrentAnimatorStateInfo(0).IsName(state); };
    play->PlayAnimationWithDelay("Wave");  // 0.5 s
    StepSeconds(0.4f);
    EXPECT_TRUE(playing("Idle"));
    StepSeconds(0.2f);
    EXPECT_TRUE(playing("Wave"));
    play->PlayAnimation("Bow");
    Step();
    EXPECT_TRUE(playing("Bow"));
    play->PlayAnimationAfterPreviousAnimation("Idle");  // after Bow's 1 s
    // Bow has already run for one step, so this wait ends just short of its 1 s length and the
    // next one goes past it.
    StepSeconds(0.9f);
    EXPECT_TRUE(playing("Bow"));
    StepSeconds(0.2f);
    EXPECT_TRUE(playing("Idle"));
}

}  // namespace
