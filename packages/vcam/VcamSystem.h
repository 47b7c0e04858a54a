#pragma once
// Bookkeeping shared by the brains and virtual cameras of one engine: which cameras are active,
// in what order they were activated, and the after-late-update pass that runs the brains.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"

namespace vcam {

class CameraBrain;
class VirtualCamera;

class VcamSystem final : public engine::EngineSystem {
public:
    static VcamSystem& Get();
    static VcamSystem* Find();

    uint64_t Activate(VirtualCamera* cam);
    void Deactivate(VirtualCamera* cam);
    VirtualCamera* Live() const;
    void AddBrain(CameraBrain* brain);
    void RemoveBrain(CameraBrain* brain);

    void RunPhase(engine::SystemPhase phase) override;

private:
    std::vector<engine::Ref<VirtualCamera>> active_;
    std::vector<engine::Ref<CameraBrain>> brains_;
    std::vector<engine::Ref<CameraBrain>> updating_;
    uint64_t order_ = 0;
};

}  // namespace vcam
