#pragma once
// The menu until the full menu screens exist: menu music, and a Play button that opens the loading
// screen into the gameplay scene.
#include "engine/core/Component.h"
#include "engine/ui/Selectable.h"

class PlaceholderMenu final : public engine::Component {
public:
    engine::Ref<engine::ui::Button> playButton;
    engine::Ref<engine::SceneObject> loadingScreen;  // inactive; its Loading component moves on

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnPlay();

private:
    engine::HookToken playToken_ = 0;
};
