#pragma once
// The minimap in the HUD's corner: the city's streets around the player, the player's arrow, the
// level's goals and guide line, and the traffic and the people on the pavements as dots. North (+z) is up, or, heading up, the way
// the player faces is. Shown while the map setting is on.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

namespace engine {
class SceneObject;
class Transform;
namespace ui {
class Image;
class RectTransform;
}  // namespace ui
}  // namespace engine

class AICharacterControl;
class LineRendererPathDrawer;
namespace traffic {
class TrafficSystem;
class TrafficVehicle;
}  // namespace traffic

namespace content::hud {

// Where the map looks: the world point at its centre, how many metres its side spans, its side in
// canvas units, and the heading (degrees clockwise from north) that points up when heading up.
struct MinimapView {
    engine::Vector2 centre;  // world x, z
    float metresAcross = 220;
    float side = 220;
    float heading = 0;
    bool headingUp = false;
};

// A world point in canvas units from the map's centre (x right, y up).
engine::Vector2 MinimapPoint(const MinimapView& view, engine::Vector3 world);
// Clips the map-space segment a-b to the map's square; false when nothing of it is inside.
bool ClipToMinimap(const MinimapView& view, engine::Vector2& a, engine::Vector2& b);

class Minimap final : public engine::Component {
public:
    // What the map follows: the walker until another player (a car) takes over.
    engine::Ref<engine::Transform> player;
    bool headingUp = false;
    float metresAcross = 220;
    int refreshEvery = 2;  // frames between redraws: the map moves slowly on screen
    int rescanEvery = 30;  // redraws between looking up the goals, guide lines and people anew

    // Filled by the builder.
    engine::Ref<engine::ui::RectTransform> frame;
    engine::Ref<engine::ui::RectTransform> arrow;
    std::vector<engine::Ref<engine::ui::Image>> roads, guide, goals, dots, people;

    // Street centre lines as world x, z pairs (from the city's street grid) and their width.
    std::vector<engine::Vector2> streetEnds;
    float streetWidth = 14;

    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;
    // Redraws now for the player's current place.
    void Redraw();
    MinimapView View() const;

private:
    void ActivePlayer(Driveable::Core::OnActivePlayer e);
    void Rescan();
    Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer> activePlayerBinding{this, &Minimap::ActivePlayer};
    int frames_ = 0;
    int scans_ = 0;
    std::vector<engine::Ref<LineRendererPathDrawer>> drawers_;
    std::vector<engine::Ref<engine::Component>> goals_;
    std::vector<engine::Ref<AICharacterControl>> people_;
    engine::Ref<traffic::TrafficSystem> traffic_;
    // Working lists of a redraw, kept so that redrawing allocates nothing once they have grown.
    std::vector<engine::Vector3> route_, targets_, where_;
    std::vector<engine::Vector2> near_;
    std::vector<traffic::TrafficVehicle*> vehicles_;
};

// Builds the minimap under `parent` (the in-game screen) below the coins and gems at the top left;
// it hides itself while the map setting is off, and a tap turns it between north up and heading up.
Minimap* BuildMinimap(engine::Transform* parent);

}  // namespace content::hud
