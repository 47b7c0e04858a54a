/*
 * Builds animator controllers from JSON or from code and turns their names into the hashes and
 * indices used at run time. LoadJsonFile reads a file and passes the text to FromJson, which fills
 * parameters, layers, states and transitions but leaves every link between them as a plain name.
 * Prepare then has to run once, after everything has been added: it hashes the names, corrects
 * unusable state lengths and resolves each transition to a state index. Behaviour names are looked
 * up during parsing in a process-wide factory table, so factories must be registered before a
 * controller that names them is loaded.
 */
#include "engine/anim/AnimatorController.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {
namespace {
// The table is a function-local static, so it is constructed on first use and a registration made
// during static initialisation in another source file still finds it ready.
std::map<std::string, StateBehaviourFactory, std::less<>>& BehaviourFactories() {
    static std::map<std::string, StateBehaviourFactory, std::less<>> m;
    return m;
}

using Json = nlohmann::json;
// Keeps event and loop arithmetic finite for absurdly short clips.
constexpr float kMinStateLength = 1e-3f;

// Matches exact lowercase words. On failure `out` is left untouched, so callers must test the
// result before reading it.
bool ParseParameterType(const std::string& s, AnimatorControllerParameterType& out) {
    if (s == "float")
        out = AnimatorControllerParameterType::Float;
    else if (s == "int")
        out = AnimatorControllerParameterType::Int;
    else if (s == "bool")
        out = AnimatorControllerParameterType::Bool;
    else if (s == "trigger")
        out = AnimatorControllerParameterType::Trigger;
    else
        return false;
    return true;
}

bool ParseConditionMode(const std::string& s, AnimatorConditionMode& out) {
    if (s == "if")
        out = AnimatorConditionMode::If;
    else if (s == "ifNot")
        out = AnimatorConditionMode::IfNot;
    else if (s == "greater")
        out = AnimatorConditionMode::Greater;
    else if (s == "less")
        out = AnimatorConditionMode::Less;
    else if (s == "equals")
        out = AnimatorConditionMode::Equals;
    else if (s == "notEqual")
        out = AnimatorConditionMode::NotEqual;
    else
        return false;
    return true;
}

// Throws nlohmann::json exceptions on wrongly typed values; FromJson turns them into a log line.
AnimatorStateTransition ParseTransition(const Json& j, std::string_view source) {
    AnimatorStateTransition t;
    // The target is kept by name because it may be a state that comes later in the JSON; Prepare
    // looks up its index once the whole layer exists. A missing "to" throws and so rejects the
    // whole controller.
    t.destinationState = j.at("to").get<std::string>();
    t.hasExitTime = j.value("hasExitTime", false);
    t.exitTime = j.value("exitTime", 1.0f);
    t.duration = j.value("duration", 0.25f);
    t.hasFixedDuration = j.value("fixedDuration", true);
    t.offset = j.value("offset", 0.0f);
    if (j.contains("conditions"))
        for (const Json& c : j.at("conditions")) {
            AnimatorCondition cond;
            cond.parameter = c.at("parameter").get<std::string>();
            const std::string mode = c.value("mode", std::string("if"));
            if (!ParseConditionMode(mode, cond.mode)) {
                Log::Warning(std::string(source) + ": unknown condition mode '" + mode + "' on a transition to '" +
                             t.destinationState + "'; condition skipped");
                // Only this condition is dropped; the transition keeps its remaining ones.
                continue;
            }
            cond.threshold = c.value("threshold", 0.0f);
            t.conditions.push_back(std::move(cond));
        }
    return t;
}

// Appends one state to the layer and fills it in place. "name" is required, as are "property" and
// "keys" of a curve and "function" of an event: if one is missing, at() throws and FromJson
// discards the whole controller. An unknown behaviour name, in contrast, costs only that
// behaviour.
void ParseState(const Json& j, AnimatorControllerLayer& layer, std::string_view source) {
    AnimatorState& s = layer.AddState(j.at("name").get<std::string>(), j.value("length", 1.0f), j.value("loop", false));
    s.speed = j.value("speed", 1.0f);
    s.tag = j.value("tag", std::string());
    if (j.contains("curves"))
        for (const Json& c : j.at("curves")) {
            AnimationCurve curve;
            for (const Json& k : c.at("keys")) {
                Keyframe key(k.at(0).get<float>(), k.at(1).get<float>());
                // A key is an array of two numbers, or of four when it carries its own tangents.
                // With three entries the third is ignored and the tangents stay as the Keyframe
                // constructor set them.
                if (k.size() >= 4) {
                    key.inTangent = k.at(2).get<float>();
                    key.outTangent = k.at(3).get<float>();
                }
                curve.AddKey(key);
            }
            s.AddCurve(c.at("property").get<std::string>(), std::move(curve));
        }
    if (j.contains("events"))
        for (const Json& e : j.at("events")) {
            MethodArg arg;
            // An event carries at most one argument. When several keys are present the first in
            // this order wins, so {"int": 3, "string": "x"} passes 3; with none, the argument
            // stays default-constructed.
            if (e.contains("int"))
                arg = e.at("int").get<int>();
            else if (e.contains("float"))
                arg = e.at("float").get<float>();
            else if (e.contains("string"))
                arg = e.at("string").get<std::string>();
            else if (e.contains("bool"))
                arg = e.at("bool").get<bool>();
            s.AddEvent(e.value("time", 0.0f), e.at("function").get<std::string>(), std::move(arg));
        }
    if (j.contains("behaviours"))
        for (const Json& b : j.at("behaviours")) {
            const std::string name = b.get<std::string>();
            auto it = BehaviourFactories().find(name);
            if (it == BehaviourFactories().end()) {
                Log::Warning(std::string(source) + ": state '" + s.name + "' names unknown behaviour '" + name +
                             "'; skipped");
                continue;
            }
            // The state stores its own copy of the factory, so registering the name again later
            // affects only controllers parsed after that.
            s.behaviours.push_back(it->second);
        }
    if (j.contains("transitions"))
        for (const Json& t : j.at("transitions")) s.transitions.push_back(ParseTransition(t, source));
}
}  // namespace

void RegisterStateMachineBehaviour(std::string name, StateBehaviourFactory factory) {
    // Registering a name a second time replaces the earlier factory.
    BehaviourFactories()[std::move(name)] = std::move(factory);
}

AnimatorState& AnimatorControllerLayer::AddState(std::string stateName, float length, bool loop) {
    states.emplace_back();
    AnimatorState& s = states.back();
    s.name = std::move(stateName);
    s.length = length;
    s.loop = loop;
    return s;
}

// Accepts the hash of either the bare state name or "Layer.State": in a layer named "Base Layer",
// both "Run" and "Base Layer.Run" find the state "Run". The first match wins, so a second state of
// the same name cannot be reached through this lookup. Returns -1 when nothing matches.
int AnimatorControllerLayer::FindState(int hash) const {
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        // A stored hash of 0 means it has not been computed yet, so it is derived from the name
        // here; this lets lookups work before Prepare has run.
        const int shortHash = s.shortNameHash ? s.shortNameHash : StringToHash(s.name);
        const int fullHash = s.fullPathHash ? s.fullPathHash : StringToHash(name + "." + s.name);
        if (hash == shortHash || hash == fullHash) return static_cast<int>(i);
    }
    return -1;
}

// Gives -1 only for a layer without states. An empty or unknown default name falls back to the
// first state, index 0.
int AnimatorControllerLayer::DefaultStateIndex() const {
    if (states.empty()) return -1;
    if (defaultState.empty()) return 0;
    int i = FindState(StringToHash(defaultState));
    return i >= 0 ? i : 0;
}

AnimatorControllerLayer& AnimatorController::AddLayer(std::string layerName) {
    layers.emplace_back();
    layers.back().name = std::move(layerName);
    return layers.back();
}

AnimatorControllerParameter& AnimatorController::AddParameter(std::string paramName,
                                                              AnimatorControllerParameterType type) {
    parameters.emplace_back();
    parameters.back().name = std::move(paramName);
    parameters.back().type = type;
    return parameters.back();
}

void AnimatorController::Prepare() {
    // Later calls do nothing, so states, transitions or parameters added after the first call are
    // neither checked nor resolved.
    if (prepared_) return;
    prepared_ = true;
    const std::string who = "Animator controller '" + name + "'";
    for (auto& p : parameters) p.nameHash = StringToHash(p.name);
    auto hasParam = [&](const std::string& n) {
        for (auto& p : parameters)
            if (p.name == n) return true;
        return false;
    };
    for (auto& layer : layers) {
        for (auto& s : layer.states) {
            s.shortNameHash = StringToHash(s.name);
            s.fullPathHash = StringToHash(layer.name + "." + s.name);
            s.tagHash = s.tag.empty() ? 0 : StringToHash(s.tag);
            // Written as a negated comparison so that a NaN length is caught along with zero and
            // negative ones.
            if (!(s.length > 0)) {
                Log::Warning(who + ": state '" + s.name + "' has no length; using 1 s");
                s.length = 1.0f;
            } else if (s.length < kMinStateLength) {
                Log::Warning(who + ": state '" + s.name + "' is shorter than a millisecond; using 1 ms");
                s.length = kMinStateLength;
            }
            // Has to follow the length correction: a state of length 0 becomes 1 s long, so its
            // event at 0.5 is in range and draws no warning.
            for (auto& e : s.events)
                if (e.time < 0 || e.time > s.length)
                    Log::Warning(who + ": event '" + e.functionName + "' of state '" + s.name +
                                 "' lies outside the clip and never fires");
        }
        if (!layer.defaultState.empty() && layer.FindState(StringToHash(layer.defaultState)) < 0)
            Log::Warning(who + ": default state '" + layer.defaultState + "' not found on layer '" + layer.name +
                         "'; the first state is used");
        auto resolve = [&](AnimatorStateTransition& t, const std::string& from) {
            // An unknown destination leaves -1 here and the transition stays in the list, so code
            // that follows it must check the index first.
            t.destinationIndex = layer.FindState(StringToHash(t.destinationState));
            if (t.destinationIndex < 0)
                Log::Warning(who + ": transition from '" + from + "' leads to unknown state '" + t.destinationState +
                             "'");
            for (auto& c : t.conditions)
                if (!hasParam(c.parameter))
                    Log::Warning(who + ": transition from '" + from + "' tests unknown parameter '" + c.parameter +
                                 "'");
        };
        for (auto& s : layer.states)
            for (auto& t : s.transitions) resolve(t, s.name);
        // "Any State" serves only as the source name in the log lines.
        for (auto& t : layer.anyStateTransitions) resolve(t, "Any State");
    }
}

// Returns null, after logging an error, for malformed JSON, a root that is not an object, a
// missing required key, a wrongly typed value or an absence of layers. Unknown parameter types,
// condition modes and behaviours are skipped with a warning instead. The result still needs
// Prepare.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text, std::string_view source) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // check handles; the try block below deals with missing keys and wrong types.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error(std::string(source) + ": not a valid animator controller (malformed JSON)");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    try {
        c->name = j.value("name", std::string(source));
        if (j.contains("parameters"))
            for (const Json& p : j.at("parameters")) {
                AnimatorControllerParameterType type;
                const std::string typeName = p.value("type", std::string("float"));
                const std::string pname = p.at("name").get<std::string>();
                if (!ParseParameterType(typeName, type)) {
                    Log::Warning(std::string(source) + ": parameter '" + pname + "' has unknown type '" + typeName +
                                 "'; skipped");
                    continue;
                }
                auto& param = c->AddParameter(pname, type);
                // The parameter type decides how "default" is read; bool and trigger share the
                // boolean field, so a number there throws and the load fails.
                if (p.contains("default")) {
                    const Json& d = p.at("default");
                    if (type == AnimatorControllerParameterType::Float)
                        param.defaultFloat = d.get<float>();
                    else if (type == AnimatorControllerParameterType::Int)
                        param.defaultInt = d.get<int>();
                    else
                        param.defaultBool = d.get<bool>();
                }
            }
        if (j.contains("layers"))
            for (const Json& l : j.at("layers")) {
                auto& layer = c->AddLayer(l.value("name", std::string("Base Layer")));
                layer.defaultState = l.value("defaultState", std::string());
                layer.ikPass = l.value("ikPass", false);
                if (l.contains("states"))
                    for (const Json& s : l.at("states")) ParseState(s, layer, source);
                if (l.contains("anyStateTransitions"))
                    for (const Json& t : l.at("anyStateTransitions"))
                        layer.anyStateTransitions.push_back(ParseTransition(t, source));
            }
    } catch (const Json::exception& e) {
        Log::Error(std::string(source) + ": not a valid animator controller (" + e.what() + ")");
        return nullptr;
    }
    if (c->layers.empty()) {
        Log::Error(std::string(source) + ": animator controller has no layers");
        return nullptr;
    }
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Animator controller file not found: " + path);
        return nullptr;
    }
    std::stringstream ss;
    // An empty file gives an empty string, which FromJson then reports as malformed JSON.
    ss << in.rdbuf();
    // The path doubles as the source label in log lines and as the controller's name when the JSON
    // gives none.
    return FromJson(ss.str(), path);
}

}  // namespace engine
