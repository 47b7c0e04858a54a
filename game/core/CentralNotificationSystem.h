#pragma once
// The main-thread dispatcher of value-change notifications. Any thread may queue an action; the
// hub runs queued actions after the frame's regular work (once every after-frame callback has run,
// before rendering), lowest priority number first and first in, first out within a priority, in
// batches that adapt to the backlog: every dispatch shrinks the batch by 50 towards 500, a backlog
// above 10000 is drained at once, and a low-memory warning halves the batch (never below 50).
//
// The hub must exist before values change: the game creates it on the main thread at start-up with
// LazyInstance() (or places it in a scene). A notification posted while there is no hub is dropped
// with a warning rather than crashing the worker that posted it.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "game/core/PriorityQueue.h"

namespace Tovrin {

namespace detail {
// Shared between the hub and the threads posting to it, so that a post racing with the hub's
// destruction lands in a queue nobody reads instead of in freed memory.
struct NotificationQueue;
}  // namespace detail

class CentralNotificationSystem final : public engine::Component {
public:
    static constexpr int MaxJobHandles = 10000;
    static constexpr int InitialBatchSize = 500;
    static constexpr int BatchSizeStep = 50;
    static constexpr int MinimumBatchSize = 50;
    static constexpr int ForcedPriority = 100;

    CentralNotificationSystem();
    ~CentralNotificationSystem() override;

    // The registered hub, or nullptr. Main thread (workers post through Post()).
    static CentralNotificationSystem* Instance();
    // The registered hub; without one, creates "NotificationSystem" with this component and keeps
    // it across scene changes. Main thread only: it creates a scene object.
    static CentralNotificationSystem* LazyInstance();

    // Queues an action for the main thread; lower priorities run first. Any thread.
    void EnqueueMainThreadAction(std::function<void()> action, int priority = 0);
    // Queues on the registered hub from any thread. False (and a warning) when there is no hub.
    static bool Post(std::function<void()> action, int priority = 0);

    int currentBatchSize() const { return currentBatchSize_; }
    int QueuedCount() const;
    bool IsQueueEmpty() const;

    // Runs one frame's share of the queue; called after each frame while the hub is enabled.
    void Dispatch();
    // The platform's low-memory warning.
    void OnLowMemory();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    std::shared_ptr<detail::NotificationQueue> queue_;
    int currentBatchSize_ = InitialBatchSize;
    engine::Hook<>::Subscription lowMemorySubscription_;
};

}  // namespace Tovrin
