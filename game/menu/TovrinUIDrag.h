#pragma once
// The drag surface of the drag-camera variant: drags turn it, the back button returns to the main camera.
#include "engine/ui/EventSystem.h"
#include "game/menu/TovrinDragCameraRotater.h"

namespace Tovrin {

class UIDrag final : public engine::Component, public engine::ui::IDragHandler, public engine::ui::IEndDragHandler {
public:
    engine::Ref<OnDragCameraRotater> cameraRotator;
    engine::Ref<engine::Transform> cameraTransform, defaultCamPosition, defaultCamRotation;
    bool isPressing = false;

    void OnDrag(engine::ui::PointerEventData& data) override;
    void OnEndDrag(engine::ui::PointerEventData& data) override;
    void OnBackButton();
    void OnStart() override;
};

}  // namespace Tovrin
