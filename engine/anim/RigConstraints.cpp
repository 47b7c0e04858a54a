/*
 * Corrects bones on top of a pose the animator has just written. A RigBuilder run puts back bones
 * that still hold its last output, records the local pose of the bones its constraints drive, lets
 * the constraints write in list order, then records what they left. Later constraints therefore
 * see the results of earlier ones, and the records carry over to the next run or to OnDisable.
 */
#include "engine/anim/RigConstraints.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace engine {

// Finds the middle joint by the law of cosines, then swings each bone onto its new direction. The
// weight moves the goal instead of blending rotations: at 0.5 the tip aims half-way between where
// it is and the goal.
void SolveTwoBone(Transform* a, Transform* b, Transform* c, Vector3 goal, float weight, const Vector3* pole,
                  float poleWeight, Vector3 fallbackBend) {
    if (!a || !b || !c || weight <= 0) return;
    const Vector3 pa = a->position(), pb = b->position(), pc = c->position();
    const float la = (pb - pa).Magnitude(), lb = (pc - pb).Magnitude();
    const Vector3 target = Vector3::LerpUnclamped(pc, goal, weight);
    const Vector3 toTarget = target - pa;
    const float reach = toTarget.Magnitude();
    // A non-finite goal fails this test too and leaves the limb as posed.
    if (!(la > 1e-5f && lb > 1e-5f && reach > 1e-5f && std::isfinite(reach))) return;
    const Vector3 axis = toTarget / reach;
    // Out of reach the limb lies straight along the line to the goal; too close, it folds as far
    // as the bone lengths allow.
    const float dist = Mathf::Clamp(reach, std::fabs(la - lb) + 1e-4f, la + lb - 1e-4f);
    auto across = [&](Vector3 v) { return v - axis * Vector3::Dot(v, axis); };
    // The present bend keeps the joint on the side it was posed. A straight limb has none, so the
    // fallback is tried, then world axes: if the line to the goal is parallel to right, that cross
    // product vanishes and forward gives a usable one.
    Vector3 bend = across(pb - pa);
    if (bend.SqrMagnitude() < 1e-8f) bend = across(fallbackBend);
    if (bend.SqrMagnitude() < 1e-8f) bend = Vector3::Cross(axis, Vector3::right);
    if (bend.SqrMagnitude() < 1e-8f) bend = Vector3::Cross(axis, Vector3::forward);
    bend = Vector3::Normalize(bend);
    if (pole && poleWeight > 0) {
        const Vector3 toPole = across(*pole - pa);
        if (toPole.SqrMagnitude() > 1e-8f) {
            const Vector3 mixed = Vector3::LerpUnclamped(bend, Vector3::Normalize(toPole), poleWeight);
            // Exactly opposite directions half-way would cancel: the pole wins then.
            bend = mixed.SqrMagnitude() > 1e-8f ? Vector3::Normalize(mixed) : Vector3::Normalize(toPole);
        }
    }
    // With la 3, lb 4 and dist 5, cosA is (9 + 25 - 16) / 30 = 0.6 and sinA is 0.8: the joint sits
    // 1.8 along the axis and 2.4 aside, exactly 4 from the end.
    const float cosA = Mathf::Clamp((la * la + dist * dist - lb * lb) / (2 * la * dist), -1.0f, 1.0f);
    const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    const Vector3 joint = pa + axis * (la * cosA) + bend * (la * sinA);
    a->SetRotation(Quaternion::FromToRotation(pb - pa, joint - pa) * a->rotation());
    // Turning the upper bone carried the lower joints along, so their positions must be read again
    // before the second swing.
    const Vector3 pb2 = b->position(), pc2 = c->position();
    const Vector3 end = pa + axis * dist;
    b->SetRotation(Quaternion::FromToRotation(pc2 - pb2, end - pb2) * b->rotation());
}

// ---------------------------------------------------------------- multi-parent

void MultiParentConstraint::Evaluate(float w) {
    Transform* c = constrainedObject.get();
    if (!c || sources.empty()) return;
    if (offsets_.size() != sources.size()) {
        // First evaluation (or the source list changed): remember where each source holds it.
        offsets_.assign(sources.size(), {});
        for (size_t i = 0; i < sources.size(); ++i) {
            Transform* s = sources[i].transform.get();
            if (!s || !maintainOffset) continue;
            const Quaternion inv = Quaternion::Inverse(s->rotation());
            // The offset is kept in the source's rotated frame, so it turns with the source. An
            // unrotated source at x = 1 holding an object at x = 3 stores 2; moved to x = 5, it
            // asks for x = 7.
            offsets_[i] = {inv * (c->position() - s->position()), inv * c->rotation()};
        }
    }
    float total = 0;
    Vector3 position;
    Quaternion rotation = Quaternion::identity;
    for (size_t i = 0; i < sources.size(); ++i) {
        Transform* s = sources[i].transform.get();
        const float sw = std::max(0.0f, sources[i].weight);
        if (!s || sw <= 0) continue;
        const Quaternion r = s->rotation() * offsets_[i].rotation;
        const Vector3 p = s->position() + s->rotation() * offsets_[i].position;
        // Weights 1, 1 and 2 give the first rotation outright, then slerps by 1/2 and 2/4.
        total += sw;
        position += p * sw;
        // A running slerp by each source's share of the weight seen so far is the weighted mean.
        rotation = total == sw ? r : Quaternion::Slerp(rotation, r, sw / total);
    }
    // With no usable source the transform keeps its pose, and the division below never sees zero.
    if (total <= 0) return;
    position = position / total;
    c->SetPosition(Vector3::Lerp(c->position(), position, w));
    c->SetRotation(Quaternion::Slerp(c->rotation(), rotation, w));
}

// ---------------------------------------------------------------- twist chain

void TwistChainConstraint::DrivenBones(std::vector<Transform*>& out) const {
    Transform* r = root.get();
    // The list may already hold other constraints' bones, so a failed walk removes just what it
    // added.
    const size_t first = out.size();
    for (Transform* b = tip.get(); b; b = b->parent()) {
        out.push_back(b);
        if (b == r) return;
    }
    out.resize(first);  // not a chain: nothing is written
}

void TwistChainConstraint::Evaluate(float w) {
    Transform* r = root.get();
    Transform* t = tip.get();
    Transform* rt = rootTarget.get();
    Transform* tt = tipTarget.get();
    if (!r || !t || !rt || !tt) return;
    std::vector<Transform*>& chain = chain_;
    chain.clear();
    for (Transform* b = t; b; b = b->parent()) {
        chain.push_back(b);
        if (b == r) break;
    }
    if (chain.back() != r) return;  // the tip is not below the root
    std::reverse(chain.begin(), chain.end());
    // Both targets are read before a bone is written, since a target parented under the chain
    // would turn with it.
    const Quaternion from = rt->rotation(), to = tt->rotation();
    const size_t n = chain.size();
    // Root first: every later bone is set in world space after its parents have turned.
    for (size_t i = 0; i < n; ++i) {
        // Four bones get 0, 1/3, 2/3 and 1; a chain of one bone takes the tip target's rotation.
        const float along = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
        const Quaternion desired = Quaternion::Slerp(from, to, along);
        chain[i]->SetRotation(Quaternion::Slerp(chain[i]->rotation(), desired, w));
    }
}

// ---------------------------------------------------------------- two-bone IK

void TwoBoneIKConstraint::Evaluate(float w) {
    Transform* a = root.get();
    Transform* b = mid.get();
    Transform* c = tip.get();
    Transform* goal = target.get();
    if (!a || !b || !c || !goal) return;
    // Read before the solve, which would turn a goal parented to the limb.
    const Quaternion goalRotation = goal->rotation();
    Vector3 pole;
    const Vector3* polePtr = nullptr;
    if (Transform* h = hint.get()) {
        pole = h->position();
        polePtr = &pole;
    }
    const float posW = Mathf::Clamp01(targetPositionWeight) * w;
    SolveTwoBone(a, b, c, goal->position(), posW, polePtr, Mathf::Clamp01(hintWeight), a->forward());
    // The tip's rotation comes last because the solve turns the tip along with the limb. It still
    // applies when the position weight is 0.
    const float rotW = Mathf::Clamp01(targetRotationWeight) * w;
    if (rotW > 0) c->SetRotation(Quaternion::Slerp(c->rotation(), goalRotation, rotW));
}

// ---------------------------------------------------------------- look-at

void LookAtConstraint::Evaluate(float w) {
    Transform* c = constrainedObject.get();
    Transform* t = target.get();
    if (!c || !t) return;
    const Vector3 dir = t->position() - c->position();
    if (dir.SqrMagnitude() < 1e-10f) return;
    // The turn starts from the current forward axis, with no up vector, so the roll comes from the
    // posed bone.
    const Quaternion aim = Quaternion::FromToRotation(c->forward(), dir) * c->rotation();
    c->SetRotation(Quaternion::Slerp(c->rotation(), aim, w));
}

// ---------------------------------------------------------------- builder

namespace {
// Exactly what the rig wrote: an animation that posed the bone again, however close, differs.
template <class W>
bool Untouched(const Transform& b, const W& w) {
    const Vector3 p = b.localPosition();
    const Quaternion q = b.localRotation();
    return p.x == w.outputPosition.x && p.y == w.outputPosition.y && p.z == w.outputPosition.z &&
           q.x == w.outputRotation.x && q.y == w.outputRotation.y && q.z == w.outputRotation.z &&
           q.w == w.outputRotation.w;
}
}  // namespace

void RigBuilder::Evaluate() {
    // If the animation left a bone at 10 degrees and the rig added 5, an unposed bone goes back to
    // 10 here, so the next run yields 15 again and not 20.
    for (Written& w : written_)
        if (Transform* b = w.bone.get())
            if (Untouched(*b, w)) b->SetLocalPositionAndRotation(w.inputPosition, w.inputRotation);
    scratch_.clear();
    for (auto& c : constraints_) c->DrivenBones(scratch_);
    written_.clear();
    for (Transform* b : scratch_) {
        if (!b) continue;
        bool seen = false;
        // A bone driven by several constraints gets one record, holding its pose before the first
        // of them ran.
        for (const Written& w : written_) seen = seen || w.bone.get() == b;
        if (!seen) written_.push_back({b, b->localPosition(), {}, b->localRotation(), {}});
    }
    const float scale = Mathf::Clamp01(weight);
    if (scale > 0)
        for (auto& c : constraints_) {
            // The two weights multiply: 0.5 here under a builder weight of 0.5 blends by 0.25.
            const float w = Mathf::Clamp01(c->weight) * scale;
            if (w > 0) c->Evaluate(w);
        }
    for (Written& w : written_)
        if (Transform* b = w.bone.get()) {
            w.outputPosition = b->localPosition();
            w.outputRotation = b->localRotation();
        }
}

void RigBuilder::OnEnable() {
    if (!animator) animator = GetComponent<Animator>();
    // Without an animator nothing is subscribed and the rig runs only when Evaluate is called
    // directly. The callback captures this, so OnDisable has to drop it.
    if (Animator* a = animator.get()) subscription_ = a->afterPose.Subscribe([this](Animator&) { Evaluate(); });
}

void RigBuilder::OnDisable() {
    subscription_.Reset();
    // Hand the bones back as the animation left them.
    for (Written& w : written_)
        if (Transform* b = w.bone.get())
            if (Untouched(*b, w)) b->SetLocalPositionAndRotation(w.inputPosition, w.inputRotation);
    written_.clear();
}

}  // namespace engine
