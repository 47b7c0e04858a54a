/*
 * Plays a layered state machine from an animator controller and writes the result to properties,
 * bones and IK. Play requests, parameters and IK goals are merely stored when set, and Update
 * consumes them in a fixed order: undo the last IK, advance the layers and fire their events, set
 * the blended property curves, write the bone pose, then run IK and afterPose. State behaviours,
 * event receivers, property setters and IK handlers can all call back into the animator or swap
 * its controller, so the steps that call them return false once the guard fails, and Update stops
 * there.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/RigConstraints.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// A tiny looping clip at high speed could otherwise fire thousands of events in one frame.
constexpr size_t kMaxEventHitsPerUpdate = 256;

// Depth-first search that tests the starting transform before its children, so with duplicate
// names the first one met in child order wins. The caller must pass a non-null transform.
Transform* FindDeep(Transform* t, const std::string& name) {
    if (t->gameObject()->name() == name) return t;
    for (Transform* c : t->children())
        if (Transform* f = FindDeep(c, name)) return f;
    return nullptr;
}

// Moves a state's clock in clip seconds. A non-looping state stops at 0 when played backward but
// has no upper stop: at length 2, time 1.9 plus 0.2 gives 2.1, a normalized time of 1.05, which
// lets exit times above 1 be reached. A looping state's clock is not wrapped and may become
// negative.
double Advance(const AnimatorState& s, double time, float dt) {
    double t = time + static_cast<double>(dt) * s.speed;
    if (!s.loop && t < 0) t = 0;
    return t;
}
}  // namespace

void Animator::OnCreate() {
    // There is no matching removal: the system holds references and discards them once the
    // component is gone.
    Engine::Current().GetOrAddSystem<AnimationSystem>().Add(this);
}

std::string Animator::Who() const {
    return "Animator on '" + (gameObject() ? gameObject()->name() : std::string("?")) + "'";
}

// Logs a given key a single time per animator. Keys survive a controller change, so a problem
// already reported under the old controller stays quiet under the new one. The search is linear,
// which suits the short list of distinct problems.
void Animator::WarnOnce(const std::string& key, const std::string& text) const {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::Warning(text);
}

// ---------------- assets ----------------
void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    // Update copies this counter into its guard, so raising it tells an update in progress that
    // the layers it was walking have been replaced. This also holds when the same controller is
    // set again, since the layers restart either way.
    ++generation_;
    clipBindings_.clear();
    layers_.clear();
    params_.clear();
    // Without a controller the layers and parameters stay empty, and Update returns at once.
    if (!controller_) return;
    controller_->Prepare();
    for (auto& p : controller_->parameters)
        params_.push_back({p.nameHash, p.type, p.name, p.defaultFloat, p.defaultInt, p.defaultBool});
    layers_.resize(controller_->layers.size());
    for (size_t l = 0; l < layers_.size(); ++l) {
        auto& states = controller_->layers[l].states;
        // One behaviour list per state, even for states that have none: Notify indexes this vector
        // by state without a range check. Behaviours come from factories, so each animator gets
        // its own instances; empty factories and null results are skipped.
        layers_[l].behaviours.resize(states.size());
        for (size_t s = 0; s < states.size(); ++s)
            for (auto& make : states[s].behaviours)
                if (auto b = make ? make() : nullptr) layers_[l].behaviours[s].push_back(std::move(b));
    }
}

void Animator::SetAvatar(std::shared_ptr<const Avatar> avatar) {
    avatar_ = std::move(avatar);
    Rebind();
}

// Looks up the avatar's bones again by name in the current hierarchy. Clip bindings are dropped
// too because they were resolved through the old bones. The rest poses are kept: taking them again
// now could record a bone that a clip has already moved.
void Animator::Rebind() {
    for (auto& b : bones_) b.reset();
    clipBindings_.clear();
    if (!avatar_ || !gameObject()) return;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        const std::string& n = avatar_->BoneName(static_cast<HumanBodyBones>(i));
        if (n.empty()) continue;
        bones_[i] = FindDeep(transform(), n);
    }
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    const int i = static_cast<int>(bone);
    // The range test comes first, so a value outside the human bones never reaches the array.
    // Bones that were not found or have since been destroyed come back as null too.
    if (i < 0 || i >= kHumanBoneCount || !avatar_) return nullptr;
    return bones_[i].get();
}

// ---------------- requests ----------------
bool Animator::LayerOk(int layer, const char* what) const {
    if (!controller_) {
        WarnOnce("nocontroller", Who() + ": " + what + " needs an animator controller");
        return false;
    }
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) {
        WarnOnce("layer:" + std::to_string(layer), Who() + ": layer " + std::to_string(layer) + " does not exist");
        return false;
    }
    return true;
}

// Each layer has one request slot, so of several calls before an update the last one wins. Nothing
// changes until UpdateLayer runs; until then the state queries still report the old state.
void Animator::Enqueue(int layer, Request r) {
    if (!LayerOk(layer, "a play request")) return;
    layers_[layer].request = std::move(r);
    layers_[layer].hasRequest = true;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    // The two leading flags are crossFade and fixed. With fixed false the offset counts in lengths
    // of the target state, otherwise in seconds. The name is carried only for the warning about an
    // unknown state; the hash overloads leave it empty and the warning shows the number.
    Enqueue(layer, {false, false, StringToHash(stateName), std::string(stateName), 0, normalizedTime});
}
void Animator::Play(int stateHash, int layer, float normalizedTime) {
    Enqueue(layer, {false, false, stateHash, {}, 0, normalizedTime});
}
void Animator::PlayInFixedTime(std::string_view stateName, int layer, float fixedTime) {
    Enqueue(layer, {false, true, StringToHash(stateName), std::string(stateName), 0, fixedTime});
}
void Animator::PlayInFixedTime(int stateHash, int layer, float fixedTime) {
    Enqueue(layer, {false, true, stateHash, {}, 0, fixedTime});
}
void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer, float normalizedOffset) {
    Enqueue(layer,
            {true, false, StringToHash(stateName), std::string(stateName), normalizedDuration, normalizedOffset});
}
void Animator::CrossFade(int stateHash, float normalizedDuration, int layer, float normalizedOffset) {
    Enqueue(layer, {true, false, stateHash, {}, normalizedDuration, normalizedOffset});
}
void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer, float fixedOffset) {
    Enqueue(layer, {true, true, StringToHash(stateName), std::string(stateName), seconds, fixedOffset});
}
void Animator::CrossFadeInFixedTime(int stateHash, float seconds, int layer, float fixedOffset) {
    Enqueue(layer, {true, true, stateHash, {}, seconds, fixedOffset});
}

// ---------------- queries ----------------
int Animator::layerCount() const {
    return static_cast<int>(layers_.size());
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    if (!controller_) return -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

bool Animator::HasState(int layer, int stateHash) const {
    return controller_ && layer >= 0 && layer < static_cast<int>(controller_->layers.size()) &&
           controller_->layers[layer].FindState(stateHash) >= 0;
}

// Only the state index is checked here; the layer must already be valid. Null stands for "no
// state", which covers a layer whose index is still negative.
const AnimatorState* Animator::StateOf(int layer, int index) const {
    if (!controller_ || index < 0) return nullptr;
    auto& states = controller_->layers[layer].states;
    return index < static_cast<int>(states.size()) ? &states[index] : nullptr;
}

AnimatorStateInfo Animator::InfoOf(int layer, const StateRun& run) const {
    AnimatorStateInfo info;
    const AnimatorState* s = StateOf(layer, run.state);
    if (!s) return info;
    info.shortNameHash = s->shortNameHash;
    info.fullPathHash = s->fullPathHash;
    info.tagHash = s->tagHash;
    // The reported length is the playing time at the state's own speed: a 2 second clip at speed
    // -2 reports 1. Normalized time below divides by the raw length, because run.time already
    // advances at that speed. The animator's overall speed is passed on separately and is not part
    // of the length.
    info.length = s->speed != 0 ? s->length / std::fabs(s->speed) : s->length;
    info.normalizedTime = static_cast<float>(run.time / s->length);
    info.speed = s->speed;
    info.speedMultiplier = speed;
    info.loop = s->loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (!LayerOk(layer, "a state query")) return {};
    const LayerRun& L = layers_[layer];
    if (!L.started) {
        // Nothing has played yet: report the state the first update will enter.
        StateRun first;
        // Queries made before the first update would otherwise find no state. The layer itself is
        // left untouched, so the first update still sends the enter notification.
        first.state = controller_->layers[layer].DefaultStateIndex();
        return InfoOf(layer, first);
    }
    return InfoOf(layer, L.current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (!LayerOk(layer, "a state query") || !layers_[layer].inTransition) return {};
    return InfoOf(layer, layers_[layer].next);
}

bool Animator::IsInTransition(int layer) const {
    return LayerOk(layer, "a state query") && layers_[layer].inTransition;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    AnimatorTransitionInfo info;
    if (!IsInTransition(layer)) return info;
    const LayerRun& L = layers_[layer];
    info.duration = L.transitionDuration;
    // A fade without duration counts as complete, which also avoids dividing by zero. UpdateLayer,
    // ApplyCurves and ApplyBonePose use the same formula and must stay in step with it.
    info.normalizedTime = L.transitionDuration > 0 ? std::min(1.0f, L.transitionElapsed / L.transitionDuration) : 1.0f;
    return info;
}

// ---------------- parameters ----------------
const Animator::Param* Animator::FindParamConst(int hash) const {
    for (auto& p : params_)
        if (p.hash == hash) return &p;
    return nullptr;
}

// Lookup for the setters: a missing parameter or one of another type is reported once and the
// write is dropped. The getters use FindParamConst instead, which neither warns nor compares
// types.
Animator::Param* Animator::FindParam(int hash, AnimatorControllerParameterType type, std::string_view name) {
    const std::string label = name.empty() ? "#" + std::to_string(hash) : std::string(name);
    Param* p = const_cast<Param*>(FindParamConst(hash));
    if (!p) {
        WarnOnce("param:" + label, Who() + ": parameter '" + label + "' does not exist");
        return nullptr;
    }
    if (p->type != type) {
        WarnOnce("paramtype:" + label, Who() + ": parameter '" + label + "' has another type");
        return nullptr;
    }
    return p;
}

void Animator::SetFloat(int hash, float v, std::string_view name) {
    if (Param* p = FindParam(hash, AnimatorControllerParameterType::Float, name)) p->f = v;
}
void Animator::SetInteger(int hash, int v, std::string_view name) {
    if (Param* p = FindParam(hash, AnimatorControllerParameterType::Int, name)) p->i = v;
}
void Animator::SetBool(int hash, bool v, std::string_view name) {
    if (Param* p = FindParam(hash, AnimatorControllerParameterType::Bool, name)) p->b = v;
}
// A trigger is stored as a bool that stays true until ResetTrigger clears it or CheckTransitions
// takes a transition that names it.
void Animator::SetTrigger(int hash, std::string_view name) {
    if (Param* p = FindParam(hash, AnimatorControllerParameterType::Trigger, name)) p->b = true;
}
void Animator::ResetTrigger(int hash, std::string_view name) {
    if (Param* p = FindParam(hash, AnimatorControllerParameterType::Trigger, name)) p->b = false;
}
float Animator::GetFloat(int hash) const {
    const Param* p = FindParamConst(hash);
    return p ? p->f : 0.0f;
}
int Animator::GetInteger(int hash) const {
    const Param* p = FindParamConst(hash);
    return p ? p->i : 0;
}
bool Animator::GetBool(int hash) const {
    const Param* p = FindParamConst(hash);
    return p && p->b;
}

bool Animator::Condition(const AnimatorCondition& c) const {
    const Param* p = FindParamConst(StringToHash(c.parameter));
    // A missing parameter fails the condition in every mode, including IfNot.
    if (!p) return false;
    const bool isInt = p->type == AnimatorControllerParameterType::Int;
    const float v = isInt ? static_cast<float>(p->i) : p->f;
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return p->b;
        case AnimatorConditionMode::IfNot:
            return !p->b;
        case AnimatorConditionMode::Greater:
            return v > c.threshold;
        case AnimatorConditionMode::Less:
            return v < c.threshold;
        case AnimatorConditionMode::Equals:
            // Integers are compared with the threshold cut to a whole number, so a threshold of
            // 2.7 equals 2 here, while Greater and Less compare against 2.7 itself. Floats need an
            // exact match.
            return isInt ? p->i == static_cast<int>(c.threshold) : v == c.threshold;
        case AnimatorConditionMode::NotEqual:
            return isInt ? p->i != static_cast<int>(c.threshold) : v != c.threshold;
    }
    return false;
}

// ---------------- IK goals ----------------
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
    // The weights are clamped on the way in, so the IK code can use them directly as blend factors
    // without checking again. The same holds for the goal and hint weights below.
    lookAtWeight_ = Mathf::Clamp01(weight);
    lookAtBodyWeight_ = Mathf::Clamp01(bodyWeight);
    lookAtHeadWeight_ = Mathf::Clamp01(headWeight);
    lookAtEyesWeight_ = Mathf::Clamp01(eyesWeight);
    lookAtClamp_ = Mathf::Clamp01(clampWeight);
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    // The enumerator is the array index and is not range-checked, so callers must pass a real
    // goal. The value stays in force across frames until it is set again, as Update does not reset
    // it.
    goals_[static_cast<int>(goal)].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    goals_[static_cast<int>(goal)].rotationWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) {
    goals_[static_cast<int>(goal)].position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) {
    goals_[static_cast<int>(goal)].rotation = rotation;
}
void Animator::SetIKHintPositionWeight(AvatarIKHint hint, float weight) {
    hints_[static_cast<int>(hint)].weight = Mathf::Clamp01(weight);
}
void Animator::SetIKHintPosition(AvatarIKHint hint, Vector3 position) {
    hints_[static_cast<int>(hint)].position = position;
}
float Animator::GetIKHintPositionWeight(AvatarIKHint hint) const {
    return hints_[static_cast<int>(hint)].weight;
}
Vector3 Animator::GetIKHintPosition(AvatarIKHint hint) const {
    return hints_[static_cast<int>(hint)].position;
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const {
    return goals_[static_cast<int>(goal)].positionWeight;
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const {
    return goals_[static_cast<int>(goal)].rotationWeight;
}
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const {
    return goals_[static_cast<int>(goal)].position;
}
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const {
    return goals_[static_cast<int>(goal)].rotation;
}

// ---------------- the update ----------------
void Animator::Update(float deltaTime) {
    if (!controller_ || layers_.empty()) return;
    // Records who is being updated and under which controller generation. After any call to
    // outside code, this guard is asked before members are touched again, because the callee may
    // have destroyed the animator or replaced its layers.
    const Guard g{Ref<Animator>(this), controller_, generation_};
    // Must come before anything reads or writes bones. Bones that no clip drives would otherwise
    // keep the last IK result and be bent further from it on every update, and a rest pose
    // recorded in this update would include that bend.
    RestorePose();
    // Speed scales fades as well as clips: 0 freezes both, and a negative value plays states
    // backward while fades stand still.
    const float dt = deltaTime * speed;
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l)
        if (!UpdateLayer(l, dt, g)) return;
    if (!ApplyCurves(g)) return;
    ApplyBonePose();
    if (!RunIK(g)) return;
    afterPose.Invoke(*this);
}

// Calls the behaviours of one state: which is 0 for enter, 1 for update, anything else for exit.
// It returns false when the guard fails, and the caller must then leave without using its layer
// reference, since a new controller clears layers_. A run without a state has nobody to notify and
// succeeds.
bool Animator::Notify(int layer, const StateRun& run, int which, const Guard& g) {
    if (run.state < 0) return true;
    const AnimatorStateInfo info = InfoOf(layer, run);
    // The count and the info are taken once, so all behaviours of this round see the same snapshot
    // even if one of them changes the animator.
    const size_t n = layers_[layer].behaviours[run.state].size();
    for (size_t i = 0; i < n; ++i) {
        // Held locally: a behaviour that swaps the controller must not free itself mid-call.
        std::shared_ptr<StateMachineBehaviour> b = layers_[layer].behaviours[run.state][i];
        if (which == 0)
            b->OnStateEnter(*this, info, layer);
        else if (which == 1)
            b->OnStateUpdate(*this, info, layer);
        else
            b->OnStateExit(*this, info, layer);
        if (!g.ok()) return false;
    }
    return true;
}

// One step of a layer: enter the first state, apply a request or look for a transition, advance
// the clocks, notify, fire events, and finish a completed fade. A state entered here also advances
// in the same update. False means the guard failed and the whole update has to end.
bool Animator::UpdateLayer(int l, float dt, const Guard& g) {
    LayerRun& L = layers_[l];
    if (!L.started) {
        L.started = true;
        // A first request that names a real state replaces the default one outright.
        if (!L.hasRequest || controller_->layers[l].FindState(L.request.hash) < 0) {
            L.current = {controller_->layers[l].DefaultStateIndex(), 0.0, true};
            if (!Notify(l, L.current, 0, g)) return false;
        }
    }
    // A request takes precedence over the controller's own transitions for this update. While a
    // fade is running those transitions are not looked at, so only a request can interrupt it.
    if (L.hasRequest) {
        if (!ApplyRequest(l, g)) return false;
    } else if (!L.inTransition && L.current.state >= 0) {
        if (!CheckTransitions(l, g)) return false;
    }
    if (L.current.state < 0) return true;

    // The old time is kept because FireEvents needs both ends of the step to find the events in
    // between.
    const double curFrom = L.current.time;
    L.current.time = Advance(*StateOf(l, L.current.state), curFrom, dt);
    double nextFrom = 0;
    float w = 0;
    if (L.inTransition) {
        nextFrom = L.next.time;
        L.next.time = Advance(*StateOf(l, L.next.state), nextFrom, dt);
        // Fades only move forward, even when the clips play backward. With a duration of 0.5 and
        // steps of 0.1, w reads 0.2 after the first update and reaches 1 after the fifth.
        L.transitionElapsed += std::max(0.0f, dt);
        w = L.transitionDuration > 0 ? std::min(1.0f, L.transitionElapsed / L.transitionDuration) : 1.0f;
    }

    if (!Notify(l, L.current, 1, g)) return false;
    if (L.inTransition && !Notify(l, L.next, 1, g)) return false;

    // Each side's events carry its share of the fade. In the update that completes a fade the
    // source has weight 0 and therefore fires nothing, while the destination fires at full weight.
    if (!FireEvents(l, L.current, curFrom, L.current.time, 1.0f - w, g)) return false;
    if (L.inTransition && !FireEvents(l, L.next, nextFrom, L.next.time, w, g)) return false;

    if (L.inTransition && w >= 1.0f) {
        // The finished source is copied and the layer switched before the exit call, so a
        // behaviour that queries the animator already sees the destination as current and no
        // transition.
        const StateRun source = L.current;
        L.current = L.next;
        L.next = {};
        L.inTransition = false;
        if (!Notify(l, source, 2, g)) return false;
    }
    return true;
}

// Carries out the pending request, either as an immediate switch or as a fade. An unknown state
// uses the request up with a warning and leaves the layer playing as it was.
bool Animator::ApplyRequest(int l, const Guard& g) {
    LayerRun& L = layers_[l];
    // The slot is cleared and the request copied before any behaviour runs. A behaviour may call
    // Play itself; that new request then waits for the next update and is neither lost nor able to
    // alter the one in hand.
    L.hasRequest = false;
    const Request r = L.request;
    const int idx = controller_->layers[l].FindState(r.hash);
    if (idx < 0) {
        const std::string label = r.name.empty() ? "#" + std::to_string(r.hash) : r.name;
        WarnOnce("state:" + std::to_string(l) + ":" + label,
                 Who() + ": state '" + label + "' not found on layer " + std::to_string(l));
        return true;
    }
    const AnimatorState& target = *StateOf(l, idx);
    // The offset becomes clip seconds: a normalized 0.25 on a 2 second state starts at 0.5.
    const double offset = r.fixed ? r.offset : static_cast<double>(r.offset) * target.length;

    // With no current state there is nothing to fade from, so a cross-fade turns into a plain
    // switch. The new state is in place before the callbacks, which run in the order exit of the
    // fade's destination, exit of the old state, enter of the new one. Playing the state that is
    // already current restarts it.
    if (!r.crossFade || L.current.state < 0) {
        const StateRun oldCurrent = L.current;
        const StateRun oldNext = L.next;
        const bool hadNext = L.inTransition;
        L.inTransition = false;
        L.next = {};
        L.current = {idx, offset, true};
        if (hadNext && !Notify(l, oldNext, 2, g)) return false;
        if (!Notify(l, oldCurrent, 2, g)) return false;
        return Notify(l, L.current, 0, g);
    }

    const int heading = L.inTransition ? L.next.state : L.current.state;
    // Already there or on the way there, so calling CrossFade to the same state every frame
    // neither restarts the state nor stretches the fade.
    if (idx == heading) return true;
    // A normalized duration is a share of the current state's length, not the target's: 0.25 of a
    // 2 second source is 0.5 seconds.
    const float seconds = r.fixed ? r.duration : r.duration * StateOf(l, L.current.state)->length;
    // Interrupting a fade drops its destination, and the next fade starts from the source state,
    // which has stayed current all along.
    if (L.inTransition) {
        const StateRun dropped = L.next;
        L.inTransition = false;
        L.next = {};
        if (!Notify(l, dropped, 2, g)) return false;
        if (idx == L.current.state) return true;  // faded back to the source: it just carries on
    }
    return BeginCrossFade(l, idx, seconds, offset, g);
}

// Sets up the fade and announces the destination. The source remains current and keeps advancing;
// its exit call comes from UpdateLayer when the fade completes, or from ApplyRequest if a direct
// play cuts in. A negative duration counts as 0, which completes in the first update.
bool Animator::BeginCrossFade(int l, int target, float seconds, double offsetTime, const Guard& g) {
    LayerRun& L = layers_[l];
    L.next = {target, offsetTime, true};
    L.inTransition = true;
    L.transitionElapsed = 0;
    L.transitionDuration = std::max(0.0f, seconds);
    return Notify(l, L.next, 0, g);
}

bool Animator::CheckTransitions(int l, const Guard& g) {
    LayerRun& L = layers_[l];
    const AnimatorControllerLayer& layer = controller_->layers[l];
    const AnimatorState& source = *StateOf(l, L.current.state);
    // Not wrapped for loops: with an exit time of 0.9, a state at 1.2 may leave at once and does
    // not wait for the next 0.9 mark.
    const float normalized = static_cast<float>(L.current.time / source.length);
    auto pick = [&](const std::vector<AnimatorStateTransition>& list, bool anyState) -> const AnimatorStateTransition* {
        for (const auto& t : list) {
            if (t.destinationIndex < 0) continue;
            // An any-state transition whose condition holds for a while would otherwise restart
            // its own destination on every update. A deliberate restart is possible through the
            // state's own transitions.
            if (anyState && t.destinationIndex == L.current.state) continue;
            if (t.hasExitTime && normalized < t.exitTime) continue;
            // With neither a condition nor an exit time there is nothing to wait for, and such an
            // entry is ignored rather than taken immediately.
            if (t.conditions.empty() && !t.hasExitTime) continue;
            if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                             [&](const AnimatorCondition& c) { return Condition(c); }))
                continue;
            return &t;
        }
        return nullptr;
    };
    // Any-state transitions go before the state's own, and within a list the first match wins, so
    // the order in the controller is the priority.
    const AnimatorStateTransition* t = pick(layer.anyStateTransitions, true);
    if (!t) t = pick(source.transitions, false);
    if (!t) return true;
    // Only the chosen transition uses up its triggers. A trigger that matched nothing stays set
    // for later updates, and one that is used up here can no longer start a transition elsewhere,
    // such as on a later layer.
    for (const auto& c : t->conditions) {
        Param* p = const_cast<Param*>(FindParamConst(StringToHash(c.parameter)));
        if (p && p->type == AnimatorControllerParameterType::Trigger) p->b = false;
    }
    const AnimatorState& dest = *StateOf(l, t->destinationIndex);
    const float seconds = t->hasFixedDuration ? t->duration : t->duration * source.length;
    const double offset = static_cast<double>(t->offset) * dest.length;
    if (t->destinationIndex == L.current.state) {
        // A transition to itself restarts the state.
        const StateRun old = L.current;
        L.current = {t->destinationIndex, offset, true};
        if (!Notify(l, old, 2, g)) return false;
        return Notify(l, L.current, 0, g);
    }
    return BeginCrossFade(l, t->destinationIndex, seconds, offset, g);
}

namespace {
// Tells whether prefix plus name is already a key, without joining the two into a new string. The
// length test makes the match exact: prefix and suffix together then cover the whole key with no
// gap or overlap.
bool AlreadyWarned(const std::vector<std::string>& warned, std::string_view prefix, std::string_view name) {
    for (const std::string& key : warned)
        if (key.size() == prefix.size() + name.size() && key.starts_with(prefix) && key.ends_with(name)) return true;
    return false;
}

// The records handed to event receivers, one per depth of events fired from inside receivers, and
// reused: a new object per event would cost heap allocations for every footstep in the town.
std::vector<std::unique_ptr<AnimationEventData>> g_eventRecords;
// Number of records in use, which is also the index of the next free one. It is shared by all
// animators and has no lock, so events must be fired from one thread.
size_t g_eventDepth = 0;
// Borrows the record for the current depth and gives it back on every way out, including the early
// return in FireEvents. When a receiver causes another event, that one uses the next record and
// the outer receiver's data stays as it was. A receiver must not keep the record after its call,
// since the next event overwrites it.
struct EventRecordLease {
    EventRecordLease() : record(Take()) {}
    ~EventRecordLease() { --g_eventDepth; }
    EventRecordLease(const EventRecordLease&) = delete;
    EventRecordLease& operator=(const EventRecordLease&) = delete;
    static AnimationEventData& Take() {
        // The list holds pointers, so growing it for a deeper event does not move the records that
        // outer calls still refer to.
        if (g_eventDepth == g_eventRecords.size()) g_eventRecords.push_back(std::make_unique<AnimationEventData>());
        return *g_eventRecords[g_eventDepth++];
    }
    AnimationEventData& record;
};
}  // namespace

// Sends the events passed between two clock readings. The window leaves out its start and includes
// its end, so an event exactly on a frame boundary fires once: steps 0 to 0.5 and 0.5 to 1 report
// an event at 0.5 in the first step only. A fresh run also includes its start, or an event at the
// entry time would never fire.
bool Animator::FireEvents(int l, StateRun& run, double from, double to, float weight, const Guard& g) {
    const bool inclusive = run.fresh;
    run.fresh = false;
    if (weight <= 0) return true;
    const AnimatorState& s = *StateOf(l, run.state);
    if (s.events.empty() || (from == to && !inclusive)) return true;
    const double len = s.length;
    const bool forward = to >= from;
    hits_.clear();
    for (int i = 0; i < static_cast<int>(s.events.size()) && hits_.size() < kMaxEventHitsPerUpdate; ++i) {
        const double te = s.events[i].time;
        // Events placed outside the clip are ignored. A looping clip would otherwise repeat them
        // at shifted times.
        if (te < 0 || te > len) continue;
        auto inWindow = [&](double at) {
            if (forward) return (inclusive ? at >= from : at > from) && at <= to;
            return (inclusive ? at <= from : at < from) && at >= to;
        };
        if (!s.loop) {
            if (inWindow(te)) hits_.push_back({te, i});
            continue;
        }
        const double lo = std::min(from, to), hi = std::max(from, to);
        // Finds the first repeat at or before the window, then steps through the loops. With
        // length 1, an event at 0.25 and a step from 0.9 to 2.3, k starts at 0: 0.25 lies before
        // the window, 1.25 and 2.25 are hits, and 3.25 ends the loop. Using floor keeps this right
        // for negative times too.
        double k = std::floor((lo - te) / len);
        for (size_t guard = 0; te + k * len <= hi && guard < kMaxEventHitsPerUpdate + 2; ++guard, k += 1) {
            const double at = te + k * len;
            if (inWindow(at) && hits_.size() < kMaxEventHitsPerUpdate) hits_.push_back({at, i});
        }
    }
    // A handful of hits at most: an insertion sort keeps equal times in order, as a stable sort
    // would, without the scratch buffer a stable sort allocates on every call.
    for (size_t i = 1; i < hits_.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            const EventHit& a = hits_[j - 1];
            const EventHit& b = hits_[j];
            // The comparison is strict, so equal times are not swapped. Backward playback sorts
            // from late to early, the order in which the clock passes the events.
            if (!(forward ? b.at < a.at : b.at > a.at)) break;
            std::swap(hits_[j - 1], hits_[j]);
        }
    // Taken out of the member for the calls: a receiver that re-enters this animator must not
    // rewrite the list being walked. Handed back afterwards so its capacity is reused.
    std::vector<EventHit> hits;
    // After the swap the member is an empty list that a nested call may fill freely. If the guard
    // fails below, the local list simply goes away and the member is not touched.
    hits.swap(hits_);
    for (const EventHit& h : hits) {
        const AnimationEvent& ev = s.events[h.index];
        EventRecordLease lease;
        AnimationEventData& record = lease.record;
        record.functionName = ev.functionName;
        record.time = ev.time;
        record.argument = ev.argument;
        record.weight = weight;
        record.layer = l;
        record.stateShortNameHash = s.shortNameHash;
        // Based on the time of the hit, not on where the state's clock ended up, and counting past
        // 1 for later loops.
        record.stateNormalizedTime = static_cast<float>(h.at / len);
        record.animator = this;
        const int receivers = SendMessage(*gameObject(), record.functionName, MethodArg(Ref<Object>(&record)));
        if (!g.ok()) return false;
        // A rig without a receiver misses every stride: the warning's text is made the first time only.
        if (receivers == 0 && !AlreadyWarned(warned_, "event:", record.functionName))
            WarnOnce("event:" + record.functionName,
                     Who() + ": animation event '" + record.functionName + "' has no receiver");
    }
    hits.clear();
    hits_.swap(hits);
    return true;
}

// Blends the animated properties in two stages, first source against destination within a layer,
// then layer over layer, and calls the setters only at the end. A property is thus set once per
// update with its final value.
bool Animator::ApplyCurves(const Guard& g) {
    finalBlend_.clear();
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        const LayerRun& L = layers_[l];
        if (L.current.state < 0) continue;
        layerBlend_.clear();
        const float w = L.inTransition && L.transitionDuration > 0
                            ? std::min(1.0f, L.transitionElapsed / L.transitionDuration)
                            : (L.inTransition ? 1.0f : 0.0f);
        auto gather = [&](const StateRun& run, float weight) {
            const AnimatorState& s = *StateOf(l, run.state);
            if (s.curves.empty()) return;
            const float local = ClipLocalTime(run.time, s.length, s.loop);
            for (const auto& c : s.curves) {
                const float v = c.curve.Evaluate(local);
                auto it = std::find_if(layerBlend_.begin(), layerBlend_.end(),
                                       [&](const Blend& b) { return *b.property == c.property; });
                if (it == layerBlend_.end())
                    layerBlend_.push_back({&c.property, v * weight, weight});
                else {
                    // The sum is divided by the collected weight below. Values 2 at weight 0.75
                    // and 6 at weight 0.25 give 1.5 + 1.5 = 3. A property animated on one side
                    // only keeps its full value during the fade: 4 at weight 0.25 is 1 / 0.25 = 4.
                    it->sum += v * weight;
                    it->weight += weight;
                }
            }
        };
        gather(L.current, 1.0f - w);
        if (L.inTransition) gather(L.next, w);
        for (const Blend& b : layerBlend_) {
            if (b.weight <= 0) continue;
            const float v = b.sum / b.weight;
            auto it = std::find_if(finalBlend_.begin(), finalBlend_.end(),
                                   [&](const Blend& f) { return *f.property == *b.property; });
            if (it == finalBlend_.end())
                finalBlend_.push_back({b.property, v, 1.0f});
            else
                it->sum = v;  // a later layer overrides
        }
    }
    // By index: a setter that re-enters this animator would rebuild the list under our feet.
    for (size_t i = 0; i < finalBlend_.size(); ++i) {
        // Copied because the setter may cause the list to be rebuilt while the entry is in use.
        // The miss check limits the warning for an unbound property.
        const Blend b = finalBlend_[i];
        if (!properties_.Set(*b.property, b.sum) && properties_.FirstMiss(*b.property))
            Log::Warning(Who() + ": no setter bound for animated property '" + *b.property + "'");
        if (!g.ok()) return false;
    }
    return true;
}

// ---------------- bone pose ----------------
const Animator::RestPose& Animator::RestOf(Transform* bone) {
    for (const RestPose& r : restPoses_)
        if (r.bone.get() == bone) return r;
    std::erase_if(restPoses_, [](const RestPose& r) { return !r.bone; });
    restPoses_.push_back({Ref<Transform>(bone), bone->localRotation(), bone->localPosition()});
    return restPoses_.back();
}

// Resolves a clip's bone names to transforms once and remembers the result. A human bone name goes
// through the avatar first; otherwise, or if the avatar has no such bone, the hierarchy is
// searched by name. The returned reference is good only until another clip is bound.
const Animator::ClipBinding& Animator::BindingOf(const std::shared_ptr<const BoneClip>& clip) {
    for (const ClipBinding& b : clipBindings_)
        if (b.clip == clip) return b;
    ClipBinding binding{clip, {}};
    for (const BoneCurve& curve : clip->bones) {
        Transform* t = nullptr;
        for (int i = 0; i < kHumanBoneCount && !t; ++i)
            if (curve.bone == HumanBoneName(static_cast<HumanBodyBones>(i)))
                t = GetBoneTransform(static_cast<HumanBodyBones>(i));
        if (!t) t = FindDeep(transform(), curve.bone);
        if (!t)
            WarnOnce("bone:" + curve.bone,
                     Who() + ": clip '" + clip->name + "' moves bone '" + curve.bone + "', which is not on this rig");
        else
            RestOf(t);  // the rest pose is the pose before the first clip moved the bone
        // A missing bone still gets an empty entry, because ApplyBonePose pairs this list with the
        // clip's curves by index.
        binding.bones.emplace_back(t);
    }
    clipBindings_.push_back(std::move(binding));
    return clipBindings_.back();
}

// Writes the clips' poses to the bones, layer by layer. A layer with a motion in play sets all the
// bones it knows, so a later such layer replaces the pose of an earlier one; layers without a
// motion are passed over.
void Animator::ApplyBonePose() {
    if (!gameObject()) return;
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        const LayerRun& L = layers_[l];
        const AnimatorState* cur = StateOf(l, L.current.state);
        const AnimatorState* nxt = L.inTransition ? StateOf(l, L.next.state) : nullptr;
        const bool curMoves = cur && cur->motion;
        const bool nxtMoves = nxt && nxt->motion;
        if (!curMoves && !nxtMoves) continue;
        const float w = !L.inTransition            ? 0.0f
                        : L.transitionDuration > 0 ? std::min(1.0f, L.transitionElapsed / L.transitionDuration)
                                                   : 1.0f;
        poseBlend_.clear();
        auto entryFor = [&](Transform* t) -> PoseBlend& {
            for (PoseBlend& p : poseBlend_)
                if (p.bone == t) return p;
            // Each bone starts at rest, so a clip that has only a rotation or only a position
            // curve leaves the other part at its rest value.
            const RestPose& r = RestOf(t);
            poseBlend_.push_back({t, r.rotation, r.position, r.rotation, r.position, false});
            return poseBlend_.back();
        };
        // The source pose first (bones it leaves alone sit at rest) ...
        if (curMoves) {
            const ClipBinding& b = BindingOf(cur->motion);
            const float local = ClipLocalTime(L.current.time, cur->length, cur->loop);
            for (size_t i = 0; i < b.bones.size(); ++i) {
                Transform* t = b.bones[i].get();
                if (!t) continue;
                const BoneCurve& c = b.clip->bones[i];
                PoseBlend& e = entryFor(t);
                if (c.hasRotation()) e.rotation = c.SampleRotation(local);
                if (c.hasPosition()) e.position = c.SamplePosition(local);
            }
        }
        // ... then toward the destination by the fade weight; bones it leaves alone head for rest.
        if (nxt && w > 0) {
            if (nxtMoves) {
                const ClipBinding& b = BindingOf(nxt->motion);
                const float local = ClipLocalTime(L.next.time, nxt->length, nxt->loop);
                for (size_t i = 0; i < b.bones.size(); ++i) {
                    Transform* t = b.bones[i].get();
                    if (!t) continue;
                    const BoneCurve& c = b.clip->bones[i];
                    PoseBlend& e = entryFor(t);
                    // Marks the bone as already blended, or the loop after this one would pull it
                    // toward rest a second time.
                    e.inDestination = true;
                    const Quaternion toRot = c.hasRotation() ? c.SampleRotation(local) : e.restRotation;
                    const Vector3 toPos = c.hasPosition() ? c.SamplePosition(local) : e.restPosition;
                    e.rotation = Quaternion::Slerp(e.rotation, toRot, w);
                    e.position = Vector3::LerpUnclamped(e.position, toPos, w);
                }
            }
            // Covers bones moved only by the source. One turned 40 degrees from rest stands at 30
            // degrees when w is 0.25, and reaches rest as the fade completes, so there is no jump
            // when the source is dropped.
            for (PoseBlend& e : poseBlend_) {
                if (e.inDestination) continue;
                e.rotation = Quaternion::Slerp(e.rotation, e.restRotation, w);
                e.position = Vector3::LerpUnclamped(e.position, e.restPosition, w);
            }
        }
        // Bones an earlier clip moved and these clips leave alone go back to rest, so a state
        // switch never leaves a limb where the previous state put it.
        for (size_t i = 0; i < restPoses_.size(); ++i)
            if (Transform* t = restPoses_[i].bone.get()) entryFor(t);
        // All bones are written together after blending, and the rest poses were recorded before,
        // so no bone's own animated value is mistaken for its rest pose.
        for (const PoseBlend& e : poseBlend_) {
            e.bone->SetLocalRotation(e.rotation);
            e.bone->SetLocalPosition(e.position);
        }
    }
}

// ---------------- IK ----------------
bool Animator::RunIK(const Guard& g) {
    bool any = false;
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        if (!controller_->layers[l].ikPass) continue;
        any = true;
        // Handlers may add or remove components, so the loop walks a list of references taken
        // beforehand and tests each again just before its call.
        ikTargets_.clear();
        for (auto& c : gameObject()->components()) ikTargets_.emplace_back(c.get());
        for (size_t i = 0; i < ikTargets_.size(); ++i) {
            Component* c = ikTargets_[i].get();
            if (!c || c->destroyPending() || !c->isActiveAndEnabled()) continue;
            c->OnAnimatorIK(l);
            if (!g.ok()) return false;
        }
    }
    if (any) ApplyIK();
    return true;
}

// To be called before IK turns a bone. A second call for the same bone is ignored, so the saved
// rotation is the one from before the first change. Only rotations are saved, since positions are
// not part of what is undone.
void Animator::TouchBone(Transform* bone) {
    for (auto& s : savedPose_)
        if (s.bone.get() == bone) return;
    savedPose_.push_back({Ref<Transform>(bone), bone->localRotation()});
}

void Animator::RestorePose() {
    for (auto& s : savedPose_)
        if (Transform* b = s.bone.get()) b->SetLocalRotation(s.localRotation);
    savedPose_.clear();
}

void Animator::SolveLimb(HumanBodyBones upperBone, HumanBodyBones lowerBone, HumanBodyBones endBone, const IKGoal& goal,
                         const IKHint& hint, bool leg) {
    Transform* a = GetBoneTransform(upperBone);
    Transform* b = GetBoneTransform(lowerBone);
    Transform* c = GetBoneTransform(endBone);
    // The solver needs the whole chain; if one of the three bones is missing, the limb stays as
    // animated.
    if (!a || !b || !c) return;
    TouchBone(a);
    TouchBone(b);
    TouchBone(c);
    if (goal.positionWeight > 0) {
        // A straight limb has no plane of its own: knees bend forward, elbows back.
        const Vector3 fallback = leg ? transform()->forward() : -transform()->forward();
        SolveTwoBone(a, b, c, goal.position, goal.positionWeight, hint.weight > 0 ? &hint.position : nullptr,
                     hint.weight, fallback);
    }
    // Comes after the position solve, because turning the upper bones also carries the end bone
    // around and would spoil a rotation set earlier.
    if (goal.rotationWeight > 0) c->SetRotation(Quaternion::Slerp(c->rotation(), goal.rotation, goal.rotationWeight));
}

void Animator::ApplyIK() {
    if (!avatar_) return;
    using B = HumanBodyBones;
    const IKGoal& lf = goals_[static_cast<int>(AvatarIKGoal::LeftFoot)];
    const IKGoal& rf = goals_[static_cast<int>(AvatarIKGoal::RightFoot)];
    const IKGoal& lh = goals_[static_cast<int>(AvatarIKGoal::LeftHand)];
    const IKGoal& rh = goals_[static_cast<int>(AvatarIKGoal::RightHand)];
    // Either weight is enough: a hand can be turned toward a goal rotation without being pulled to
    // its position.
    auto active = [](const IKGoal& g) { return g.positionWeight > 0 || g.rotationWeight > 0; };
    auto hint = [&](AvatarIKHint h) -> const IKHint& { return hints_[static_cast<int>(h)]; };
    if (active(lf)) SolveLimb(B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, lf, hint(AvatarIKHint::LeftKnee), true);
    if (active(rf))
        SolveLimb(B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, rf, hint(AvatarIKHint::RightKnee), true);
    if (active(lh)) SolveLimb(B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, lh, hint(AvatarIKHint::LeftElbow), false);
    if (active(rh))
        SolveLimb(B::RightUpperArm, B::RightLowerArm, B::RightHand, rh, hint(AvatarIKHint::RightElbow), false);
    // The two weights multiply: 0.5 overall with 0.8 for the head turns it 0.4 of the way to the
    // target.
    const float w = lookAtWeight_ * lookAtHeadWeight_;
    if (w > 0) {
        Transform* head = GetBoneTransform(B::Head);
        if (!head) head = GetBoneTransform(B::Neck);
        if (head) {
            const Vector3 dir = lookAtPosition_ - head->position();
            // A target practically at the head's own position gives no usable direction, so the
            // head then keeps its animated rotation.
            if (dir.SqrMagnitude() > 1e-10f) {
                TouchBone(head);
                // The turn from the present forward direction to the target is in world space, so
                // it goes on the left of the head's world rotation. Slerp then applies only the
                // weighted share of it.
                const Quaternion aimed = Quaternion::FromToRotation(head->forward(), dir) * head->rotation();
                head->SetRotation(Quaternion::Slerp(head->rotation(), aimed, w));
            }
        }
    }
}

}  // namespace engine
