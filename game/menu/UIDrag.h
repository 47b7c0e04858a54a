#pragma once
// The drag surface for the orbit camera: fades the garage UI while dragging and resets on release.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/ui/EventSystem.h"
#include "game/menu/OnDragCameraRotater.h"

class UIDrag final : public engine::Component, public engine::ui::IDragHandler, public engine::ui::IEndDragHandler {
public:
    engine::Ref<OnDragCameraRotater> cameraRotator;
    engine::Ref<engine::Animator> uiAnimator;
    std::string uiFadeOut, uiFadeIn;
    engine::Ref<engine::Transform> cameraTransform;
    engine::Ref<engine::Animator> _animator;
    engine::Vector3 defaultCamPosition, defaultCamRotation;
    bool isPressing = false;
    bool IsPressing() const { return isPressing; }

    void OnDrag(engine::ui::PointerEventData& data) override;
    void OnEndDrag(engine::ui::PointerEventData& data) override;
    void OnBackButton();
    void OnStart() override;
};
