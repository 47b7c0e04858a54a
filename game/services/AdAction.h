#pragma once
// A continuation handed to the advertisement facade: what the caller does once its ad step is over.
// Continuations made with an owner are held weakly: once the owner (usually the component that
// asked) is gone, running the action does nothing, so an ad that ends after a scene change never
// calls into a destroyed manager.
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"

namespace Tovrin::Advertisement {

class AdAction {
public:
    AdAction() = default;
    AdAction(std::nullptr_t) {}
    // Any callable without parameters, owned by nobody (it must not touch scene objects it does not check).
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, AdAction> &&
                                                !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
    AdAction(F fn) : fn_(std::move(fn)) {}
    // Runs only while `owner` lives.
    AdAction(engine::Object* owner, std::function<void()> fn) : fn_(std::move(fn)), owner_(owner), owned_(true) {}

    // There is something to run: an action is set and its owner, if it has one, still lives.
    explicit operator bool() const { return static_cast<bool>(fn_) && !OwnerGone(); }
    bool OwnerGone() const { return owned_ && !owner_; }
    void operator()() const {
        if (*this) fn_();
    }
    // For APIs that take a plain function: the liveness check travels with it.
    std::function<void()> ToFunction() const {
        if (!fn_) return {};
        AdAction copy = *this;
        return [copy] { copy(); };
    }

private:
    std::function<void()> fn_;
    engine::Ref<engine::Object> owner_;
    bool owned_ = false;
};

}  // namespace Tovrin::Advertisement
