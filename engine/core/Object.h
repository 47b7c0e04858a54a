#pragma once
// Identity and liveness of everything the engine owns (scene objects and components).
// Ids are process-unique and never reused, so a stale id can never alias a new object.
// Ref<T> is the only way to hold on to an engine object across frames: it reads empty
// once the object has been destroyed.
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
struct LifeToken {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int32_t GetInstanceID() const { return instanceId_; }
    const std::shared_ptr<detail::LifeToken>& LifeToken() const { return token_; }

private:
    int32_t instanceId_;
    std::shared_ptr<detail::LifeToken> token_;
};

// Weak, liveness-checked reference. T may be an engine type or an interface a component implements.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(U* p) : ptr_(p) {
        if (p) {
            if constexpr (std::is_base_of_v<Object, U>) {
                token_ = static_cast<Object*>(p)->LifeToken();
            } else {
                if (auto* o = dynamic_cast<Object*>(p)) token_ = o->LifeToken();
            }
            if (!token_) ptr_ = nullptr;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : token_(o.token_), ptr_(o.ptr_) {}

    T* get() const { return (token_ && token_->object) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() {
        token_.reset();
        ptr_ = nullptr;
    }
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
    // Same object, whatever type each side names it by (an interface and its component compare
    // equal even though their pointers differ); two empty references are equal.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Identity() == o.Identity();
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    const void* Identity() const { return get() ? token_.get() : nullptr; }
    std::shared_ptr<detail::LifeToken> token_;
    T* ptr_ = nullptr;
};

// The next id that will be handed out (ids grow monotonically and are never reused).
int32_t PeekNextInstanceID();

}  // namespace engine
