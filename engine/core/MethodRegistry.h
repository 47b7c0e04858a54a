#pragma once
// Public operations callable by name: what animation events, timeline signals and content-authored
// hooks use to reach a component ("OnFootStepSound", "PlayNextCutscenePart"). Only operations a
// component type registers can be called; nothing is looked up by reflection.
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>

#include "engine/core/Object.h"

namespace engine {

class Component;
class SceneObject;

// The one optional argument such a call carries.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;

using MethodFn = std::function<void(Component&, const MethodArg&)>;

void RegisterMethod(std::type_index type, std::string name, MethodFn fn);
// Calls `name` on this component if its type registered it; false if it did not.
bool InvokeMethod(Component& c, std::string_view name, const MethodArg& arg = {});
// Calls `name` on every component of the object that has it; returns how many were called.
int SendMessage(SceneObject& obj, std::string_view name, const MethodArg& arg = {});

template <class T>
void RegisterMethod(std::string name, void (T::*fn)()) {
    RegisterMethod(std::type_index(typeid(T)), std::move(name),
                   [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); });
}
template <class T, class A>
void RegisterMethod(std::string name, void (T::*fn)(A)) {
    using Arg = std::decay_t<A>;
    RegisterMethod(std::type_index(typeid(T)), std::move(name), [fn](Component& c, const MethodArg& a) {
        if (auto* v = std::get_if<Arg>(&a))
            (static_cast<T&>(c).*fn)(*v);
        else
            (static_cast<T&>(c).*fn)(Arg{});
    });
}

}  // namespace engine
