#pragma once
// Merges the meshes of the direct children into this object's own mesh.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace Tovrin {

class RuntimeMeshCombine final : public engine::Component {
public:
    engine::Hook<> OnStartEvent;
    void Combine();
    void OnStart() override { OnStartEvent.Invoke(); }
};

}  // namespace Tovrin
