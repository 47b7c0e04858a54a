#include "game/core/UpdateManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Tovrin {

engine::Hook<> UpdateManager::OnUpdate;

void UpdateManager::SetInterval(int value) {
    if (value < 1) {
        engine::Log::Error(name() + ": UpdateManager interval must be at least 1, got " + std::to_string(value) +
                           "; using 1");
        value = 1;
    }
    interval = value;
}

void UpdateManager::ThrottledFrame() {
    int n = interval;
    if (n < 1) {
        // Bad editor data must not stop the handlers (or divide by zero): run them every frame.
        if (!intervalReported_) {
            engine::Log::Error(name() + ": UpdateManager interval must be at least 1, got " + std::to_string(n) +
                               "; using 1");
            intervalReported_ = true;
        }
        n = 1;
    }
    if (engine::Time::frameCount() % n != 0) return;
    Event().Invoke();
}

}  // namespace Tovrin
