#include "engine/core/MethodRegistry.h"

#include <map>

#include "engine/core/SceneObject.h"

namespace engine {
namespace {
std::map<std::pair<std::type_index, std::string>, MethodFn, std::less<>>& Methods() {
    static std::map<std::pair<std::type_index, std::string>, MethodFn, std::less<>> m;
    return m;
}
}  // namespace

void RegisterMethod(std::type_index type, std::string name, MethodFn fn) {
    Methods()[{type, std::move(name)}] = std::move(fn);
}

bool InvokeMethod(Component& c, std::string_view name, const MethodArg& arg) {
    auto it = Methods().find(std::make_pair(std::type_index(typeid(c)), std::string(name)));
    if (it == Methods().end()) return false;
    it->second(c, arg);
    return true;
}

int SendMessage(SceneObject& obj, std::string_view name, const MethodArg& arg) {
    std::vector<Ref<Component>> comps;
    for (auto& c : obj.components()) comps.emplace_back(c.get());
    int n = 0;
    for (auto& r : comps)
        if (Component* c = r.get())
            if (InvokeMethod(*c, name, arg)) ++n;
    return n;
}

}  // namespace engine
