#pragma once
// A waypoint path: its children in order.
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Color.h"

class UM_EditorPath final : public engine::Component {
public:
    engine::Color rayColor = engine::Color::white;
    std::vector<engine::Ref<engine::Transform>> path_objs;
    // Fills path_objs from the children, as the editor does.
    void CollectChildren();
};
