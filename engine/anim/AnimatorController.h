#pragma once
// Animation controller assets: layers of states, parameters, and transitions on parameters.
// Written by content code (AddLayer/AddState/AddParameter) or loaded from JSON. An asset is shared
// by every animator that plays it and is not changed once assigned; each animator keeps its own
// parameters, times and state-behaviour instances.
//
// JSON form (every key but the state names optional):
//   { "name": "PanelFader",
//     "parameters": [ {"name": "Open", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 1} ],
//     "layers": [ { "name": "Base Layer", "defaultState": "Hidden", "ikPass": false,
//       "anyStateTransitions": [ <transition> ],
//       "states": [ { "name": "FadeIn", "length": 0.5, "loop": false, "speed": 1, "tag": "UI",
//           "curves": [ {"property": "alpha", "keys": [[0, 0], [0.5, 1]]} ],    // [time, value(, in, out)]
//           "events": [ {"time": 0.25, "function": "OnHalfShown", "int": 3} ],   // or "float"/"string"/"bool"
//           "behaviours": ["StateLogger"],                                      // registered factories
//           "transitions": [ {"to": "Shown", "hasExitTime": true, "exitTime": 1, "duration": 0,
//                             "fixedDuration": true, "offset": 0,
//                             "conditions": [ {"parameter": "Open", "mode": "if"} ]} ] } ] } ] }
//   condition modes: if, ifNot (bools and triggers), greater, less (floats and ints), equals,
//   notEqual (ints). A missing "defaultState" means the first state.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/BoneClip.h"

namespace engine {

class Animator;

// What a state query reports.
struct AnimatorStateInfo {
    int shortNameHash = 0;
    int fullPathHash = 0;  // hash of "LayerName.StateName"
    int tagHash = 0;
    float length = 0;  // seconds one cycle takes at the state's own speed
    // Integer part = completed cycles; keeps growing past 1 for non-looping states.
    float normalizedTime = 0;
    float speed = 1;
    float speedMultiplier = 1;  // the animator's speed
    bool loop = false;

    // Exact match against the short name ("Run") or the full path ("Base Layer.Run").
    bool IsName(std::string_view name) const {
        const int h = StringToHash(name);
        return shortNameHash != 0 && (h == shortNameHash || h == fullPathHash);
    }
    bool IsTag(std::string_view tag) const { return tagHash != 0 && StringToHash(tag) == tagHash; }
};

struct AnimatorTransitionInfo {
    float normalizedTime = 0;  // 0..1 through the cross-fade
    float duration = 0;        // seconds
};

// Attached to a state; every animator gets its own instance. Called during the animator update:
// enter when the state becomes current or the destination of a cross-fade, update at every
// animator update while it is current or the destination, exit when it stops playing.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
};
using StateBehaviourFactory = std::function<std::shared_ptr<StateMachineBehaviour>()>;

// Names JSON can use in a state's "behaviours" list.
void RegisterStateMachineBehaviour(std::string name, StateBehaviourFactory factory);

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    int nameHash = 0;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

// Taken at the first animator update where the conditions hold (and, with an exit time, the
// source's normalized time has reached it). Triggers it tests are consumed when it is taken.
struct AnimatorStateTransition {
    std::string destinationState;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0.25f;
    bool hasFixedDuration = true;  // duration in seconds; otherwise a fraction of the source's length
    float offset = 0;              // normalized start time in the destination
    int destinationIndex = -1;     // filled when the controller is prepared
};

struct AnimatorState {
    std::string name;
    std::string tag;
    float length = 1;  // seconds at speed 1
    bool loop = false;
    float speed = 1;
    std::vector<PropertyCurve> curves;
    std::vector<AnimationEvent> events;
    std::vector<AnimatorStateTransition> transitions;
    std::vector<StateBehaviourFactory> behaviours;
    // Bone keys the animator writes onto the skeleton while this state plays (none: no pose).
    std::shared_ptr<const BoneClip> motion;

    // Plays `clip` in this state: takes its length, loop flag and events.
    AnimatorState& SetMotion(std::shared_ptr<const BoneClip> clip) {
        if (clip) {
            length = clip->length;
            loop = clip->loop;
            events.insert(events.end(), clip->events.begin(), clip->events.end());
        }
        motion = std::move(clip);
        return *this;
    }

    // Each animator gets a copy of `prototype` (so content can configure fields once).
    template <class T>
    AnimatorState& AddBehaviour(T prototype = T{}) {
        behaviours.push_back([prototype] { return std::make_shared<T>(prototype); });
        return *this;
    }
    AnimatorState& AddEvent(float time, std::string functionName, MethodArg argument = {}) {
        events.push_back({time, std::move(functionName), std::move(argument)});
        return *this;
    }
    AnimatorState& AddCurve(std::string property, AnimationCurve curve) {
        curves.push_back({std::move(property), std::move(curve)});
        return *this;
    }
    AnimatorStateTransition& AddTransition(std::string destination, float duration = 0.25f) {
        transitions.push_back({});
        transitions.back().destinationState = std::move(destination);
        transitions.back().duration = duration;
        return transitions.back();
    }

    // Filled when the controller is prepared.
    int shortNameHash = 0;
    int fullPathHash = 0;
    int tagHash = 0;
};

struct AnimatorControllerLayer {
    std::string name = "Base Layer";
    std::string defaultState;  // empty: the first state
    bool ikPass = false;       // run the IK pass (OnAnimatorIK) for this layer
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> anyStateTransitions;

    AnimatorState& AddState(std::string stateName, float length = 1, bool loop = false);
    // By short-name or full-path hash; -1 when absent.
    int FindState(int hash) const;
    int DefaultStateIndex() const;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    AnimatorControllerLayer& AddLayer(std::string layerName = "Base Layer");
    AnimatorControllerParameter& AddParameter(std::string paramName, AnimatorControllerParameterType type);

    // Null (and an error line naming `source`) for malformed input; unknown behaviour names and
    // bad states are reported and skipped.
    static std::shared_ptr<AnimatorController> FromJson(std::string_view text, std::string_view source = "controller");
    static std::shared_ptr<AnimatorController> LoadJsonFile(const std::string& path);

    // Computes hashes and checks references (once; animators call it when assigned). Lengths of
    // zero or less become 1 s with a warning.
    void Prepare();
    bool prepared() const { return prepared_; }

private:
    bool prepared_ = false;
};

}  // namespace engine
