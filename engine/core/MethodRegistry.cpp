#include "engine/core/MethodRegistry.h"

#include <deque>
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
    // The receivers are listed first (a receiver may add or remove components). One list per
    // depth of messages sent from inside receivers, kept: a footstep sent by every walker in the
    // town allocates nothing once the lists have grown. A deque, so a deeper list never moves
    // the ones in use.
    static std::deque<std::vector<Ref<Component>>> lists;
    static size_t depth = 0;
    if (depth == lists.size()) lists.emplace_back();
    std::vector<Ref<Component>>& comps = lists[depth++];
    comps.clear();
    for (auto& c : obj.components()) comps.emplace_back(c.get());
    int n = 0;
    for (size_t i = 0; i < comps.size(); ++i)
        if (Component* c = comps[i].get())
            if (InvokeMethod(*c, name, arg)) ++n;
    comps.clear();  // no reference outlives the call
    --depth;
    return n;
}

}  // namespace engine
