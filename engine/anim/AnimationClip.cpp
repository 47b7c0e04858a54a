/*
 * Holds the helpers that clip players and event receivers share: typed reads of an event's
 * argument, the table of named property setters, and the mapping from running time to clip time.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The typed reads do not convert: an event carrying the int 3 gives 0 from floatParameter.
int AnimationEventData::intParameter() const {
    if (auto* v = std::get_if<int>(&argument)) return *v;
    return 0;
}
float AnimationEventData::floatParameter() const {
    if (auto* v = std::get_if<float>(&argument)) return *v;
    return 0.0f;
}
std::string AnimationEventData::stringParameter() const {
    if (auto* v = std::get_if<std::string>(&argument)) return *v;
    return {};
}
Object* AnimationEventData::objectReferenceParameter() const {
    if (auto* v = std::get_if<Ref<Object>>(&argument)) return v->get();
    return nullptr;
}

// Null also when the argument holds an ordinary object or an empty reference.
const AnimationEventData* AsAnimationEvent(const MethodArg& arg) {
    if (auto* r = std::get_if<Ref<Object>>(&arg)) return dynamic_cast<const AnimationEventData*>(r->get());
    return nullptr;
}

void AnimatedProperties::Bind(std::string property, std::function<void(float)> setter) {
    auto fn = std::make_shared<std::function<void(float)>>(std::move(setter));
    for (auto& b : bindings_)
        if (b.property == property) {
            // Rebinding swaps in a new function object, so a setter that is running at that moment
            // stays alive through the copy held in Set.
            b.setter = std::move(fn);
            return;
        }
    bindings_.push_back({std::move(property), std::move(fn)});
}

void AnimatedProperties::Unbind(std::string_view property) {
    std::erase_if(bindings_, [&](const Binding& b) { return b.property == property; });
}

bool AnimatedProperties::IsBound(std::string_view property) const {
    return std::any_of(bindings_.begin(), bindings_.end(), [&](const Binding& b) { return b.property == property; });
}

bool AnimatedProperties::Set(std::string_view property, float value) {
    for (auto& b : bindings_)
        if (b.property == property && b.setter && *b.setter) {
            // Held: the setter may rebind this very property.
            auto setter = b.setter;
            (*setter)(value);
            // Returns straight after the call, since the setter may have changed bindings_ and
            // made the loop's position invalid.
            return true;
        }
    return false;
}

bool AnimatedProperties::FirstMiss(std::string_view property) {
    if (std::find(warned_.begin(), warned_.end(), property) != warned_.end()) return false;
    warned_.emplace_back(property);
    return true;
}

// For length 2, a looping time of 5 gives 1 and -0.5 gives 1.5, because fmod keeps the sign and
// the length is added back. Without looping, 5 is held at 2. A length of zero or less returns
// early, which keeps fmod from dividing by zero.
float ClipLocalTime(double time, float length, bool loop) {
    if (length <= 0) return 0.0f;
    if (!loop) return static_cast<float>(std::clamp(time, 0.0, static_cast<double>(length)));
    double t = std::fmod(time, static_cast<double>(length));
    if (t < 0) t += length;
    return static_cast<float>(t);
}

}  // namespace engine
