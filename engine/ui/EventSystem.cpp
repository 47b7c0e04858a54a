/*
 * Turns queued input into handler calls on UI objects. Input events are collected as they arrive
 * and dispatched in OnUpdate, after a layout, by the current event system alone. Real pointers
 * find their object by hit testing and keep their press and drag state in pointers_; scripted
 * presses name their object by path and are kept in scriptedPresses_. Handlers may destroy
 * objects, change the selection or disable the event system in the middle of a call, so state is
 * updated before handlers run and looked up again afterwards.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {
namespace {

// A component takes events while it is enabled on an active object (between its enable and
// disable callbacks).
template <class H>
bool HasLiveHandler(const SceneObject& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<H*>(c.get()) && c->enableCalled()) return true;
    return false;
}
// Ignores whether the handler is enabled. ScriptTarget uses it to find the control first and then
// report why it cannot be used.
template <class H>
bool HasAnyHandler(const SceneObject& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<H*>(c.get())) return true;
    return false;
}

SceneObject* Parent(const SceneObject* o) {
    Transform* p = o->transform()->parent();
    return p ? p->gameObject() : nullptr;
}

// The nearest object, from `o` upwards, with a live handler of H.
template <class H>
SceneObject* HandlerObject(SceneObject* o) {
    // Lets an event on a child reach its control: a hit on a label inside a button gives the
    // button when the label has no live handler of its own.
    for (; o; o = Parent(o))
        if (HasLiveHandler<H>(*o)) return o;
    return nullptr;
}

// Calls every live handler of H on the object; handlers that go away during the call are skipped.
template <class H, class Fn>
void Execute(SceneObject* o, Fn&& fn) {
    if (!o) return;
    // Handlers are collected before any is called, since a call may add or remove components and
    // upset a loop over the live list. Each is checked again just before its turn.
    std::vector<Ref<H>> handlers;
    for (const auto& c : o->components())
        if (auto* h = dynamic_cast<H*>(c.get()); h && c->enableCalled()) handlers.emplace_back(h);
    for (auto& r : handlers)
        if (H* h = r.get())
            if (auto* c = dynamic_cast<Component*>(h); c && c->enableCalled()) fn(*h);
}

// Does no layout itself. OnUpdate has run one before dispatching, and the rectangles of that pass
// are used for the whole batch.
SceneObject* FrontObject(Vector2 p) {
    UiSystem* ui = UiSystem::Find();
    if (!ui) return nullptr;
    static std::vector<RaycastResult> hits;  // main thread only; reused to keep events allocation-free
    ui->Raycast(p, hits, true);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

}  // namespace

void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out) {
    out.clear();
    if (UiSystem* ui = UiSystem::Find()) {
        // Unlike FrontObject, this can be called at any time, so it brings the layout up to date
        // first.
        ui->Layout();
        ui->Raycast(screenPoint, out, false);
    }
}

Graphic* RaycastFront(Vector2 screenPoint) {
    // Uses its own vector, so a query made by a handler cannot disturb the shared one in
    // FrontObject.
    std::vector<RaycastResult> out;
    if (UiSystem* ui = UiSystem::Find()) {
        ui->Layout();
        ui->Raycast(screenPoint, out, true);
    }
    return out.empty() ? nullptr : out.front().graphic;
}

// ---------------- EventSystem ----------------
EventSystem* EventSystem::current() {
    UiSystem* ui = UiSystem::Find();
    return ui ? ui->currentEventSystem() : nullptr;
}

void EventSystem::OnEnable() {
    UiSystem::Get().AddEventSystem(this);
    auto& input = Engine::Current().GetOrAddSystem<InputSystem>();
    // Events are only queued here, so handlers run during OnUpdate and not inside the input
    // system's notification. The lambda captures this, which is why OnDisable resets the
    // subscription first.
    subscription_ = input.onUiEvent.Subscribe([this](const InputEvent& e) { queue_.push_back(e); });
}

void EventSystem::OnDisable() {
    subscription_.Reset();
    // Presses in progress end without a click, so nothing held (a pedal, a drag) outlives the switch.
    for (auto& [id, state] : pointers_)
        if (state.pressed) PointerUp(id, state.data.position, true);
    while (!scriptedPresses_.empty()) ScriptedRelease(scriptedPresses_.begin()->first, true);
    for (const InputEvent& e : queue_)
        if (e.type == InputEvent::Type::Click) Log::Warning("Click on " + e.path + ": no active EventSystem");
    queue_.clear();
    // Done while the system is still registered, so the deselect handlers can still find it
    // through current().
    SetSelectedGameObject(nullptr);
    UiSystem::Get().RemoveEventSystem(this);
}

void EventSystem::OnUpdate() {
    if (queue_.empty()) return;
    auto events = std::move(queue_);
    // A moved-from vector is valid but its contents are not specified, so it is cleared
    // explicitly. Events queued by handlers from here on wait for the next update.
    queue_.clear();
    // Tested after the queue is emptied, so a second event system discards its input and does not
    // replay it if it later becomes the current one.
    if (current() != this) return;  // a second event system in the scene takes no input
    UiSystem::Get().Layout();
    for (size_t i = 0; i < events.size(); ++i) {
        if (!enableCalled()) {
            // A handler switched the event system off: the rest of this frame's input is dropped.
            for (size_t j = i; j < events.size(); ++j)
                if (events[j].type == InputEvent::Type::Click)
                    Log::Warning("Click on " + events[j].path + ": no active EventSystem");
            return;
        }
        Handle(events[i]);
    }
}

void EventSystem::Handle(const InputEvent& e) {
    using Phase = InputEvent::PointerPhase;
    switch (e.type) {
        case InputEvent::Type::Pointer:
        case InputEvent::Type::Touch: {
            int id = e.type == InputEvent::Type::Pointer ? kMousePointerId : e.finger;
            Vector2 p(e.x, e.y);
            if (e.phase == Phase::Down) PointerDown(id, p);
            if (e.phase == Phase::Move) PointerMove(id, p);
            // A cancel takes the same path as a release, so the control still gets its pointer-up,
            // but no click follows.
            if (e.phase == Phase::Up || e.phase == Phase::Cancel) PointerUp(id, p, e.phase == Phase::Cancel);
            break;
        }
        case InputEvent::Type::Click:
            ScriptedClick(e.path);
            break;
        case InputEvent::Type::Press:
            ScriptedPress(e.path);
            break;
        case InputEvent::Type::Release:
            ScriptedRelease(e.path, false);
            break;
        case InputEvent::Type::Text:
            // Typed text goes to the selected object's input field, and is dropped when nothing is
            // selected or the selection has no such field.
            if (SceneObject* s = selected_.get())
                if (auto* field = s->GetComponent<InputField>()) field->AppendText(e.text);
            break;
        case InputEvent::Type::Key:
            if (e.down)
                if (SceneObject* s = selected_.get())
                    if (auto* field = s->GetComponent<InputField>()) field->ProcessKey(e.key);
            break;
        default:
            break;
    }
}

void EventSystem::DeselectUnless(SceneObject* hit) {
    // Pressing a part of the selected control resolves to that same control and keeps the
    // selection. Pressing empty space resolves to null and clears it.
    if (HandlerObject<ISelectHandler>(hit) != selected_.get()) SetSelectedGameObject(nullptr);
}

void EventSystem::SetSelectedGameObject(SceneObject* obj) {
    SceneObject* old = selected_.get();
    if (old == obj) return;
    // Set before the handlers run, so they see the new selection, and a handler that selects the
    // same object again returns at the check above.
    selected_ = obj;
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    // A deselect handler may have chosen another selection; the latest choice stands.
    if (obj && selected_.get() == obj) Execute<ISelectHandler>(obj, [](ISelectHandler& h) { h.OnSelect(); });
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    Vector2 p;
    // Entries outlive their press, so a released finger still answers with its last position. A
    // mouse that has sent no event yet is looked up in the input system, and an unknown finger is
    // over nothing.
    if (auto it = pointers_.find(pointerId); it != pointers_.end())
        p = it->second.data.position;
    else if (pointerId == kMousePointerId)
        p = Engine::Current().GetOrAddSystem<InputSystem>().mousePosition();
    else
        return false;
    return RaycastFront(p) != nullptr;
}

// Pointer entries are reset, never erased, so a handler that switches the event system off in the
// middle of a dispatch cannot pull the entry from under it.
void EventSystem::PointerDown(int id, Vector2 p) {
    if (pointers_[id].pressed) PointerUp(id, pointers_[id].data.position, true);  // its release never came
    PointerState& st = pointers_[id];
    // Clears what the previous press left behind, such as its drag object and delta.
    st = PointerState{};
    PointerEventData& d = st.data;
    d.pointerId = id;
    d.position = d.pressPosition = p;
    SceneObject* hit = FrontObject(p);
    d.pointerCurrentRaycast = hit;
    DeselectUnless(hit);
    SceneObject* down = HandlerObject<IPointerDownHandler>(hit);
    // Without a down handler, the click handler's object counts as pressed. If a down handler sits
    // on a child and the click handler on its parent, the child is pressed and the release gives
    // no click, because PointerUp needs both to be the same object.
    SceneObject* press = down ? down : HandlerObject<IPointerClickHandler>(hit);
    d.pointerPress = press;
    d.pointerDrag = HandlerObject<IDragHandler>(hit);
    d.eligibleForClick = true;
    // Set before the down handlers run. One that disables the event system causes a cancelled
    // PointerUp from OnDisable, which would return early if the press were not yet marked.
    st.pressed = true;
    if (down) Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void EventSystem::PointerMove(int id, Vector2 p) {
    PointerState& st = pointers_[id];
    PointerEventData& d = st.data;
    d.pointerId = id;
    d.delta = p - d.position;
    d.position = p;
    // The position is kept up to date without a press too, because IsPointerOverGameObject reads
    // it.
    if (!st.pressed) return;
    SceneObject* drag = d.pointerDrag.get();
    if (drag && !d.dragging) {
        float threshold = static_cast<float>(pixelDragThreshold);
        // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100,
        // which is not below 100, so the drag begins.
        if ((p - d.pressPosition).SqrMagnitude() < threshold * threshold) return;
        // Set before OnBeginDrag, so that a cancel from inside that handler still sends the
        // matching OnEndDrag.
        d.dragging = true;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    }
    // Asked again because a begin-drag handler may have ended the press, and PointerUp clears this
    // flag.
    if (!d.dragging) return;
    // Dragging something other than what was pressed (a list under a button) cancels the press.
    if (SceneObject* press = d.pointerPress.get(); press && press != d.pointerDrag.get()) {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
    }
    // The drag object is read again, as the handlers above may have cleared or destroyed it.
    // Execute does nothing for null.
    Execute<IDragHandler>(d.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::PointerUp(int id, Vector2 p, bool cancelled) {
    PointerState& st = pointers_[id];
    PointerEventData& d = st.data;
    d.pointerId = id;
    d.delta = p - d.position;
    d.position = p;
    if (!st.pressed) return;
    // Cleared before any handler is called, so a nested PointerUp for the same pointer returns
    // early and the release is not sent twice.
    st.pressed = false;
    // Tested before the up handlers run, so the click is judged by what lay under the pointer at
    // the moment of release.
    SceneObject* hit = cancelled ? nullptr : FrontObject(p);
    d.pointerCurrentRaycast = hit;
    SceneObject* press = d.pointerPress.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // A click is a press and a release on the same control.
    if (!cancelled && press && d.eligibleForClick && HandlerObject<IPointerClickHandler>(hit) == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    // Comes after the up and click calls. A drag on the pressed object itself leaves the click
    // possible, so releasing over it gives a click and then the end of the drag.
    if (d.dragging) Execute<IEndDragHandler>(d.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.pointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.dragging = false;
    d.eligibleForClick = false;
}

SceneObject* EventSystem::ScriptTarget(const std::string& path, const char* action) {
    auto warn = [&](const char* why) -> SceneObject* {
        Log::Warning(std::string(action) + " on " + path + ": " + why);
        return nullptr;
    };
    // Inactive objects are included so that a hidden button is reported as inactive and not as
    // missing.
    SceneObject* target = FindObjectByPath(path, /*includeInactive=*/true);
    // The path may name a part of a button, such as its label; the climb stops at the nearest
    // object that handles clicks or presses.
    while (target && !HasAnyHandler<IPointerClickHandler>(*target) && !HasAnyHandler<IPointerDownHandler>(*target))
        target = Parent(target);
    if (!target) return warn("no such button");
    if (!target->activeInHierarchy()) return warn("button is inactive");
    auto* selectable = target->GetComponent<Selectable>();
    bool live = HasLiveHandler<IPointerClickHandler>(*target) || HasLiveHandler<IPointerDownHandler>(*target);
    // Either kind of live handler is enough. An object without a Selectable has no interactable
    // switch to check.
    if (!live || (selectable && !selectable->interactable())) return warn("button is not interactable");
    GroupState groups = EffectiveGroupState(*target);
    // A real pointer would pass through a group that does not block raycasts, so a script may not
    // press there either.
    if (!groups.interactable || !groups.blocksRaycasts) return warn("blocked by a canvas group");
    Canvas* canvas = RootCanvasOf(*target);
    if (!canvas || !canvas->isActiveAndEnabled()) return warn("button is not on an enabled canvas");
    return target;
}

void EventSystem::ScriptedPress(const std::string& path) {
    // One path can be held only once, since the release looks the press up by the same string.
    if (scriptedPresses_.count(path)) {
        Log::Warning("Press on " + path + ": already held");
        return;
    }
    SceneObject* target = ScriptTarget(path, "Press");
    if (!target) return;
    PointerEventData d;
    // Each held button is its own finger, so two pedals can be held at once.
    d.pointerId = kScriptedClickPointerId - 1 - static_cast<int>(scriptedPresses_.size());
    // An object without a rectangle leaves both positions at their defaults, and the press still
    // goes ahead.
    if (auto* rt = target->GetComponent<RectTransform>()) d.position = d.pressPosition = rt->ScreenRect().center();
    d.pointerCurrentRaycast = target;
    DeselectUnless(target);
    SceneObject* down = HandlerObject<IPointerDownHandler>(target);
    d.pointerPress = down ? down : HandlerObject<IPointerClickHandler>(target);
    d.eligibleForClick = true;
    if (down) Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    scriptedPresses_[path] = d;
}

void EventSystem::ScriptedRelease(const std::string& path, bool cancelled) {
    auto it = scriptedPresses_.find(path);
    if (it == scriptedPresses_.end()) {
        Log::Warning("Release on " + path + ": not held");
        return;
    }
    PointerEventData d = it->second;
    // Removed before any handler runs, so a handler that releases the same path finds nothing
    // held. When called from OnDisable, path refers to this entry's own key and must not be read
    // after the erase.
    scriptedPresses_.erase(it);
    SceneObject* press = d.pointerPress.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // Let go on the button it pressed: a click, as a finger lifting there gives one.
    SceneObject* target = d.pointerCurrentRaycast.get();
    // Checked after the up handlers, which may have hidden or disabled the button; in that case
    // there is no click.
    if (!cancelled && press && target && target->activeInHierarchy() && d.eligibleForClick &&
        HandlerObject<IPointerClickHandler>(target) == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
}

void EventSystem::ScriptedClick(const std::string& path) {
    // The path is resolved once, and down, up and click then run in this one call, so nothing is
    // stored in scriptedPresses_.
    SceneObject* target = ScriptTarget(path, "Click");
    if (!target) return;

    // The same sequence a finger makes on the button's centre, without hit testing: a script names
    // the button it means.
    PointerEventData d;
    d.pointerId = kScriptedClickPointerId;
    if (auto* rt = target->GetComponent<RectTransform>()) d.position = d.pressPosition = rt->ScreenRect().center();
    d.pointerCurrentRaycast = target;
    DeselectUnless(target);
    SceneObject* down = HandlerObject<IPointerDownHandler>(target);
    SceneObject* press = down ? down : HandlerObject<IPointerClickHandler>(target);
    d.pointerPress = press;
    d.eligibleForClick = true;
    if (down) Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // Looked up again because the down or up handlers may have disabled the click handler. As with
    // a real pointer, the click needs the pressed object and the click handler's object to be the
    // same.
    if (press && HandlerObject<IPointerClickHandler>(target) == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
}

}  // namespace engine::ui
