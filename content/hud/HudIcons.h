#pragma once
// The HUD's icons, drawn from the UI's own shapes (turned squares and bars), no pictures needed:
// a gold coin disc with its rim, a cut blue gem, and a clock face with its hands.
#include "engine/math/Vector.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace content::hud {

// Each icon fills a square of `size` canvas units centred at `centre` of its parent.
engine::SceneObject* CoinIcon(engine::Transform* parent, engine::Vector2 centre, float size);
engine::SceneObject* GemIcon(engine::Transform* parent, engine::Vector2 centre, float size);
engine::SceneObject* ClockIcon(engine::Transform* parent, engine::Vector2 centre, float size);

}  // namespace content::hud
