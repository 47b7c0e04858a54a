#pragma once
// The gameplay scene exactly as the game builds it, with the real city, for tests that play a level.
#include <string>

#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "content/services/ServicesScreens.h"
#include "content/ui/UiBuilder.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Addressables.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/render/IRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace gameplay_test {

class RealSceneTest : public GameplayTest {
protected:
    RealSceneTest() {
        engine::Addressables::Register(content::kCityEnvironmentLabel, content::CityEnvironmentTemplate(), 30);
        // Headless, as the game runs without a window: nobody looks at the frames, so no draw
        // list is built for the whole town every step.
        engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
    }

    // Loads the gameplay scene for a mode and level and steps until the level has started and
    // played its first frame (spawn, objective text, opening cut scene).
    void Play(int mode, int level) {
        setup()->sModeIndex = mode;
        setup()->sLevelIndex = level;
        world.StartScene(
            content::kGameplayScene,
            [] {
                content::BuildAdsOverlay(false);
                engine::SceneObject* loader = engine::SceneObject::Create("AssetLoader");
                loader->AddComponent<AssetLoader>()->AssetReferences = {content::kCityEnvironmentLabel};
                content::ui::EventSystem();
                content::BuildGameplayContent();
            },
            "Gameplay");
        gm = GameManager::ExistingInstance();
        ASSERT_NE(gm, nullptr);
        for (int i = 0; i < 120 && !gm->IsLevelStarted(); ++i) Step();
        ASSERT_TRUE(gm->IsLevelStarted());
        Step();
        player = engine::FindObjectByName("Player")->transform();
    }
    engine::InputSystem& Input() { return engine().GetOrAddSystem<engine::InputSystem>(); }
    void Click(const std::string& path) {
        Input().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }

    engine::Transform* player = nullptr;
};

}  // namespace gameplay_test
