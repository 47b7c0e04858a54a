/*
 * Keeps a designer event's listener list and registers the designer event assets with the loader.
 * Every registration takes a fresh id, which Raise uses to tell whether that registration still
 * stands.
 */
#include "game/core/GameEventSO.h"

#include <algorithm>

#include "game/core/EventChannel.h"
#include "game/core/GameEventListener.h"

namespace Tovrin::Events {

void GameEventSO::RegisterListener(GameEventListener* listener) {
    if (!listener) return;
    listeners.push_back({engine::Ref<GameEventListener>(listener), nextId_++});
}

void GameEventSO::UnRegisterListener(GameEventListener* listener) {
    auto it =
        std::find_if(listeners.begin(), listeners.end(), [&](const Entry& e) { return e.listener.get() == listener; });
    if (it != listeners.end()) listeners.erase(it);
}

void GameEventSO::Raise() {
    const std::vector<Entry> snapshot = listeners;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const uint64_t id = it->id;
        // Compares ids, not pointers: a listener that leaves as id 3 and returns as id 7 during
        // the call is not run for its old entry.
        const bool stillRegistered =
            std::any_of(listeners.begin(), listeners.end(), [id](const Entry& e) { return e.id == id; });
        if (!stillRegistered) continue;
        // The reference reads empty if the listener was destroyed without unregistering.
        if (auto* l = it->listener.get()) l->OnEventRaised();
    }
}

namespace {
template <class T>
void RegisterFieldless(const char* typeName) {
    // These types take no fields from content, so reading succeeds at once.
    engine::RegisterDataAssetType<T>(typeName, [](const nlohmann::json&, T&) { return true; });
}
}  // namespace

void RegisterDesignerEventAssetTypes() {
    RegisterFieldless<GameEventSO>("GameEventSO");
    RegisterFieldless<Platformer::EventChannel<>>("EventChannel");
    RegisterFieldless<Platformer::FloatEventChannel>("FloatEventChannel");
    RegisterFieldless<Platformer::IntEventChannel>("IntEventChannel");
}

}  // namespace Tovrin::Events
