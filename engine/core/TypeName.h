#pragma once
#include <string>
#include <typeinfo>

namespace engine {

// Short class name without namespaces or template arguments' namespaces: "OnControllerChanged",
// "GameManager". Used for object names and log lines.
std::string ShortTypeName(const std::type_info& type);
template <class T>
std::string ShortTypeName() {
    return ShortTypeName(typeid(T));
}

}  // namespace engine
