#pragma once
// The scene's one checker of every DestroyAtDistanceObj; a second manager removes its own object.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class DestroyAtDistanceObj;

class DestroyAtDistanceManager final : public engine::Component {
public:
    static DestroyAtDistanceManager* Instance() { return instance_.get(); }

    std::vector<engine::Ref<DestroyAtDistanceObj>> objects;
    float checkInterval = 0.5f;
    float nextCheckTime = 0;

    void Register(DestroyAtDistanceObj* obj);
    void Unregister(DestroyAtDistanceObj* obj);

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    static inline engine::Ref<DestroyAtDistanceManager> instance_;
};
