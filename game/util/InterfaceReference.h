#pragma once
// A field holding an engine object that must implement an interface (content can only store
// engine objects, code wants the interface). The object is held weakly: it reads empty once the
// object is destroyed. Errors are logged, never thrown.
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/core/TypeName.h"

namespace Tovrin {

namespace detail {
inline std::string DescribeObject(const engine::Object* o) {
    if (auto* so = dynamic_cast<const engine::SceneObject*>(o)) return so->name() + " (SceneObject)";
    if (auto* c = dynamic_cast<const engine::Component*>(o))
        return c->name() + " (" + engine::ShortTypeName(typeid(*c)) + ")";
    return o ? engine::ShortTypeName(typeid(*o)) : std::string("null");
}
}  // namespace detail

template <class TInterface, class TObject = engine::Object>
class InterfaceReference {
    static_assert(std::is_base_of_v<engine::Object, TObject>, "the stored object must be an engine object");

public:
    InterfaceReference() = default;
    explicit InterfaceReference(TObject* target) : underlyingValue(target) {}
    // Stored when the implementation is a TObject, else the reference stays empty.
    explicit InterfaceReference(TInterface* iface) : underlyingValue(dynamic_cast<TObject*>(iface)) {}

    // Empty when nothing is set; the object as TInterface when it implements it. An object that
    // does not logs "<object> needs to implement interface TInterface." and reads as empty.
    TInterface* Value() const {
        TObject* o = underlyingValue.get();
        if (!o) return nullptr;
        if (auto* i = dynamic_cast<TInterface*>(o)) return i;
        engine::Log::Error(
            engine::Format("{0} needs to implement interface {1}.", detail::DescribeObject(o), "TInterface"));
        return nullptr;
    }
    // An empty value clears; a value that is not a TObject logs "<value> needs to be of type <type>."
    // and leaves the reference as it was.
    void Value(TInterface* value) {
        if (!value) {
            underlyingValue.reset();
            return;
        }
        auto* o = dynamic_cast<TObject*>(value);
        if (!o) {
            const auto* asObject = dynamic_cast<const engine::Object*>(value);
            engine::Log::Error(
                engine::Format("{0} needs to be of type {1}.",
                               asObject ? detail::DescribeObject(asObject) : engine::ShortTypeName(typeid(*value)),
                               engine::ShortTypeName<TObject>()));
            return;
        }
        underlyingValue = engine::Ref<TObject>(o);
    }

    TObject* UnderlyingValue() const { return underlyingValue.get(); }
    void UnderlyingValue(TObject* o) { underlyingValue = engine::Ref<TObject>(o); }

    operator TInterface*() const { return Value(); }

private:
    engine::Ref<TObject> underlyingValue;
};

// Editor-only marker of a field that accepts objects implementing InterfaceType; nothing reads it
// at run time.
struct RequireInterfaceAttribute {
    std::type_index InterfaceType;
};

}  // namespace Tovrin
