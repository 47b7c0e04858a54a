#pragma once
// The drag surface over the garage that turns the turntable.
#include "engine/ui/EventSystem.h"
#include "game/menu/ObjectRotator.h"

class ObjectUIDrag final : public engine::Component,
                           public engine::ui::IDragHandler,
                           public engine::ui::IEndDragHandler {
public:
    engine::Ref<ObjectRotator> objectRotator;
    void OnDrag(engine::ui::PointerEventData& data) override;
    void OnEndDrag(engine::ui::PointerEventData&) override {}
};
