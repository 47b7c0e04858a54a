#pragma once
// The bootstrap jump: before its first frame, load the scene with build index 1.
#include "engine/core/Component.h"

class SceneLoad final : public engine::Component {
public:
    // Kept for callers that look it up; nothing assigns it (the bootstrap is reached by scene, not by name).
    static inline SceneLoad* Instance = nullptr;

    void OnStart() override;
};
