#pragma once
// Makes sure the city has a navigation mesh before its people start walking: when the scene
// loaded without one, it is baked from the city's sources once, before anyone's first frame.
#include "engine/core/Component.h"

namespace content {

class PedestrianNavigation final : public engine::Component {
private:
    void OnStart() override;
};

}  // namespace content
