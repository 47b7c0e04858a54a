/*
 * Turns an animated humanoid skeleton into jointed physics bodies that can take over from the
 * animator and hand control back. Build walks a fixed table of body parts, hangs a collider and a
 * kinematic rigidbody on the bones that exist, joins them to their parents and records the result
 * in parts_. Activate and Deactivate then work from that list, flipping the bodies between dynamic
 * and kinematic while active_ and animatorWasEnabled_ track who drives the pose. Destruction goes
 * through RemoveParts, which takes off what Build added and empties the list.
 */
#include "engine/physics/Ragdoll.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

using B = HumanBodyBones;

enum class Shape { Box, Capsule, Sphere };
// None marks the root, which gets no joint. Knee and Elbow both become hinges and differ only in
// which side of zero their limits lie.
enum class Link { None, Ball, Knee, Elbow };

// One ragdoll part: which bones it may hang on (first present wins), which bones mark its far end
// (first present wins), its share of the body's mass and how it is jointed.
struct PartLayout {
    B bone;
    // Bones named here need a row of their own earlier in the table, because Build looks the
    // parent up among the parts it has already made.
    std::initializer_list<B> parents;
    std::initializer_list<B> ends;
    Shape shape;
    // Relative weight, not a fraction of one: the full table adds up to 0.91, and Build divides by
    // the sum of the rows it uses.
    float massShare;
    Link link;
    // Zero on hinge rows, where Build takes the limits from the bend constants instead.
    float swing1, swing2, twist;  // ball-and-socket limits, degrees
};

// Shares follow the usual segment masses of an adult (hands and feet ride on the forearms and
// shins). Limits are comfortable human ranges, a little tighter than the extremes so a limp
// body never folds through itself.
const PartLayout kParts[] = {
    {B::Hips, {}, {B::Spine, B::Chest}, Shape::Box, 0.14f, Link::None, 0, 0, 0},
    {B::Spine, {B::Hips}, {B::Chest, B::Neck, B::Head}, Shape::Box, 0.12f, Link::Ball, 20, 20, 15},
    {B::Chest, {B::Spine, B::Hips}, {B::Neck, B::Head}, Shape::Box, 0.14f, Link::Ball, 20, 20, 15},
    {B::Head, {B::Chest, B::Spine, B::Hips}, {}, Shape::Sphere, 0.08f, Link::Ball, 40, 40, 50},
    {B::LeftUpperArm, {B::Chest, B::Spine, B::Hips}, {B::LeftLowerArm}, Shape::Capsule, 0.03f, Link::Ball, 80, 80, 40},
    {B::LeftLowerArm, {B::LeftUpperArm}, {B::LeftHand}, Shape::Capsule, 0.025f, Link::Elbow, 0, 0, 0},
    {B::RightUpperArm,
     {B::Chest, B::Spine, B::Hips},
     {B::RightLowerArm},
     Shape::Capsule,
     0.03f,
     Link::Ball,
     80,
     80,
     40},
    {B::RightLowerArm, {B::RightUpperArm}, {B::RightHand}, Shape::Capsule, 0.025f, Link::Elbow, 0, 0, 0},
    {B::LeftUpperLeg, {B::Hips}, {B::LeftLowerLeg}, Shape::Capsule, 0.10f, Link::Ball, 60, 30, 20},
    {B::LeftLowerLeg, {B::LeftUpperLeg}, {B::LeftFoot}, Shape::Capsule, 0.06f, Link::Knee, 0, 0, 0},
    {B::RightUpperLeg, {B::Hips}, {B::RightLowerLeg}, Shape::Capsule, 0.10f, Link::Ball, 60, 30, 20},
    {B::RightLowerLeg, {B::RightUpperLeg}, {B::RightFoot}, Shape::Capsule, 0.06f, Link::Knee, 0, 0, 0},
};

constexpr float kKneeBend = 140;   // degrees, backward only
constexpr float kElbowBend = 145;  // degrees, forward only

// A bone stored with a null transform counts the same as a bone that is absent.
Transform* Find(const HumanSkeleton& bones, B bone) {
    auto it = bones.find(bone);
    return it == bones.end() ? nullptr : it->second;
}

// Writes the matching bone to which only on a hit, so on a miss the caller's value stays as it
// was.
Transform* FirstOf(const HumanSkeleton& bones, std::initializer_list<B> list, B* which = nullptr) {
    for (B b : list)
        if (Transform* t = Find(bones, b)) {
            if (which) *which = b;
            return t;
        }
    return nullptr;
}

// The local axis (0 = x, 1 = y, 2 = z) closest to a local direction.
int DominantAxis(Vector3 d) {
    // The sign is dropped, so an axis pointing down the limb or up it gives the same answer: (0.1,
    // -0.9, 0.3) yields 1. Ties go to x, then y.
    float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az) return 0;
    return ay >= az ? 1 : 2;
}

float& AxisOf(Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

// The result points into parts_, so it must not be kept once that list changes.
const Ragdoll::Part* Ragdoll::FindPart(HumanBodyBones bone) const {
    for (const Part& p : parts_)
        if (p.bone == bone) return &p;
    return nullptr;
}

Rigidbody* Ragdoll::BodyOf(HumanBodyBones bone) const {
    const Part* p = FindPart(bone);
    return p ? p->body.get() : nullptr;
}

// Reads sizes, directions and joint anchors from the pose the bones hold at the time of the call.
// Both refusals come before any component is added, so a false return leaves the skeleton
// untouched. Hips are the one required bone; other missing bones just drop their part.
bool Ragdoll::Build(const HumanSkeleton& bones) {
    if (isBuilt()) {
        Log::Warning("Ragdoll on '" + gameObject()->name() + "' is already built");
        return false;
    }
    Transform* hips = Find(bones, B::Hips);
    if (!hips) {
        Log::Warning("Ragdoll on '" + gameObject()->name() + "' needs a hips bone; no ragdoll was made");
        return false;
    }
    Transform* head = Find(bones, B::Head);
    // The body's own frame: its height from the hips to the head (or a typical adult's).
    const float height = head ? std::max(0.3f, Vector3::Distance(hips->position(), head->position())) : 0.75f;
    const Vector3 forward = hips->forward();
    const Vector3 lateral = hips->right();
    const Vector3 up = head ? (head->position() - hips->position()).Normalized() : hips->up();

    // Summing just the bones present spreads totalMass over them. The hips are known to exist
    // here, so the sum is never zero.
    float shareSum = 0;
    for (const PartLayout& s : kParts)
        if (Find(bones, s.bone)) shareSum += s.massShare;

    Transform* leftLeg = Find(bones, B::LeftUpperLeg);
    Transform* rightLeg = Find(bones, B::RightUpperLeg);
    Transform* leftArm = Find(bones, B::LeftUpperArm);
    Transform* rightArm = Find(bones, B::RightUpperArm);
    // A missing left or right bone gives a width of 0, which lets the height-based minimum for the
    // boxes win further down.
    const float hipWidth = (leftLeg && rightLeg) ? Vector3::Distance(leftLeg->position(), rightLeg->position()) : 0;
    const float shoulderWidth =
        (leftArm && rightArm) ? Vector3::Distance(leftArm->position(), rightArm->position()) : 0;

    for (const PartLayout& s : kParts) {
        Transform* t = Find(bones, s.bone);
        if (!t) continue;
        Part part;
        part.bone = s.bone;
        part.transform = t;
        Transform* parentBone = FirstOf(bones, s.parents, &part.parent);

        // Where the part ends, in the world: its end bone, else as far again as its parent reaches.
        Vector3 start = t->position();
        Vector3 end;
        if (Transform* e = FirstOf(bones, s.ends)) {
            end = e->position();
        } else if (s.shape == Shape::Sphere) {
            end = start + up * (0.3f * height);
        } else if (parentBone) {
            // Continues the line from the parent bone. If the two bones coincide there is no
            // direction to follow, so a short stretch along up is used.
            Vector3 along = start - parentBone->position();
            end = start + (along.SqrMagnitude() > 1e-8f ? along : up * 0.3f);
        } else {
            end = start + up * (0.3f * height);
        }
        Vector3 dirWorld = end - start;
        // Length and direction have separate fallbacks, so a part whose ends coincide still gets a
        // collider with some size and a usable unit direction.
        float length = std::max(0.05f, dirWorld.Magnitude());
        dirWorld = dirWorld.SqrMagnitude() > 1e-10f ? dirWorld.Normalized() : up;
        Vector3 dirLocal = t->InverseTransformDirection(dirWorld);
        Vector3 centerLocal = t->InverseTransformPoint((start + end) * 0.5f);
        // The collider is aligned with the nearest local axis of the bone, which may differ
        // slightly from the true limb direction kept in dirLocal.
        int along = DominantAxis(dirLocal);

        SceneObject* o = t->gameObject();
        switch (s.shape) {
            case Shape::Capsule: {
                auto* c = o->AddComponent<CapsuleCollider>();
                float radiusFactor = (s.bone == B::LeftUpperLeg || s.bone == B::RightUpperLeg) ? 0.2f : 0.17f;
                c->SetDirection(along);
                c->SetRadius(std::max(0.03f, length * radiusFactor));
                c->SetHeight(length);
                c->SetCenter(centerLocal);
                part.collider = c;
                break;
            }
            case Shape::Box: {
                auto* c = o->AddComponent<BoxCollider>();
                Vector3 size;
                int side = DominantAxis(t->InverseTransformDirection(lateral));
                // The three box axes must be distinct or one component of size would stay unset.
                // If the sideways axis is already taken by the length, the next one is used; as
                // the indices add up to 3, along 1 and side 0 leave depth 2.
                if (side == along) side = (along + 1) % 3;
                int depth = 3 - along - side;
                // With height 0.6 and hips 0.2 apart, the pelvis is max(0.32, 0.18) = 0.32 wide.
                float width = s.bone == B::Hips ? std::max(hipWidth * 1.6f, 0.3f * height)
                                                : std::max(shoulderWidth * 0.75f, 0.35f * height);
                AxisOf(size, along) = length;
                AxisOf(size, side) = width;
                AxisOf(size, depth) = 0.22f * height;
                c->SetSize(size);
                c->SetCenter(centerLocal);
                part.collider = c;
                break;
            }
            case Shape::Sphere: {
                auto* c = o->AddComponent<SphereCollider>();
                float radius = std::max(0.06f, 0.15f * height);
                c->SetRadius(radius);
                // Moving the centre one radius along the head puts the bone's origin on the
                // sphere's surface rather than in its middle.
                c->SetCenter(t->InverseTransformPoint(start + dirWorld * radius));
                part.collider = c;
                break;
            }
        }

        auto* rb = o->AddComponent<Rigidbody>();
        // With totalMass 70 and the full table, the hips weigh 70 * 0.14 / 0.91, about 10.8. The
        // 0.1 floor can push the sum above totalMass for very light bodies.
        rb->SetMass(std::max(0.1f, totalMass * s.massShare / shareSum));
        rb->SetDrag(0.05f);
        rb->SetAngularDrag(0.5f);
        // Bodies stay kinematic until Activate, so building the ragdoll does not make the
        // character fall.
        rb->SetIsKinematic(true);
        rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
        part.body = rb;

        // Must be used before the push_back at the end of the loop, as it points into parts_. A
        // part with no parent bone, such as a forearm without its upper arm, keeps its body but
        // gets no joint.
        const Part* parent = parentBone ? FindPart(part.parent) : nullptr;
        if (parent && s.link != Link::None) {
            // Parts pivot at their own bone's origin, except that the head turns about the neck
            // when there is one.
            Vector3 anchorWorld = start;
            if (s.bone == B::Head)
                if (Transform* neck = Find(bones, B::Neck)) anchorWorld = neck->position();
            Joint* joint = nullptr;
            if (s.link == Link::Ball) {
                auto* j = o->AddComponent<BallSocketJoint>();
                j->SetLimits(s.swing1, s.swing2, s.twist);
                j->SetSwingAxis(t->InverseTransformDirection(lateral));
                joint = j;
            } else {
                auto* j = o->AddComponent<HingeJoint>();
                // Turning about dir x forward by a positive angle swings the limb forward.
                Vector3 hingeWorld = Vector3::Cross(dirWorld, forward);
                // A limb pointing straight along forward makes the cross product vanish, so the
                // sideways direction stands in as the hinge axis.
                if (hingeWorld.SqrMagnitude() < 1e-6f) hingeWorld = lateral;
                j->SetSwingAxis(t->InverseTransformDirection(dirWorld));
                j->SetAxis(t->InverseTransformDirection(hingeWorld.Normalized()));
                if (s.link == Link::Knee)
                    j->SetLimits(-kKneeBend, 0);
                else
                    j->SetLimits(0, kElbowBend);
                joint = j;
            }
            joint->SetAnchor(t->InverseTransformPoint(anchorWorld));
            // For a ball joint the limb direction becomes the axis; a hinge is given back the axis
            // set above.
            joint->SetAxis(s.link == Link::Ball ? dirLocal : joint->axis());
            joint->SetConnectedBody(parent->body.get());
            part.joint = joint;
            // Neighbours overlap at the joint by design.
            if (parent->collider && part.collider) Physics::IgnoreCollision(*part.collider, *parent->collider);
        }
        parts_.push_back(part);
    }
    return true;
}

// Does nothing before Build or while already active, so a repeated call cannot overwrite the
// remembered animator state.
void Ragdoll::Activate(Vector3 linearVelocity, Vector3 angularVelocity) {
    if (!isBuilt() || active_) return;
    active_ = true;
    if (Animator* a = animator.get()) {
        animatorWasEnabled_ = a->enabled();
        a->SetEnabled(false);
    }
    const Part* hips = FindPart(HumanBodyBones::Hips);
    Vector3 pivot = (hips && hips->transform) ? hips->transform->position() : transform()->position();
    for (Part& p : parts_) {
        Rigidbody* rb = p.body.get();
        if (!rb) continue;
        rb->SetIsKinematic(false);
        // Gives each body the velocity it would have as a point of one rigid body turning about
        // the hips. With angular velocity (0, 0, 2) and a centre 0.5 above the pivot, the added
        // velocity is (-1, 0, 0).
        Vector3 r = rb->worldCenterOfMass() - pivot;
        rb->SetVelocity(linearVelocity + Vector3::Cross(angularVelocity, r));
        rb->SetAngularVelocity(angularVelocity);
        rb->WakeUp();
    }
}

// Freezes the bodies but keeps the parts, so Activate can be called again without a new Build.
void Ragdoll::Deactivate() {
    if (!active_) return;
    active_ = false;
    for (Part& p : parts_)
        if (Rigidbody* rb = p.body.get()) rb->SetIsKinematic(true);
    // An animator that was off before activation stays off, unless something else enabled it in
    // the meantime.
    if (Animator* a = animator.get()) a->SetEnabled(animatorWasEnabled_ || a->enabled());
}

// Removes the components and leaves the bones' scene objects alone. Handles that yield null are
// skipped.
void Ragdoll::RemoveParts() {
    // Deferred: this may run while the bones' own objects are being torn down. A joint whose body
    // goes first loses its constraint with that body, so the order within the frame is free.
    for (Part& p : parts_)
        if (Joint* j = p.joint.get()) Destroy(j);
    for (Part& p : parts_) {
        if (Collider* c = p.collider.get()) Destroy(c);
        if (Rigidbody* rb = p.body.get()) Destroy(rb);
    }
    parts_.clear();
}

void Ragdoll::OnDestroy() {
    if (active_)
        if (Animator* a = animator.get()) a->SetEnabled(true);
    // Cleared so that a later Deactivate returns at once.
    active_ = false;
    RemoveParts();
}

}  // namespace engine
