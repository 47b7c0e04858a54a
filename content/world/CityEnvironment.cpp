#include "content/world/CityEnvironment.h"

#include "engine/core/SceneObject.h"

namespace content {

engine::Template CityEnvironmentTemplate() {
    return engine::MakeTemplate("CityEnvironment", [] {
        engine::SceneObject* root = engine::SceneObject::Create("CityEnvironment");
        engine::SceneObject::Create("Ground", root->transform());
        return root;
    });
}

}  // namespace content
