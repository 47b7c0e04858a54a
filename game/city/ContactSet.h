#pragma once
// The set of objects a contact router counts as touching. Keyed by instance id so that an object
// destroyed mid-contact can never be mistaken for a new one, and purged of objects that are gone
// or inactive: a pooled object that comes back is a fresh contact, not one still "in contact".
#include <cstdint>
#include <map>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace city {

class ContactSet {
public:
    bool Contains(const engine::SceneObject* o) const { return o && entries_.count(o->GetInstanceID()) != 0; }
    void Add(engine::SceneObject* o) {
        if (o) entries_[o->GetInstanceID()] = engine::Ref<engine::SceneObject>(o);
    }
    void Remove(const engine::SceneObject* o) {
        if (o) entries_.erase(o->GetInstanceID());
    }
    void RemoveId(int32_t id) { entries_.erase(id); }
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Drops objects that were destroyed or deactivated without an exit reaching us.
    void Purge() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            engine::SceneObject* o = it->second.get();
            if (!o || !o->activeInHierarchy())
                it = entries_.erase(it);
            else
                ++it;
        }
    }

private:
    std::map<int32_t, engine::Ref<engine::SceneObject>> entries_;
};

}  // namespace city
