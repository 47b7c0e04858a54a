#pragma once
// Actions waiting for the main thread, ordered by priority (lower numbers first) and first in,
// first out within one priority. Not synchronised: the notification hub guards it with its lock.
#include <cstddef>
#include <deque>
#include <map>
#include <utility>

#include "engine/core/Log.h"

namespace Tovrin {

template <class TPriority, class TItem>
class PriorityQueue {
public:
    void Enqueue(TPriority priority, TItem item) {
        queues_[priority].push_back(std::move(item));
        ++count_;
    }

    // Takes the oldest item of the lowest priority. An empty queue logs "Queue is empty." and
    // gives a default item instead of failing: callers test IsEmpty first, so this is a bug report.
    TItem Dequeue() {
        TItem item{};
        if (!TryDequeue(item)) engine::Log::Error("Queue is empty.");
        return item;
    }

    bool TryDequeue(TItem& out) {
        auto it = queues_.begin();
        if (it == queues_.end()) return false;
        out = std::move(it->second.front());
        it->second.pop_front();
        if (it->second.empty()) queues_.erase(it);
        --count_;
        // The count can never drift from the contents: an empty map always means zero.
        if (queues_.empty()) count_ = 0;
        return true;
    }

    void Clear() {
        queues_.clear();
        count_ = 0;
    }
    bool IsEmpty() const { return queues_.empty(); }
    int Count() const { return count_; }

private:
    std::map<TPriority, std::deque<TItem>> queues_;
    int count_ = 0;
};

}  // namespace Tovrin
