/*
 * Hands out ids from atomic counters, ties each object to the shared token its references test,
 * and turns a mangled type name into a short readable one.
 */
#include "engine/core/Object.h"

#include <atomic>
#include <cxxabi.h>

#include "engine/core/TypeId.h"
#include "engine/core/TypeName.h"

namespace engine {
namespace {
std::atomic<int32_t> g_nextId{1};
}

Object::Object() : instanceId_(g_nextId.fetch_add(1)), token_(std::make_shared<detail::LifeToken>()) {
    token_->object = this;
}

// Runs after the derived destructors, so a Ref still reads non-null while they execute; the token
// outlives the object as long as some Ref shares it.
Object::~Object() { token_->object = nullptr; }

int32_t PeekNextInstanceID() { return g_nextId.load(); }

TypeIdValue detail::NextTypeId() {
    static std::atomic<TypeIdValue> next{0};
    return next.fetch_add(1);
}

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    // Drop every namespace or enclosing-class qualifier, keeping template arguments readable.
    for (size_t p; (p = full.find("(anonymous namespace)::")) != std::string::npos;) full.erase(p, 23);
    std::string out;
    out.reserve(full.size());
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            // Removes the qualifier already copied to out: for "engine::Door", "engine" is popped
            // when the colons are reached, leaving "Door".
            while (!out.empty() && (std::isalnum(static_cast<unsigned char>(out.back())) || out.back() == '_'))
                out.pop_back();
            ++i;
            continue;
        }
        out.push_back(full[i]);
    }
    return out;
}

}  // namespace engine
