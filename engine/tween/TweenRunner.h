#pragma once
// The engine system that owns and steps every tween (SystemPhase::Tweens). Added to the engine
// by the first tween built; game code talks to it through the functions in Tween.h.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

class TweenRunner final : public EngineSystem {
public:
    void RunPhase(SystemPhase phase) override;
    void Add(std::shared_ptr<detail::TweenCore> core) { tweens_.push_back(std::move(core)); }
    int KillOf(const void* target, bool complete);
    bool IsTweening(const void* target, bool playingOnly) const;
    int KillEverything(bool complete);
    int LiveCount() const;

private:
    void Compact();
    std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
    std::vector<std::shared_ptr<detail::TweenCore>> snapshot_;  // reused every frame
};

}  // namespace engine::tween
