#pragma once
// A designer-made game event: a data asset that any number of listeners in the scenes respond to.
// Raising calls the listeners from the last registered to the first, over a snapshot, so a listener
// that unregisters itself (or another one) during the call is safe; one removed before its turn is
// skipped. Registering twice means being called twice; unregistering removes the first occurrence.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/persist/DataAssets.h"

namespace Tovrin::Events {

class GameEventListener;

class GameEventSO : public engine::DataAsset {
public:
    void RegisterListener(GameEventListener* listener);
    void UnRegisterListener(GameEventListener* listener);
    void Raise();
    int ListenerCount() const { return static_cast<int>(listeners.size()); }

private:
    struct Entry {
        engine::Ref<GameEventListener> listener;
        uint64_t id;
    };
    std::vector<Entry> listeners;
    uint64_t nextId_ = 1;
};

// Makes GameEventSO, EventChannel, FloatEventChannel and IntEventChannel loadable as data assets.
// Call once at start-up (before the first scene), with the other data-asset types.
void RegisterDesignerEventAssetTypes();

}  // namespace Tovrin::Events
