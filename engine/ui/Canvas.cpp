/*
 * Keeps the registered canvases, lays out their rectangles, and answers hit tests and draw
 * requests from them. Layout orders the active root canvases into ordered_, then walks each tree
 * from parent to child, unless nothing it depends on has changed. Raycast and the draw list both
 * read ordered_, one front to back and the other back to front, so a Layout must come before them.
 * Group opacity and input flags are folded in on the way down with ApplyGroups, while
 * EffectiveGroupState climbs from a single object to get them.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/device/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

// ---------------- Canvas ----------------
float Canvas::EffectiveScaleFactor() const {
    // A zero or negative factor falls back to 1, since SizeInCanvasUnits divides by the result.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    // Blend in log space so that halving one side and doubling the other cancel out.
    float w = std::log2(static_cast<float>(Screen::width()) / referenceResolution.x);
    float h = std::log2(static_cast<float>(Screen::height()) / referenceResolution.y);
    // On a 2560x720 screen with a 1280x720 reference, w is 1 and h is 0. A match of 0.5 gives 0.5,
    // and 2^0.5 is a scale of about 1.41.
    return std::exp2(Mathf::Lerp(w, h, matchWidthOrHeight));
}

Vector2 Canvas::SizeInCanvasUnits() const {
    float s = EffectiveScaleFactor();
    // A 1920x1080 screen with a 1280x720 reference has scale 1.5, so the canvas is 1280x720 units
    // whatever the match value.
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

bool Canvas::isRootCanvas() const {
    // Only the presence of a canvas above is tested, not whether it is enabled. A nested canvas
    // therefore does not become a root when its parent canvas is switched off.
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (p->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

RectTransform* Canvas::rectTransform() {
    return gameObject()->GetOrAddComponent<RectTransform>();
}

void Canvas::OnCreate() {
    // Makes sure the rectangle exists from the start, as the layout walk begins at it.
    rectTransform();
}
void Canvas::OnEnable() {
    // This only registers the canvas. Its place in the order is worked out by the next Layout.
    UiSystem::Get().AddCanvas(this);
}
void Canvas::OnDisable() {
    UiSystem::Get().RemoveCanvas(this);
}

Canvas* RootCanvasOf(const SceneObject& obj) {
    Canvas* found = nullptr;
    for (const SceneObject* o = &obj; o;) {
        // The climb does not stop at the first canvas: each one found higher up replaces the last,
        // so the topmost wins.
        if (auto* c = o->GetComponent<Canvas>()) found = c;
        Transform* p = o->transform()->parent();
        o = p ? p->gameObject() : nullptr;
    }
    return found;
}

// ---------------- canvas groups ----------------
GroupState ApplyGroups(GroupState inherited, const SceneObject& obj) {
    // The state comes in by value, so siblings all start from their parent's unchanged state. An
    // inherited alpha of 0.5 and a group alpha of 0.5 give 0.25.
    for (const auto& c : obj.components()) {
        auto* g = dynamic_cast<const CanvasGroup*>(c.get());
        if (!g || !g->enabled()) continue;
        if (g->ignoreParentGroups) inherited = GroupState{};
        inherited.alpha *= Mathf::Clamp01(g->alpha);
        inherited.interactable = inherited.interactable && g->interactable;
        inherited.blocksRaycasts = inherited.blocksRaycasts && g->blocksRaycasts;
    }
    return inherited;
}

// Multiplying and ANDing do not depend on order, so the state can be gathered from the object
// upwards without first finding the root.
GroupState EffectiveGroupState(const SceneObject& obj) {
    GroupState s;
    for (const SceneObject* o = &obj; o;) {
        bool stop = false;
        for (const auto& c : o->components()) {
            auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (!g || !g->enabled()) continue;
            s.alpha *= Mathf::Clamp01(g->alpha);
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            // The flag only ends the climb after this object is done, so the ignoring group's own
            // values still count and its ancestors' do not.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
        Transform* p = o->transform()->parent();
        o = p ? p->gameObject() : nullptr;
    }
    return s;
}

// ---------------- the UI system ----------------
UiSystem& UiSystem::Get() {
    // Creates the system on first use. Code that only asks a question goes through Find, which
    // leaves an engine without UI as it is.
    return Engine::Current().GetOrAddSystem<UiSystem>();
}
UiSystem* UiSystem::Find() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetSystem<UiSystem>() : nullptr;
}

namespace {
// The lists hold plain pointers and own nothing. An entry must be removed before its component
// goes away, and a duplicate would be processed twice.
template <class T>
void AddOnce(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
template <class T>
void RemoveAll(std::vector<T*>& v, T* p) {
    std::erase(v, p);
}
}  // namespace

void UiSystem::AddCanvas(Canvas* c) {
    AddOnce(canvases_, c);
}
void UiSystem::RemoveCanvas(Canvas* c) {
    RemoveAll(canvases_, c);
    // Hit tests read ordered_ between layouts, so the canvas must leave it at once instead of
    // waiting for the next OrderCanvases.
    RemoveAll(ordered_, c);
}
void UiSystem::AddSelectable(Selectable* s) {
    AddOnce(selectables_, s);
}
void UiSystem::RemoveSelectable(Selectable* s) {
    RemoveAll(selectables_, s);
}
void UiSystem::AddEventSystem(EventSystem* e) {
    AddOnce(eventSystems_, e);
}
void UiSystem::RemoveEventSystem(EventSystem* e) {
    RemoveAll(eventSystems_, e);
}

// Rebuilds ordered_ from scratch on every Layout, because sortingOrder is a plain field and
// objects can be moved in the hierarchy without telling this system.
void UiSystem::OrderCanvases() {
    sortBuffer_.clear();
    for (Canvas* c : canvases_) {
        // Nested canvases are left out since the walk of their root already covers them. Listing
        // them too would draw them twice.
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        // Hierarchy position: scene (persistent first), root index, then sibling indices downwards.
        Sorted s{c, 0, {}};
        int chain[24];
        int n = 0;
        for (Transform* t = c->transform(); t; t = t->parent()) {
            int index = 0;
            if (t->parent()) {
                index = t->GetSiblingIndex();
            } else if (Scene* scene = t->gameObject()->scene()) {
                const auto& roots = scene->GetRootGameObjects();
                index = static_cast<int>(std::find(roots.begin(), roots.end(), t->gameObject()) - roots.begin());
                // The offset puts every ordinary root after the persistent ones: root 2 becomes
                // 16777218 in an ordinary scene and stays 2 in the persistent one.
                if (!scene->IsPersistent()) index += 1 << 24;
            }
            if (n < 24) chain[n++] = index;
        }
        // The chain was gathered from the canvas up to the root. Reversed, it compares from the
        // root down, so {1, 0, 16777218} becomes {16777218, 0, 1}.
        for (int i = 0; i < n; ++i) s.path[i] = chain[n - 1 - i];
        s.depth = n;
        sortBuffer_.push_back(s);
    }
    // A stable insertion sort in place: a handful of canvases, usually already in order, and no
    // temporary buffer (the library's stable sort allocates one every frame).
    auto before = [](const Sorted& a, const Sorted& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return std::lexicographical_compare(a.path, a.path + a.depth, b.path, b.path + b.depth);
    };
    // Entries are swapped only when one is strictly before the other, so equal ones keep their
    // registration order.
    for (size_t i = 1; i < sortBuffer_.size(); ++i)
        for (size_t j = i; j > 0 && before(sortBuffer_[j], sortBuffer_[j - 1]); --j) std::swap(sortBuffer_[j], sortBuffer_[j - 1]);
    ordered_.clear();
    for (const Sorted& s : sortBuffer_) ordered_.push_back(s.canvas);
}

// Compares against ordered_, so OrderCanvases has to run first. The cheapest checks come first,
// and a single difference is enough to ask for a new pass.
bool UiSystem::LayoutUpToDate() {
    // What a pass depends on beyond the UI nodes' own changes: the screen, the root canvases and
    // their sizes, and the layout groups' settings (plain fields, so compared here).
    if (Transform::UiVersion() != laidOutVersion_) return false;
    if (Screen::width() != laidOutScreen_[0] || Screen::height() != laidOutScreen_[1]) return false;
    if (ordered_.size() != laidOutCanvases_.size()) return false;
    for (size_t i = 0; i < ordered_.size(); ++i) {
        const CanvasKey& k = laidOutCanvases_[i];
        if (k.canvas != ordered_[i] || k.scale != ordered_[i]->EffectiveScaleFactor() ||
            k.size.x != ordered_[i]->SizeInCanvasUnits().x || k.size.y != ordered_[i]->SizeInCanvasUnits().y)
            return false;
    }
    for (const GroupKey& g : laidOutGroups_) {
        const HorizontalLayoutGroup* group = g.group.get();
        // A group destroyed since the last pass reads as null, which also counts as a change.
        if (!group || !GroupKey::Same(g, *group)) return false;
    }
    return true;
}

// A new setting that affects Arrange must be added here and to the key recorded in Layout, or
// editing it will not trigger a pass.
bool UiSystem::GroupKey::Same(const GroupKey& k, const HorizontalLayoutGroup& g) {
    return k.active == g.isActiveAndEnabled() && k.spacing == g.spacing && k.padding.left == g.padding.left &&
           k.padding.right == g.padding.right && k.padding.top == g.padding.top &&
           k.padding.bottom == g.padding.bottom && k.alignment == g.childAlignment;
}

// Cheap to call repeatedly: with nothing changed it costs the ordering, the comparison and the
// selectables' refresh. That lets the draw list and the raycast helpers call it freely.
void UiSystem::Layout() {
    OrderCanvases();
    if (!LayoutUpToDate()) {
        ++layoutPasses_;
        laidOutGroups_.clear();
        for (Canvas* c : ordered_) {
            RectTransform* rt = c->rectTransform();
            rt->transform()->MarkUiNode();
            // A root canvas has no parent rectangle, so it is synced against an empty one.
            rt->SyncSelf(Rect{});
            // Each node's rectangle comes from its parent's, handed down the walk, so a deep
            // hierarchy costs one step per node rather than a climb to the canvas for each.
            struct Walk {
                static void Tree(UiSystem& ui, RectTransform& node, const Rect& parentRect) {
                    if (auto* group = node.gameObject()->GetComponent<HorizontalLayoutGroup>()) {
                        // Inactive groups are recorded too. Switching one on then differs from its
                        // recorded active flag and starts a pass.
                        ui.laidOutGroups_.push_back(GroupKey{Ref<HorizontalLayoutGroup>(group), group->isActiveAndEnabled(),
                                                             group->spacing, group->padding, group->childAlignment});
                        // Arrange must come before the loop over the children, so that their
                        // rectangles are read after the group has placed them.
                        if (group->isActiveAndEnabled()) group->Arrange();
                    }
                    const Rect r = node.RectIn(parentRect);
                    // A child without a RectTransform ends the walk on that branch, and whatever
                    // lies below it is not laid out.
                    for (Transform* ch : node.transform()->children())
                        if (auto* crt = ch->gameObject()->GetComponent<RectTransform>()) {
                            ch->MarkUiNode();
                            crt->SyncSelf(r);
                            Tree(ui, *crt, r);
                        }
                }
            };
            Walk::Tree(*this, *rt, Rect{});
        }
        // The pass's own writes are part of the laid-out state, not changes to answer next frame.
        laidOutVersion_ = Transform::UiVersion();
        laidOutScreen_ = {Screen::width(), Screen::height()};
        laidOutCanvases_.clear();
        // Recorded after the walk, in the order of ordered_, because LayoutUpToDate compares the
        // two lists index by index.
        for (Canvas* c : ordered_) laidOutCanvases_.push_back(CanvasKey{c, c->EffectiveScaleFactor(), c->SizeInCanvasUnits()});
    }
    // Runs even when the pass was skipped, since a control's look can change without any layout
    // change. Indexing stays valid if the list grows during a refresh.
    for (size_t i = 0; i < selectables_.size(); ++i) selectables_[i]->RefreshVisual();
}

void UiSystem::RunPhase(SystemPhase phase) {
    if (phase == SystemPhase::AfterLateUpdate) Layout();
}

void LayoutNow() {
    if (UiSystem* ui = UiSystem::Find()) ui->Layout();
}

// ---------------- hit testing ----------------
namespace {

// One rejecting filter on the object or any ancestor is enough, so a filter on a parent limits its
// whole subtree. Filters that are not enabled have no say.
bool FiltersAccept(SceneObject& obj, Vector2 p) {
    for (SceneObject* o = &obj; o;) {
        for (const auto& c : o->components()) {
            auto* f = dynamic_cast<IRaycastFilter*>(c.get());
            if (f && c->enableCalled() && !f->IsRaycastLocationValid(p)) return false;
        }
        Transform* parent = o->transform()->parent();
        o = parent ? parent->gameObject() : nullptr;
    }
    return true;
}

// Reverse draw order: later children first, then the node itself.
bool HitTree(SceneObject& obj, GroupState inherited, Vector2 p, std::vector<RaycastResult>& out, bool firstOnly) {
    // Testing activeSelf is enough, because the walk comes down from the canvas and never goes
    // below an inactive object.
    if (!obj.activeSelf()) return false;
    GroupState g = ApplyGroups(inherited, obj);
    const auto& kids = obj.transform()->children();
    // Counts down with an unsigned index: the test comes before the decrement, so an empty list
    // ends at once. The function returns true only in firstOnly mode, to unwind the whole
    // recursion.
    for (size_t i = kids.size(); i-- > 0;)
        if (HitTree(*kids[i]->gameObject(), g, p, out, firstOnly) && firstOnly) return true;
    // Tested after the children, because a child group that ignores its parents can block raycasts
    // again under a group that does not.
    if (!g.blocksRaycasts) return false;
    const auto& comps = obj.components();
    for (size_t i = comps.size(); i-- > 0;) {
        auto* gr = dynamic_cast<Graphic*>(comps[i].get());
        if (!gr || !gr->enableCalled() || !gr->raycastTarget) continue;
        auto* rt = obj.GetComponent<RectTransform>();
        if (!rt || !RectangleContainsScreenPoint(*rt, p)) continue;
        if (!gr->IsRaycastLocationValid(p) || !FiltersAccept(obj, p)) continue;
        out.push_back({gr, &obj});
        if (firstOnly) return true;
    }
    return false;
}

}  // namespace

void UiSystem::Raycast(Vector2 p, std::vector<RaycastResult>& out, bool firstOnly) {
    out.clear();
    // The canvas drawn last is on top, so it is asked first. The order and rectangles are those of
    // the last Layout, which the caller must have run.
    for (size_t i = ordered_.size(); i-- > 0;)
        if (HitTree(*ordered_[i]->gameObject(), GroupState{}, p, out, firstOnly) && firstOnly) return;
}

// ---------------- draw list ----------------
namespace {

// Emits a node before its children and components in list order, so later items lie on top.
// HitTree walks in exactly the reverse order, and the two must stay matched or clicks would land
// on something other than what is seen.
void DrawTree(SceneObject& obj, GroupState inherited, int order, std::vector<DrawItem>& out) {
    if (!obj.activeSelf()) return;
    GroupState g = ApplyGroups(inherited, obj);
    for (const auto& c : obj.components()) {
        auto* gr = dynamic_cast<const Graphic*>(c.get());
        if (!gr || !gr->enableCalled()) continue;
        auto* rt = obj.GetComponent<RectTransform>();
        if (!rt) continue;
        DrawItem item;
        item.graphic = gr;
        item.instanceId = gr->GetInstanceID();
        item.canvasSortingOrder = order;
        auto corners = rt->GetWorldCorners();
        for (size_t i = 0; i < 4; ++i) item.corners[i] = {corners[i].x, corners[i].y};
        item.screenRect = rt->ScreenRect();
        item.opacity = g.alpha;
        item.color = gr->color * gr->tint();
        // The group alpha is already folded into the colour here, and opacity carries the same
        // value separately. A colour alpha of 0.8 under a group of 0.5, with an opaque tint, gives
        // 0.4.
        item.color.a *= g.alpha;
        if (auto* text = dynamic_cast<const Text*>(gr)) {
            item.kind = DrawKind::Text;
            item.text = text->text;
            item.fontSize = text->fontSize;
            item.alignment = text->alignment;
            item.fontStyle = text->fontStyle;
            item.font = text->font;
        } else if (auto* image = dynamic_cast<const Image*>(gr)) {
            item.kind = DrawKind::Image;
            item.sprite = image->sprite();
            item.spriteInfo = image->spriteInfo();
            item.imageType = image->type;
            item.fillMethod = image->fillMethod;
            item.fillOrigin = image->fillOrigin;
            item.fillClockwise = image->fillClockwise;
            item.fillAmount = image->fillAmount();
            item.preserveAspect = image->preserveAspect;
        }
        out.push_back(item);
    }
    // The root's order is passed down unchanged, so a nested canvas's own sortingOrder has no
    // effect on its items.
    for (Transform* ch : obj.transform()->children()) DrawTree(*ch->gameObject(), g, order, out);
}

}  // namespace

void UiSystem::CollectDrawList(std::vector<DrawItem>& out) {
    out.clear();
    // Changes made since the frame's layout phase are picked up here, before corners are read.
    Layout();
    for (Canvas* c : ordered_) DrawTree(*c->gameObject(), GroupState{}, c->sortingOrder, out);
}

void CollectDrawList(std::vector<DrawItem>& out) {
    // Cleared before the lookup, so that without a UI system the caller gets an empty list and not
    // the previous frame's items.
    out.clear();
    if (UiSystem* ui = UiSystem::Find()) ui->CollectDrawList(out);
}

}  // namespace engine::ui
