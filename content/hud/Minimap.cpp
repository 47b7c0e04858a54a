#include "content/hud/Minimap.h"

#include <algorithm>
#include <cmath>

#include "content/hud/HudLayout.h"
#include "content/ui/UiBuilder.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameDataAssets.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineRendererPathDrawer.h"
#include "game/gameplay/ParkingCollectibles.h"
#include "game/gameplay/SimpleLevelWin.h"
#include "game/pedestrians/AICharacterControl.h"
#include "game/pedestrians/AIContoller.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"

namespace content::hud {
using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr int kDotCount = 48;
constexpr int kPersonDotCount = 32;
constexpr int kGuideSegments = 24;
constexpr int kGoalCount = 6;
constexpr float kSide = 200;  // canvas units
const Color kGround(0.1f, 0.12f, 0.14f, 0.78f);
const Color kRoad(0.55f, 0.57f, 0.6f, 1);
const Color kGuide(0.3f, 0.75f, 1, 1);
const Color kGoal(0.3f, 1, 0.55f, 1);
const Color kTraffic(0.95f, 0.85f, 0.35f, 1);
const Color kPerson(0.55f, 0.85f, 1.0f, 1);
const Color kPlayer(1, 0.35f, 0.25f, 1);

// The map setting: 1 shows the map; a store that never held the setting counts as the first run's 1.
bool MapSettingOn() {
    const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    if (!setup || setup->mapPref.empty() || !engine::Prefs::HasKey(setup->mapPref)) return true;
    return engine::Prefs::GetInt(setup->mapPref, 1) != 0;
}

// Lays a thin image along a map-space segment (clipped first); hides it when nothing is inside.
void PlaceSegment(engine::ui::Image* image, const MinimapView& view, Vector2 a, Vector2 b, float width) {
    if (!image) return;
    const bool inside = ClipToMinimap(view, a, b);
    const float length = (b - a).Magnitude();
    image->gameObject()->SetActive(inside && length > 0.5f);
    if (!inside || length <= 0.5f) return;
    engine::ui::RectTransform* rt = image->rectTransform();
    rt->SetAnchoredPosition((a + b) * 0.5f);
    rt->SetSizeDelta({length, width});
    rt->transform()->SetLocalEulerAngles({0, 0, std::atan2(b.y - a.y, b.x - a.x) * engine::Mathf::Rad2Deg});
}

// Marks beyond the edge are held on it, so the player still sees which way they lie.
Vector2 ClampToEdge(const MinimapView& view, Vector2 p, float margin) {
    const float h = view.side * 0.5f - margin;
    return {std::clamp(p.x, -h, h), std::clamp(p.y, -h, h)};
}

}  // namespace

Vector2 MinimapPoint(const MinimapView& view, Vector3 world) {
    const float scale = view.side / std::max(view.metresAcross, 1.0f);
    Vector2 d{(world.x - view.centre.x) * scale, (world.z - view.centre.y) * scale};
    if (!view.headingUp) return d;
    // Turn the world so the heading points up: a heading h clockwise from north is turned back by h.
    const float r = view.heading * engine::Mathf::Deg2Rad;
    const float c = std::cos(r), s = std::sin(r);
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

bool ClipToMinimap(const MinimapView& view, Vector2& a, Vector2& b) {
    // Liang-Barsky against the square of half-side h.
    const float h = view.side * 0.5f;
    const Vector2 d = b - a;
    float t0 = 0, t1 = 1;
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {a.x + h, h - a.x, a.y + h, h - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const Vector2 start = a;
    a = start + d * t0;
    b = start + d * t1;
    return true;
}

void Minimap::OnEnable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Register(&activePlayerBinding);
    frames_ = 0;
    scans_ = 0;
}

void Minimap::OnDisable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Deregister(&activePlayerBinding);
}

void Minimap::ActivePlayer(Driveable::Core::OnActivePlayer e) {
    if (e.player) player = e.player;
}

MinimapView Minimap::View() const {
    MinimapView v;
    v.metresAcross = metresAcross;
    v.side = kSide;
    v.headingUp = headingUp;
    if (engine::Transform* t = player.get()) {
        const Vector3 p = t->position();
        v.centre = {p.x, p.z};
        const Vector3 f = t->forward();
        v.heading = std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    }
    return v;
}

void Minimap::OnLateUpdate() {
    if (frame) {
        const bool on = MapSettingOn();
        if (frame->gameObject()->activeSelf() != on) frame->gameObject()->SetActive(on);
        if (!on) return;
    }
    if (!player)
        if (engine::SceneObject* p = engine::FindWithTag("Player")) player = p->transform();
    if (frames_++ % std::max(refreshEvery, 1) == 0) Redraw();
}

namespace {
// Active components of type T under `root` (with the root), or in the whole scene without one.
template <class T>
std::vector<T*> ActiveUnder(const engine::SceneObject* root) {
    return root ? root->GetComponentsInChildren<T>(false) : engine::FindObjectsOfType<T>();
}
}  // namespace

void Minimap::Rescan() {
    // A search of the whole town takes tens of milliseconds in a full city, a hitch the player
    // sees: goals and guide lines are looked for under the level being played, and the people
    // come from the population's own list, whenever the scene has them.
    const GameManager* game = GameManager::ExistingInstance();
    const engine::SceneObject* level = game ? game->selectedLevel.get() : nullptr;
    drawers_.clear();
    for (auto* drawer : ActiveUnder<LineRendererPathDrawer>(level)) drawers_.emplace_back(drawer);
    goals_.clear();
    for (auto* win : ActiveUnder<SimpleLevelWin>(level)) goals_.emplace_back(win);
    for (auto* bay : ActiveUnder<ParkingCollectibles>(level)) goals_.emplace_back(bay);
    people_.clear();
    if (const AIContoller* population = AIContoller::manager.get()) {
        for (const auto& member : population->Members())
            if (member && member->activeInHierarchy())
                if (auto* person = member->GetComponent<AICharacterControl>()) people_.emplace_back(person);
    } else {
        for (auto* person : engine::FindObjectsOfType<AICharacterControl>()) people_.emplace_back(person);
    }
}

void Minimap::Redraw() {
    const MinimapView view = View();
    const float scale = view.side / std::max(view.metresAcross, 1.0f);
    const float roadWidth = std::max(streetWidth * scale, 2.0f);
    for (size_t i = 0; i < roads.size(); ++i) {
        if (i * 2 + 1 >= streetEnds.size()) {
            if (roads[i]) roads[i]->gameObject()->SetActive(false);
            continue;
        }
        const Vector2 a = streetEnds[i * 2], b = streetEnds[i * 2 + 1];
        PlaceSegment(roads[i].get(), view, MinimapPoint(view, {a.x, 0, a.y}), MinimapPoint(view, {b.x, 0, b.y}),
                     roadWidth);
    }

    // The guide line of the level being played.
    // What the map marks is looked up in the scene now and then, not at every redraw: a search
    // walks every object of the town, and goals, lines and people come and go slowly.
    if (scans_++ % std::max(rescanEvery, 1) == 0) Rescan();
    std::vector<Vector3>& route = route_;
    route.clear();
    for (auto& drawer : drawers_)
        if (drawer && drawer->isActiveAndEnabled() && drawer->lineRenderer) {
            const engine::LineRenderer& line = *drawer->lineRenderer;
            for (int k = 0; k < line.positionCount(); ++k) route.push_back(line.WorldPosition(k));
            break;
        }
    for (size_t i = 0; i < guide.size(); ++i) {
        if (i + 1 < route.size())
            PlaceSegment(guide[i].get(), view, MinimapPoint(view, route[i]), MinimapPoint(view, route[i + 1]), 3);
        else if (guide[i])
            guide[i]->gameObject()->SetActive(false);
    }

    // Goals: win gates and the bays that end a level.
    std::vector<Vector3>& targets = targets_;
    targets.clear();
    for (auto& goal : goals_)
        if (goal && goal->isActiveAndEnabled()) targets.push_back(goal->transform()->position());
    for (size_t i = 0; i < goals.size(); ++i) {
        engine::ui::Image* g = goals[i].get();
        if (!g) continue;
        g->gameObject()->SetActive(i < targets.size());
        if (i < targets.size())
            g->rectTransform()->SetAnchoredPosition(ClampToEdge(view, MinimapPoint(view, targets[i]), 6));
    }

    // Traffic and people as dots, nearest first when there are more of them than dots.
    const auto placeDots = [&view, &near = near_](const std::vector<engine::Vector3>& where,
                                                  std::vector<engine::Ref<engine::ui::Image>>& pool) {
        near.clear();
        for (const engine::Vector3& w : where) {
            const Vector2 p = MinimapPoint(view, w);
            if (std::fabs(p.x) < view.side * 0.5f - 3 && std::fabs(p.y) < view.side * 0.5f - 3) near.push_back(p);
        }
        std::sort(near.begin(), near.end(), [](Vector2 a, Vector2 b) { return a.SqrMagnitude() < b.SqrMagnitude(); });
        for (size_t i = 0; i < pool.size(); ++i) {
            engine::ui::Image* d = pool[i].get();
            if (!d) continue;
            d->gameObject()->SetActive(i < near.size());
            if (i < near.size()) d->rectTransform()->SetAnchoredPosition(near[i]);
        }
    };
    std::vector<engine::Vector3>& where = where_;
    where.clear();
    if (!traffic_) traffic_ = engine::FindObjectOfType<traffic::TrafficSystem>();
    if (traffic::TrafficSystem* traffic = traffic_.get()) {
        traffic->VehiclesInto(vehicles_);
        for (traffic::TrafficVehicle* v : vehicles_)
            if (v && v->gameObject()->activeInHierarchy()) where.push_back(v->transform()->position());
    }
    placeDots(where, dots);
    where.clear();
    for (auto& person : people_)
        if (person && person->isActiveAndEnabled() && !person->isDead()) where.push_back(person->transform()->position());
    placeDots(where, people);

    // The player's arrow sits in the middle and points the way the player faces (always up when
    // the map turns with the heading).
    if (engine::ui::RectTransform* a = arrow.get())
        a->transform()->SetLocalEulerAngles({0, 0, view.headingUp ? 0.0f : -view.heading});
}

Minimap* BuildMinimap(engine::Transform* parent) {
    namespace ui = content::ui;
    engine::SceneObject* holder = engine::SceneObject::Create("MinimapHolder", parent);
    ui::Rect(holder, ui::Place::Fill());
    auto* map = holder->AddComponent<Minimap>();
    // Under the coins and gems, which sit under the top left banner.
    engine::SceneObject* frame =
        ui::Panel("Minimap", holder->transform(),
                  ui::Place::At({0, 1}, {20 + kSide * 0.5f, TopRowY(kSide) - 100}, {kSide, kSide}), kGround);
    map->frame = frame->GetComponent<engine::ui::RectTransform>();
    // A tap on the map turns it between north up and heading up.
    engine::Ref<Minimap> mapRef(map);
    frame->AddComponent<engine::ui::Button>()->onClick.AddListener([mapRef] {
        if (Minimap* m = mapRef.get()) {
            m->headingUp = !m->headingUp;
            m->Redraw();
        }
    });
    auto piece = [&](const std::string& name, Vector2 size, Color color) {
        engine::ui::Image* image = ui::Image(name, frame->transform(), ui::Place::Center({0, 0}, size), color);
        image->raycastTarget = false;
        return image;
    };
    const traffic::StreetGrid grid = CityStreetGrid();
    map->streetWidth = grid.roadWidth;
    const float x0 = grid.origin.x, z0 = grid.origin.z;
    const float x1 = x0 + grid.pitch * static_cast<float>(grid.nodesX - 1);
    const float z1 = z0 + grid.pitch * static_cast<float>(grid.nodesZ - 1);
    for (int i = 0; i < grid.nodesZ; ++i) {
        const float z = z0 + grid.pitch * static_cast<float>(i);
        map->streetEnds.insert(map->streetEnds.end(), {Vector2{x0, z}, Vector2{x1, z}});
    }
    for (int i = 0; i < grid.nodesX; ++i) {
        const float x = x0 + grid.pitch * static_cast<float>(i);
        map->streetEnds.insert(map->streetEnds.end(), {Vector2{x, z0}, Vector2{x, z1}});
    }
    for (size_t i = 0; i < map->streetEnds.size() / 2; ++i)
        map->roads.emplace_back(piece("Road" + std::to_string(i), {1, 1}, kRoad));
    for (int i = 0; i < kGuideSegments; ++i)
        map->guide.emplace_back(piece("Guide" + std::to_string(i), {1, 1}, kGuide));
    for (int i = 0; i < kGoalCount; ++i) map->goals.emplace_back(piece("Goal" + std::to_string(i), {10, 10}, kGoal));
    for (int i = 0; i < kDotCount; ++i) map->dots.emplace_back(piece("Vehicle" + std::to_string(i), {6, 6}, kTraffic));
    for (int i = 0; i < kPersonDotCount; ++i)
        map->people.emplace_back(piece("Person" + std::to_string(i), {4, 4}, kPerson));
    // The arrow: a chevron of two bars over a dot.
    engine::SceneObject* arrow = ui::Panel("PlayerArrow", frame->transform(), ui::Place::Center({0, 0}, {18, 18}));
    for (int side = -1; side <= 1; side += 2) {
        engine::ui::Image* bar = ui::Image(side < 0 ? "Left" : "Right", arrow->transform(),
                                           ui::Place::Center({static_cast<float>(side) * 4.0f, 0}, {5, 18}), kPlayer);
        bar->raycastTarget = false;
        bar->transform()->SetLocalEulerAngles({0, 0, static_cast<float>(side) * 28.0f});
    }
    map->arrow = arrow->GetComponent<engine::ui::RectTransform>();
    return map;
}

}  // namespace content::hud
