#pragma once
// Object templates: registered builder functions that make a fresh hierarchy. Instantiating one is
// the only way content is copied; its creation and enable callbacks run before Instantiate returns.
#include <functional>
#include <memory>
#include <string>

#include "engine/math/Quaternion.h"

namespace engine {

class SceneObject;
class Transform;

struct ObjectTemplateData {
    std::string name;
    std::function<SceneObject*()> build;  // returns the new root
};

// A reference to a template, as content fields hold it; empty means "none set".
class Template {
public:
    Template() = default;
    explicit Template(std::shared_ptr<const ObjectTemplateData> d) : data_(std::move(d)) {}
    explicit operator bool() const { return static_cast<bool>(data_); }
    const std::string& name() const;
    const ObjectTemplateData* data() const { return data_.get(); }
    bool operator==(const Template& o) const { return data_ == o.data_; }

private:
    std::shared_ptr<const ObjectTemplateData> data_;
};

// Registers a template by name (a later registration under the same name replaces it).
Template RegisterTemplate(std::string name, std::function<SceneObject*()> build);
Template FindTemplate(std::string_view name);
// A one-off template not in the registry.
Template MakeTemplate(std::string name, std::function<SceneObject*()> build);

// At the template's own local placement, under parent (or at the top level).
SceneObject* Instantiate(const Template& t, Transform* parent = nullptr);
// At a world pose, optionally under parent.
SceneObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

}  // namespace engine
