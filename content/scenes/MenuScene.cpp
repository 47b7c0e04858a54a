#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "content/scenes/Scenes.h"
#include "content/ui/UiBuilder.h"

namespace content {
// Build index 3: the gameplay scene: the level controller with every panel, the HUD, the player and
// the three modes' levels; the city itself arrives as addressable asset 0.
void BuildGameplayScene() {
    ui::EventSystem();
    BuildGameplayContent();
}

}  // namespace content
