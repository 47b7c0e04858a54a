#pragma once
// Small dense numbers for C++ types, handed out on first use. Lookups keyed by them (components
// on an object, systems of the engine) index or scan integers instead of hashing type names or
// casting through the type hierarchy on every call.
#include <cstdint>

namespace engine {

using TypeIdValue = uint32_t;

namespace detail {
TypeIdValue NextTypeId();
}

template <class T>
TypeIdValue TypeIdOf() {
    static const TypeIdValue id = detail::NextTypeId();
    return id;
}

}  // namespace engine
