#include "app/StateHash.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/Rigidbody.h"

namespace app {
namespace {
struct Fnv {
    uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    void Str(const std::string& s) {
        Bytes(s.data(), s.size());
        Bytes("\0", 1);
    }
    void F(float f) { Bytes(&f, sizeof f); }
    void V(const engine::Vector3& v) { F(v.x), F(v.y), F(v.z); }
};
}  // namespace

std::string StateHash(engine::Engine& engine) {
    Fnv f;
    engine.ForEachObject(
        [&f](engine::SceneObject& o) {
            f.Str(o.name());
            bool active = o.activeSelf();
            f.Bytes(&active, 1);
            engine::Vector3 p = o.transform()->localPosition();
            engine::Quaternion q = o.transform()->localRotation();
            f.F(p.x), f.F(p.y), f.F(p.z), f.F(q.x), f.F(q.y), f.F(q.z), f.F(q.w);
            // A body's own state: the simulation can hold a pose or speed the transform does not
            // show yet (a push this step, a body asleep or woken), and the next steps depend on it.
            for (const engine::Rigidbody* body : o.GetComponents<engine::Rigidbody>()) {
                f.V(body->transform()->position());
                const engine::Quaternion r = body->transform()->rotation();
                f.F(r.x), f.F(r.y), f.F(r.z), f.F(r.w);
                f.V(body->worldCenterOfMass());
                f.V(body->velocity());
                f.V(body->angularVelocity());
                const bool sleeping = body->IsSleeping();
                f.Bytes(&sleeping, 1);
            }
            return true;
        },
        true);
    // What the game draws next from the generator decides traffic, pickups and effects to come.
    const uint64_t randomState = engine::Random::Generator().state();
    f.Bytes(&randomState, sizeof randomState);
    for (const auto& e : engine::Prefs::Current().List()) {
        f.Str(e.key);
        f.Bytes(&e.intValue, sizeof e.intValue);
        f.F(e.floatValue);
        f.Str(e.stringValue);
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(f.h));
    return buf;
}

}  // namespace app
