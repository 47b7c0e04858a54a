#pragma once
// A blinking guide line through a chain of points on the ground that eats itself up behind the
// player: a point the player comes near, and every point before it, moves onto the player, so the
// line always starts at the player and only the road ahead is left.
//
// Tovrin::LineRendererPathDrawer follows a transform given to it; the global LineRendererPathDrawer
// can follow the gameplay controller's selected vehicle instead.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/Color.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"

namespace Tovrin {

namespace detail {
class PathDrawerBase : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::Transform> player;  // may stay empty: the line then starts at its first point
    bool blinkPath = false;
    bool disableOnEnd = false;
    engine::Ref<engine::LineRenderer> lineRenderer;
    float PathHeightOffset = 0;
    float distance = 2;                             // reach distance of a point, metres
    engine::Color rayColor = engine::Color::white;  // editor preview only
    std::vector<engine::Ref<engine::Transform>> points_objs;
    std::vector<engine::Ref<engine::Transform>> points;  // editor preview only
    float pingPongDuration = 1;                          // seconds for half a blink

    // The line's own material instance (belongs to lineRenderer; read only while it lives).
    engine::Material* material = nullptr;
    float lerp = 0;
    int updateRate = 3;  // the line is refreshed every updateRate-th frame

    void SetUpLine(std::vector<engine::Ref<engine::Transform>> newPoints);

    void OnEnable() override;
    void OnUpdate() override;

protected:
    // Where the line should start from before falling back to its first point.
    virtual void ChoosePlayer() {}

private:
    void ReachTest(int k);
    engine::Routine Blink();
    bool warnedBlink_ = false;
};
}  // namespace detail

class LineRendererPathDrawer final : public detail::PathDrawerBase {};

}  // namespace Tovrin

class LineRendererPathDrawer final : public Tovrin::detail::PathDrawerBase {
public:
    bool useVehicleTransform = false;  // editor data: follow the selected vehicle

protected:
    void ChoosePlayer() override;
};
