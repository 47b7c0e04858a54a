/*
 * Creates scene objects, wires them to the engine and passes on changes of activity and
 * components. The engine takes ownership of an object when it is registered, so callers get plain
 * pointers. Activity is worked out by walking up the parents, and the engine is told only when the
 * effective state changes.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
uint64_t g_layerChanges = 0;
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    Engine& e = Engine::Current();
    std::unique_ptr<SceneObject> obj(new SceneObject(std::move(name)));
    SceneObject* raw = obj.get();
    auto t = std::make_unique<Transform>();
    t->owner_ = raw;
    raw->transform_ = t.get();
    raw->components_.push_back(std::move(t));
    raw->scene_ = e.SceneForNewObjects();
    // Starts as a root even when a parent is given; SetParent moves it below once the engine knows
    // the object.
    raw->scene_->AddRoot(raw);
    e.RegisterObject(std::move(obj));
    e.OnComponentAttached(*raw->transform_);
    if (e.InBuild()) e.NoteCreatedInBuild(raw);
    if (parent) raw->transform_->SetParent(parent, false);
    return raw;
}

SceneObject* SceneObject::Create(std::string name, Vector3 worldPosition, Transform* parent) {
    SceneObject* o = Create(std::move(name), parent);
    // Set after parenting, so the position holds in world space whatever the parent's transform.
    o->transform_->SetPosition(worldPosition);
    return o;
}

Scene* SceneObject::scene() const { return transform_->root()->gameObject()->scene_; }

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o;) {
        if (!o->activeSelf_) return false;
        Transform* p = o->transform_->parent();
        o = p ? p->gameObject() : nullptr;
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    if (transform_->IsUiNodeOrChildOfOne()) Transform::NoteUiChange();
    // Under an inactive parent both readings are false, so only the flag changes and the engine is
    // not called.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was && !now)
        Engine::Current().Deactivate(*this);
    else if (!was && now)
        Engine::Current().Activate(*this);
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("Layer " + std::to_string(layer) + " is outside 0..31 on " + name_);
        return;
    }
    // Setting the same layer again does not count as a change.
    if (layer_ != layer) ++g_layerChanges;
    layer_ = layer;
}

uint64_t SceneObject::LayerChanges() { return g_layerChanges; }

void SceneObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (Transform* c : transform_->children()) c->gameObject()->SetLayerRecursively(layer);
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // Clears remembered lookups, which may hold a null for this type, before the engine can run
    // callbacks that look the component up.
    ComponentsChanged();
    Engine::Current().OnComponentAttached(ref);
}

}  // namespace engine
