#pragma once
// What a clip carries besides its length: named float curves (generic property clips: a canvas
// group's alpha, a bar's anchored y, ...) and events at clip times.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MethodRegistry.h"
#include "engine/math/Curve.h"

namespace engine {

class Animator;

// Stable 32-bit FNV-1a of the UTF-8 bytes, read as a signed int: the same name gives the same
// hash in every run and build, so hashes can be cached in statics and stored in data.
constexpr int StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// A float property over clip time, written through a setter the animated object binds by name.
struct PropertyCurve {
    std::string property;
    AnimationCurve curve;
};

// An event at a clip time: calls `functionName` on every component of the animated object.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    MethodArg argument;  // the event's own optional argument (int, float, string, bool or object)
};

// The legacy player's clip (the animation controller keeps the same fields on its states).
struct AnimationClip {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<PropertyCurve> curves;
    std::vector<AnimationEvent> events;
};

// The record an animation event hands to its receivers. It travels as the call's Ref<Object>
// argument, so receivers registered with RegisterAnimationEvent get it (or just its own argument)
// typed; a receiver registered with plain RegisterMethod and no parameter is called too.
class AnimationEventData final : public Object {
public:
    std::string functionName;
    float time = 0;      // the event's clip time
    MethodArg argument;  // the event's own argument
    float weight = 1;    // blend weight of the firing clip (both clips of a cross-fade fire)
    int layer = 0;
    int stateShortNameHash = 0;
    float stateNormalizedTime = 0;
    Animator* animator = nullptr;  // valid during the call only

    int intParameter() const;
    float floatParameter() const;
    std::string stringParameter() const;
    Object* objectReferenceParameter() const;
};

// The record carried by a call's argument, if any.
const AnimationEventData* AsAnimationEvent(const MethodArg& arg);

// Registers an animation-event receiver. fn may take nothing, `const AnimationEventData&`, or one
// of the argument types (int, float, bool, std::string, Ref<Object>): it then receives the event's
// own argument (default-constructed when the event has another kind). Plain SendMessage calls with
// a direct argument reach it too.
template <class T>
void RegisterAnimationEvent(std::string name, void (T::*fn)()) {
    RegisterMethod<T>(std::move(name), fn);
}
template <class T, class A>
void RegisterAnimationEvent(std::string name, void (T::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    RegisterMethod(std::type_index(typeid(T)), std::move(name), [fn](Component& c, const MethodArg& a) {
        T& self = static_cast<T&>(c);
        const AnimationEventData* ev = AsAnimationEvent(a);
        if constexpr (std::is_same_v<Arg, AnimationEventData>) {
            if (ev) {
                (self.*fn)(*ev);
            } else {
                AnimationEventData direct;
                direct.argument = a;
                (self.*fn)(direct);
            }
        } else {
            const MethodArg& src = ev ? ev->argument : a;
            if (const Arg* v = std::get_if<Arg>(&src))
                (self.*fn)(*v);
            else
                (self.*fn)(Arg{});
        }
    });
}

// Setters for curve properties, bound by name on the animated object. A curve whose property
// has no setter is skipped (its player logs one warning per name).
class AnimatedProperties {
public:
    void Bind(std::string property, std::function<void(float)> setter);
    void Unbind(std::string_view property);
    bool IsBound(std::string_view property) const;
    // Calls the setter; false when the property is unbound.
    bool Set(std::string_view property, float value);
    // True the first time an unbound property is reported.
    bool FirstMiss(std::string_view property);

private:
    struct Binding {
        std::string property;
        std::shared_ptr<std::function<void(float)>> setter;
    };
    std::vector<Binding> bindings_;
    std::vector<std::string> warned_;
};

// Clip time within one cycle: wrapped for loops, held at the ends otherwise.
float ClipLocalTime(double time, float length, bool loop);

}  // namespace engine
