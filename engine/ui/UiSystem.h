#pragma once
// The UI's per-frame work and its read side for the renderer. The UI model (canvases, rect
// transforms, graphics) is the only truth; the renderer asks for the draw list each frame and
// never keeps UI state of its own.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"

namespace engine::ui {

class Canvas;
class EventSystem;
class Selectable;
struct RaycastResult;

enum class DrawKind { Image, Text };

// One graphic to draw. Rectangles and corners are screen pixels, origin bottom-left, y up.
// Text and sprite views point into the UI model: valid until game code runs again.
struct DrawItem {
    DrawKind kind = DrawKind::Image;
    const Graphic* graphic = nullptr;
    int32_t instanceId = 0;
    int canvasSortingOrder = 0;
    Rect screenRect;                   // axis-aligned bounds of the corners
    std::array<Vector2, 4> corners{};  // bottom-left, top-left, top-right, bottom-right
    Color color;                       // colour x tint, alpha x opacity
    float opacity = 1;                 // product of the canvas groups' alphas
    // Text
    std::string_view text;
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    std::string_view font;
    // Image
    std::string_view sprite;
    const Sprite* spriteInfo = nullptr;
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    bool preserveAspect = false;
};

// Every graphic of every enabled root canvas that is active and enabled, in draw order (back to
// front). `out` is cleared first; reusing one vector keeps drawing free of allocations.
void CollectDrawList(std::vector<DrawItem>& out);

// Lays out every canvas now (rect transforms against the screen, layout groups). It also runs each
// frame after the late updates, and before pointer events and the draw list are worked out.
void LayoutNow();

class UiSystem final : public EngineSystem {
public:
    static UiSystem& Get();
    static UiSystem* Find();

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void AddSelectable(Selectable* s);
    void RemoveSelectable(Selectable* s);
    void AddEventSystem(EventSystem* e);
    void RemoveEventSystem(EventSystem* e);
    EventSystem* currentEventSystem() const { return eventSystems_.empty() ? nullptr : eventSystems_.front(); }

    void Layout();
    // Graphics under the point, front-most first (only the first one when firstOnly), against the
    // layout as it stands.
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out, bool firstOnly);
    void CollectDrawList(std::vector<DrawItem>& out);
    // Root canvases that are enabled and active, back to front (valid until the next Layout).
    const std::vector<Canvas*>& RootCanvasesBackToFront() const { return ordered_; }

    void RunPhase(SystemPhase phase) override;

    // Layout passes run so far: a pass runs only when something it depends on changed.
    uint64_t LayoutPassCount() const { return layoutPasses_; }

private:
    void OrderCanvases();
    bool LayoutUpToDate();
    struct CanvasKey {
        Canvas* canvas;
        float scale;
        Vector2 size;
    };
    struct GroupKey {
        Ref<HorizontalLayoutGroup> group;
        bool active;
        float spacing;
        RectOffset padding;
        TextAnchor alignment;
        static bool Same(const GroupKey& k, const HorizontalLayoutGroup& g);
    };
    uint64_t layoutPasses_ = 0;
    uint64_t laidOutVersion_ = 0;
    std::array<int, 2> laidOutScreen_{-1, -1};
    std::vector<CanvasKey> laidOutCanvases_;
    std::vector<GroupKey> laidOutGroups_;
    struct Sorted {
        Canvas* canvas;
        int depth;
        int path[24];
    };
    std::vector<Sorted> sortBuffer_;
    std::vector<Canvas*> canvases_;
    std::vector<Selectable*> selectables_;
    std::vector<EventSystem*> eventSystems_;
    std::vector<Canvas*> ordered_;
};

}  // namespace engine::ui
