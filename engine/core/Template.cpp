/*
 * Keeps named builder functions in one process-wide map and runs them to produce new object
 * hierarchies. RegisterTemplate fills the map, FindTemplate hands back a handle sharing the stored
 * data, and both Instantiate overloads go through Build before they place the new root.
 */
#include "engine/core/Template.h"

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// The function-local static is constructed on first call, so registrations made by static
// initializers elsewhere find it ready. std::less<> lets FindTemplate search by string_view.
std::map<std::string, std::shared_ptr<const ObjectTemplateData>, std::less<>>& Registry() {
    static std::map<std::string, std::shared_ptr<const ObjectTemplateData>, std::less<>> r;
    return r;
}
}  // namespace

const std::string& Template::name() const {
    static const std::string empty;
    return data_ ? data_->name : empty;
}

Template MakeTemplate(std::string name, std::function<SceneObject*()> build) {
    auto d = std::make_shared<ObjectTemplateData>();
    d->name = std::move(name);
    d->build = std::move(build);
    return Template(std::move(d));
}

Template RegisterTemplate(std::string name, std::function<SceneObject*()> build) {
    auto d = std::make_shared<ObjectTemplateData>();
    d->name = name;
    d->build = std::move(build);
    // Only the map entry is replaced: handles taken earlier share the old data and keep building
    // from it.
    Registry()[std::move(name)] = d;
    return Template(std::move(d));
}

Template FindTemplate(std::string_view name) {
    auto it = Registry().find(name);
    if (it == Registry().end()) return {};
    return Template(it->second);
}

namespace {
SceneObject* Build(const Template& t) {
    if (!t || !t.data()->build) {
        Log::Error("Instantiate was given an empty template");
        return nullptr;
    }
    return t.data()->build();
}
}  // namespace

SceneObject* Instantiate(const Template& t, Transform* parent) {
    SceneObject* root = nullptr;
    {
        BuildScope scope;
        root = Build(t);
        // Passing false keeps the root's local values, so it lands relative to parent.
        if (root && parent) root->transform()->SetParent(parent, false);
    }
    return root;
}

SceneObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
    SceneObject* root = nullptr;
    {
        BuildScope scope;
        root = Build(t);
        if (root) {
            if (parent) root->transform()->SetParent(parent, false);
            // Must follow SetParent, because the world pose is converted to local values through
            // the current parent.
            root->transform()->SetPositionAndRotation(position, rotation);
        }
    }
    return root;
}

}  // namespace engine
