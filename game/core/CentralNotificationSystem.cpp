/*
 * Carries actions from any thread to the main thread through a mutex-guarded priority queue. Post
 * finds the registered hub's queue and pushes into it; after the late updates HubDispatchSystem
 * has the started, enabled hubs Dispatch, which takes actions off one at a time and runs them.
 * OnCreate registers the hub and adds it to that system, so Post drops work until a hub has been
 * through it. The registry lock and a queue's lock are never held together, which leaves no lock
 * order to respect.
 */
#include "game/core/CentralNotificationSystem.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/device/Device.h"

namespace Tovrin {

namespace detail {
struct NotificationQueue {
    mutable std::mutex mutex;
    PriorityQueue<int, std::function<void()>> actions;
};
}  // namespace detail

namespace {
// instance and queue are set and cleared together under mutex, so a queue found here belongs to
// the registered hub.
struct Registry {
    std::mutex mutex;
    CentralNotificationSystem* instance = nullptr;
    std::shared_ptr<detail::NotificationQueue> queue;
};
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Runs the hubs' dispatch once every component's after-frame callback has run, so that a change
// made in any of them is still delivered in the same frame.
class HubDispatchSystem final : public engine::EngineSystem {
public:
    void Add(CentralNotificationSystem* hub) { hubs_.emplace_back(hub); }
    void RunPhase(engine::SystemPhase phase) override {
        if (phase != engine::SystemPhase::AfterLateUpdate) return;
        std::erase_if(hubs_, [](const engine::Ref<CentralNotificationSystem>& h) { return !h; });
        // By position over the hubs present now: one made by a dispatched action (it lands at the
        // end) waits for the next frame, and nothing is copied.
        const size_t n = hubs_.size();
        for (size_t i = 0; i < n && i < hubs_.size(); ++i) {
            CentralNotificationSystem* h = hubs_[i].get();
            // A disabled hub is passed over with its queue untouched; the backlog waits until it
            // is enabled again.
            if (h && h->started() && h->isActiveAndEnabled()) h->Dispatch();
        }
    }

private:
    std::vector<engine::Ref<CentralNotificationSystem>> hubs_;
};

void Push(detail::NotificationQueue& queue, std::function<void()> action, int priority) {
    std::lock_guard lock(queue.mutex);
    queue.actions.Enqueue(priority, std::move(action));
}
}  // namespace

CentralNotificationSystem::CentralNotificationSystem() : queue_(std::make_shared<detail::NotificationQueue>()) {}

CentralNotificationSystem::~CentralNotificationSystem() {
    // Normally done in OnDestroy; a hub that never got its callbacks must not stay registered.
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A hub created while another was registered is not the instance, and its end must leave that
    // one in place.
    if (r.instance == this) {
        r.instance = nullptr;
        r.queue.reset();
    }
}

CentralNotificationSystem* CentralNotificationSystem::Instance() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.instance;
}

CentralNotificationSystem* CentralNotificationSystem::LazyInstance() {
    if (auto* hub = Instance()) return hub;
    auto* obj = engine::SceneObject::Create("NotificationSystem");
    auto* hub = obj->AddComponent<CentralNotificationSystem>();
    engine::DontDestroyOnLoad(obj);
    return hub;
}

void CentralNotificationSystem::EnqueueMainThreadAction(std::function<void()> action, int priority) {
    if (!action) {
        engine::Log::Error("EnqueueMainThreadAction: action is missing");
        return;
    }
    Push(*queue_, std::move(action), priority);
}

bool CentralNotificationSystem::Post(std::function<void()> action, int priority) {
    if (!action) {
        engine::Log::Error("EnqueueMainThreadAction: action is missing");
        return false;
    }
    // The copy keeps the queue alive once the registry lock is released, even if the hub is
    // destroyed before the push.
    std::shared_ptr<detail::NotificationQueue> queue;
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        queue = r.queue;
    }
    if (!queue) {
        engine::Log::Warning("No CentralNotificationSystem exists: a change notification was dropped");
        return false;
    }
    Push(*queue, std::move(action), priority);
    return true;
}

int CentralNotificationSystem::QueuedCount() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->actions.Count();
}

bool CentralNotificationSystem::IsQueueEmpty() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->actions.IsEmpty();
}

void CentralNotificationSystem::OnCreate() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The first hub wins. A later one is still dispatched, but Post does not reach its queue, only
    // EnqueueMainThreadAction called on it does.
    if (r.instance == nullptr) {
        r.instance = this;
        r.queue = queue_;
    }
    lowMemorySubscription_ = engine::Device::lowMemory().Subscribe([this] { OnLowMemory(); });
    engine::Engine::Current().GetOrAddSystem<HubDispatchSystem>().Add(this);
}

void CentralNotificationSystem::OnDestroy() {
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        if (r.instance == this) {
            r.instance = nullptr;
            r.queue.reset();
        }
    }
    // The callback holds a bare this, so the subscription has to end with the hub.
    lowMemorySubscription_.Reset();
    std::lock_guard lock(queue_->mutex);
    queue_->actions.Clear();
}

void CentralNotificationSystem::Dispatch() {
    int queued = 0;
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->actions.IsEmpty()) return;
        queued = queue_->actions.Count();
    }
    // A backlog of 12000 sets the batch to 12000; if 300 wait at the next dispatch, it becomes
    // 11950. An empty queue returns above and leaves the size as it was.
    if (queued > MaxJobHandles)
        currentBatchSize_ = queued;
    else
        currentBatchSize_ = std::max(currentBatchSize_ - BatchSizeStep, InitialBatchSize);

    // Copied so that an action changing currentBatchSize_ does not move this loop's limit. The
    // limit counts actions run, not those queued at the start: with 3 queued and a batch of 500,
    // an action posted by one of them runs in this same dispatch.
    const int batch = currentBatchSize_;
    for (int i = 0; i < batch; ++i) {
        std::function<void()> action;
        {
            std::lock_guard lock(queue_->mutex);
            if (!queue_->actions.TryDequeue(action)) break;
        }
        // Run outside the lock: an action may post again (a subscriber setting another value).
        try {
            action();
        } catch (const std::exception& e) {
            // The failed action has already left the queue and is not retried; the rest stay
            // queued for the next dispatch.
            engine::Log::Error(name() + ": " + e.what());
            return;
        } catch (...) {
            engine::Log::Error(name() + ": unknown exception in a main-thread action");
            return;
        }
    }
}

void CentralNotificationSystem::OnLowMemory() {
    engine::Log::Warning("Low memory detected. Cleaning up unused resources.");
    engine::Device::CollectGarbage();
    currentBatchSize_ = std::max(currentBatchSize_ / 2, MinimumBatchSize);
    engine::Log::Warning(engine::Format("Batch size reduced to {0} due to low memory.", currentBatchSize_));
}

}  // namespace Tovrin
