#pragma once
// Pointer events for the UI and the EventSystem that dispatches them. The EventSystem is a scene
// object: while it is inactive (or there is none) no pointer, touch or scripted click reaches any UI.
//
// Hit testing walks root canvases front to back (higher sortingOrder first, equal orders in reverse
// hierarchy order), and inside a canvas later siblings and children lie in front. The front-most
// graphic that is active, enabled, a raycast target, inside its rectangle, not vetoed by a filter
// and not in a canvas group that lets pointers through is hit; the hit then goes to the nearest
// object, from the graphic upwards, that handles the event. A hit graphic that handles nothing
// still blocks what lies behind it (a modal backdrop), and so does a control that is not
// interactable.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Vector.h"

namespace engine {
class SceneObject;
}

namespace engine::ui {

class Graphic;

enum class PointerButton { Left, Right, Middle };

inline constexpr int kMousePointerId = -1;
inline constexpr int kScriptedClickPointerId = -100;

struct PointerEventData {
    int pointerId = kMousePointerId;  // touches use their finger id
    Vector2 position;                 // screen pixels
    Vector2 delta;                    // movement since the previous pointer event
    Vector2 pressPosition;
    PointerButton button = PointerButton::Left;
    Ref<SceneObject> pointerPress;           // receives up and click
    Ref<SceneObject> pointerDrag;            // receives drag events
    Ref<SceneObject> pointerCurrentRaycast;  // the object of the graphic under the pointer
    bool dragging = false;
    bool eligibleForClick = false;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};
// Any component on a graphic's object or its ancestors may veto hits at screen points.
struct IRaycastFilter {
    virtual ~IRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) = 0;
};

struct RaycastResult {
    Graphic* graphic = nullptr;
    SceneObject* gameObject = nullptr;
};
// Every graphic under the point, front-most first.
void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
Graphic* RaycastFront(Vector2 screenPoint);

class EventSystem final : public Component {
public:
    // The enabled event system that takes input (the first one enabled, when a scene has several).
    static EventSystem* current();

    // Pixels a pressed pointer must travel before a drag begins.
    int pixelDragThreshold = 10;

    SceneObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(SceneObject* obj);
    // Whether the pointer (mouse or finger) is over a UI raycast target now.
    bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;

    // Events arrive from the InputSystem and are handled at this component's frame update, in order.
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    struct PointerState {
        PointerEventData data;
        bool pressed = false;
    };
    void Handle(const InputEvent& e);
    void PointerDown(int id, Vector2 p);
    void PointerMove(int id, Vector2 p);
    void PointerUp(int id, Vector2 p, bool cancelled);
    void ScriptedClick(const std::string& path);
    // The button a scripted event names, if it can take input now (else warns and gives null).
    SceneObject* ScriptTarget(const std::string& path, const char* action);
    void ScriptedPress(const std::string& path);
    void ScriptedRelease(const std::string& path, bool cancelled);
    void DeselectUnless(SceneObject* hit);

    std::vector<InputEvent> queue_;
    std::map<int, PointerState> pointers_;
    std::map<std::string, PointerEventData> scriptedPresses_;  // held by an input file, by path
    Ref<SceneObject> selected_;
    Hook<const InputEvent&>::Subscription subscription_;
};

}  // namespace engine::ui
