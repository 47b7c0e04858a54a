#include "packages/vcam/VcamSystem.h"

#include <algorithm>

#include "packages/vcam/CameraBrain.h"
#include "packages/vcam/VirtualCamera.h"

namespace vcam {

VcamSystem& VcamSystem::Get() {
    return engine::Engine::Current().GetOrAddSystem<VcamSystem>();
}

VcamSystem* VcamSystem::Find() {
    auto* e = engine::Engine::CurrentOrNull();
    return e ? e->GetSystem<VcamSystem>() : nullptr;
}

uint64_t VcamSystem::Activate(VirtualCamera* cam) {
    Deactivate(cam);
    active_.emplace_back(cam);
    return ++order_;
}

void VcamSystem::Deactivate(VirtualCamera* cam) {
    std::erase_if(active_, [cam](const engine::Ref<VirtualCamera>& c) { return !c || c.get() == cam; });
}

VirtualCamera* VcamSystem::Live() const {
    // Activation appends, so the newest still-active camera is the last live entry.
    for (auto it = active_.rbegin(); it != active_.rend(); ++it)
        if (*it && (*it)->isActiveAndEnabled()) return it->get();
    return nullptr;
}

void VcamSystem::AddBrain(CameraBrain* brain) {
    RemoveBrain(brain);
    brains_.emplace_back(brain);
}

void VcamSystem::RemoveBrain(CameraBrain* brain) {
    std::erase_if(brains_, [brain](const engine::Ref<CameraBrain>& b) { return !b || b.get() == brain; });
}

void VcamSystem::RunPhase(engine::SystemPhase phase) {
    if (phase != engine::SystemPhase::AfterLateUpdate) return;
    // A brain may come or go while the others update: walk a copy, kept from frame to frame so
    // the copy allocates nothing once it has grown.
    updating_.assign(brains_.begin(), brains_.end());
    for (auto& b : updating_)
        if (b && b->isActiveAndEnabled()) b->UpdateBrain(engine::Time::deltaTime());
    updating_.clear();
}

}  // namespace vcam
