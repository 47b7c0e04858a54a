#pragma once
// The animation controller component: plays an AnimatorController's state machine on its object.
//
// Updated once per frame in the animation phase (engine/core/Engine.h step 7) on game time (or
// real time with updateMode UnscaledTime), scaled by `speed`. A disabled animator, or one on an
// inactive object, does not update and runs no IK pass; it keeps its state for when it resumes.
//
// One update, per layer in order:
//   1. the latest Play/CrossFade request since the last update takes effect (requests never act
//      at once: a state query right after one still reports the state that was playing);
//      otherwise the current state's transitions (any-state ones first) are tested;
//   2. times advance; during a cross-fade the *current* state stays the source until the fade
//      ends, and the destination is the "next" state;
//   3. state behaviours: OnStateUpdate for the current and the next state;
//   4. animation events whose clip time was crossed fire once per crossing (every cycle of a loop;
//      a state's first update includes its start time), current state first, each with its
//      clip's blend weight; events of a clip at weight 0 do not fire;
//   5. a finished cross-fade makes the destination current (OnStateExit for the source);
//   6. property curves are evaluated (blended by weight during a fade) and written through the
//      bound setters; a later layer overrides an earlier one;
//   7. states with a bone clip write their sampled local pose onto the bones (a humanoid bone name
//      goes through the avatar, any other name is a transform under this object). During a fade
//      the two clips' rotations are slerped and positions lerped by the fade weight; a bone only
//      one clip moves blends against its rest pose (as it was when first animated), and a bone
//      some earlier clip moved but the playing ones leave alone (a channel they lack included)
//      is put back at rest. A later layer's pose overrides an earlier one's.
// Then, if any layer has its IK pass on: OnAnimatorIK(layer) on every enabled component of the
// object for each such layer, after which the IK goals are applied to the avatar's bones; last,
// the `afterPose` hook (where rigging constraints plug in).
//
// Cross-fade rules: cross-fading to the state already playing (or already being faded to) is
// ignored, so calling it every frame is harmless; cross-fading back to the source during a fade
// cancels the fade; a new cross-fade during a fade replaces the destination, the source stays.
//
// IK: goals and look-at are stored as set (read them back with GetIK...). With an avatar, the
// pass turns the limb bones with an analytic two-bone solve (upper, lower, end bone; bone lengths
// kept; a goal out of reach stretches the limb straight toward it). The bend plane follows the
// limb's hint (knee or elbow pole position) by the hint's weight, else the limb's current plane,
// else knees bend forward and elbows back when the limb is straight; then the end bone turns
// toward the goal rotation by its rotation weight; look-at turns the
// head's forward toward the target by weight x headWeight (body, eyes and clamp weights are kept
// but not used). The bones the pass turned get their pre-IK local rotations back at the next
// update, as an animated pose would, so partial weights do not accumulate.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Avatar.h"
#include "engine/core/Hook.h"
#include "engine/core/Transform.h"

namespace engine {

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
// Pole positions the knees and elbows bend toward.
enum class AvatarIKHint { LeftKnee, RightKnee, LeftElbow, RightElbow };
enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public Component {
public:
    static constexpr int StringToHash(std::string_view name) { return engine::StringToHash(name); }

    // ---- assets ----
    // Resets layers and parameters; the default states are entered at the next update.
    void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    // Binds the avatar's bones under this object at once (see Rebind).
    void SetAvatar(std::shared_ptr<const Avatar> avatar);
    const std::shared_ptr<const Avatar>& avatar() const { return avatar_; }
    bool isHuman() const { return avatar_ && avatar_->isHuman(); }
    // Looks the avatar's bone names up again under this object (after the hierarchy changed).
    void Rebind();

    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // ---- play requests (take effect at the next update) ----
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    void Play(int stateHash, int layer = 0, float normalizedTime = 0);
    void PlayInFixedTime(std::string_view stateName, int layer = 0, float fixedTime = 0);
    void PlayInFixedTime(int stateHash, int layer = 0, float fixedTime = 0);
    // Duration as a fraction of the source state's length.
    void CrossFade(std::string_view stateName, float normalizedDuration, int layer = 0, float normalizedOffset = 0);
    void CrossFade(int stateHash, float normalizedDuration, int layer = 0, float normalizedOffset = 0);
    // Duration in seconds.
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = 0, float fixedOffset = 0);
    void CrossFadeInFixedTime(int stateHash, float seconds, int layer = 0, float fixedOffset = 0);

    // ---- queries ----
    int layerCount() const;
    int GetLayerIndex(std::string_view layerName) const;
    bool HasState(int layer, int stateHash) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // Zeroed info when the layer is not in a cross-fade.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;

    // ---- parameters (unknown names and type mismatches are logged once and ignored) ----
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v, name); }
    void SetFloat(int hash, float v, std::string_view name = {});
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v, name); }
    void SetInteger(int hash, int v, std::string_view name = {});
    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v, name); }
    void SetBool(int hash, bool v, std::string_view name = {});
    // A trigger stays set until a transition consumes it or ResetTrigger clears it.
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name), name); }
    void SetTrigger(int hash, std::string_view name = {});
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name), name); }
    void ResetTrigger(int hash, std::string_view name = {});
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int hash) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    int GetInteger(int hash) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int hash) const;  // also reads a trigger

    // ---- curve properties ----
    void BindProperty(std::string property, std::function<void(float)> setter) {
        properties_.Bind(std::move(property), std::move(setter));
    }
    void UnbindProperty(std::string_view property) { properties_.Unbind(property); }

    // ---- bones and IK ----
    // Null when there is no avatar, the bone is not mapped or not found, or for LastBone.
    Transform* GetBoneTransform(HumanBodyBones bone) const;
    void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float eyesWeight = 0,
                         float clampWeight = 0.5f);
    void SetLookAtPosition(Vector3 position) { lookAtPosition_ = position; }
    Vector3 GetLookAtPosition() const { return lookAtPosition_; }
    float GetLookAtWeight() const { return lookAtWeight_; }
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetIKPosition(AvatarIKGoal goal, Vector3 position);
    void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    Vector3 GetIKPosition(AvatarIKGoal goal) const;
    Quaternion GetIKRotation(AvatarIKGoal goal) const;
    // Weight 0 (the default) leaves the bend plane to the pose.
    void SetIKHintPositionWeight(AvatarIKHint hint, float weight);
    void SetIKHintPosition(AvatarIKHint hint, Vector3 position);
    float GetIKHintPositionWeight(AvatarIKHint hint) const;
    Vector3 GetIKHintPosition(AvatarIKHint hint) const;

    // After the pose, the events and the IK pass of every update: rigging constraints plug in here.
    Hook<Animator&> afterPose;

    // First state-behaviour instance of type T in any state of any layer.
    template <class T>
    T* GetBehaviour() const {
        for (auto& layer : layers_)
            for (auto& perState : layer.behaviours)
                for (auto& b : perState)
                    if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

    // One update by `deltaTime` seconds of this animator's clock (the animation phase calls it;
    // tests and tools may call it directly).
    void Update(float deltaTime);

protected:
    void OnCreate() override;

private:
    struct Request {
        bool crossFade = false;
        bool fixed = false;  // duration/offset in seconds rather than normalized
        int hash = 0;
        std::string name;  // for the log line when the state is missing
        float duration = 0;
        float offset = 0;
    };
    struct StateRun {
        int state = -1;
        double time = 0;    // clip seconds since the state started (not wrapped)
        bool fresh = true;  // the next event window includes its start time
    };
    struct LayerRun {
        StateRun current;
        StateRun next;
        bool inTransition = false;
        float transitionElapsed = 0;
        float transitionDuration = 0;
        bool started = false;
        bool hasRequest = false;
        Request request;
        std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>> behaviours;  // per state
    };
    struct Param {
        int hash;
        AnimatorControllerParameterType type;
        std::string name;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct IKGoal {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    struct IKHint {
        Vector3 position;
        float weight = 0;
    };
    struct ClipBinding {
        std::shared_ptr<const BoneClip> clip;
        std::vector<Ref<Transform>> bones;  // per curve; empty when the bone is not found
    };
    struct RestPose {
        Ref<Transform> bone;
        Quaternion rotation;
        Vector3 position;
    };
    struct PoseBlend {
        Transform* bone;
        Quaternion restRotation;
        Vector3 restPosition;
        Quaternion rotation;
        Vector3 position;
        bool inDestination;
    };
    struct SavedPose {
        Ref<Transform> bone;
        Quaternion localRotation;
    };
    struct EventHit {
        double at;
        int index;
    };

    void Enqueue(int layer, Request r);
    bool LayerOk(int layer, const char* what) const;
    const AnimatorState* StateOf(int layer, int index) const;
    AnimatorStateInfo InfoOf(int layer, const StateRun& run) const;
    // Callbacks may destroy this animator or swap its controller; the steps below check the guard
    // after each callback and return false once the update must stop touching anything.
    struct Guard {
        Ref<Animator> self;
        std::shared_ptr<AnimatorController> controller;  // keeps the states alive meanwhile
        uint64_t generation;
        bool ok() const {
            Animator* a = self.get();
            return a && a->generation_ == generation;
        }
    };
    bool UpdateLayer(int layer, float dt, const Guard& g);
    bool ApplyRequest(int layer, const Guard& g);
    bool CheckTransitions(int layer, const Guard& g);
    bool BeginCrossFade(int layer, int target, float seconds, double offsetTime, const Guard& g);
    bool Notify(int layer, const StateRun& run, int which, const Guard& g);  // 0 enter, 1 update, 2 exit
    bool FireEvents(int layer, StateRun& run, double from, double to, float weight, const Guard& g);
    bool ApplyCurves(const Guard& g);
    void ApplyBonePose();
    const ClipBinding& BindingOf(const std::shared_ptr<const BoneClip>& clip);
    const RestPose& RestOf(Transform* bone);
    bool RunIK(const Guard& g);
    void ApplyIK();
    void SolveLimb(HumanBodyBones upper, HumanBodyBones lower, HumanBodyBones end, const IKGoal& goal,
                   const IKHint& hint, bool leg);
    void TouchBone(Transform* bone);
    void RestorePose();
    Param* FindParam(int hash, AnimatorControllerParameterType type, std::string_view name);
    const Param* FindParamConst(int hash) const;
    bool Condition(const AnimatorCondition& c) const;
    void WarnOnce(const std::string& key, const std::string& text) const;
    std::string Who() const;

    std::shared_ptr<AnimatorController> controller_;
    std::shared_ptr<const Avatar> avatar_;
    std::array<Ref<Transform>, kHumanBoneCount> bones_{};
    std::vector<LayerRun> layers_;
    std::vector<Param> params_;
    AnimatedProperties properties_;
    std::array<IKGoal, 4> goals_{};
    std::array<IKHint, 4> hints_{};
    std::vector<ClipBinding> clipBindings_;
    std::vector<RestPose> restPoses_;
    std::vector<PoseBlend> poseBlend_;  // scratch, reused every update
    Vector3 lookAtPosition_;
    float lookAtWeight_ = 0, lookAtBodyWeight_ = 0, lookAtHeadWeight_ = 1, lookAtEyesWeight_ = 0, lookAtClamp_ = 0.5f;
    std::vector<SavedPose> savedPose_;
    struct Blend {
        const std::string* property;
        float sum;
        float weight;
    };
    std::vector<EventHit> hits_;  // scratch, reused every update
    std::vector<Blend> layerBlend_, finalBlend_;
    std::vector<Ref<Component>> ikTargets_;
    mutable std::vector<std::string> warned_;
    uint64_t generation_ = 0;  // bumped whenever the controller is (re)assigned
};

}  // namespace engine
