/*
 * Builds tweens that move, turn, scale or punch a transform. A builder checks the transform, wraps
 * it in a driver that knows how to read and write one part of the pose, and passes that to Bound,
 * which registers it with the tween runner and links it to the transform. From then on the core
 * drives it: Capture reads the start value unless a From call already supplied one, then Apply
 * writes the pose for an eased factor. The drivers hold raw Transform pointers, which relies on
 * the core testing the linked target before it reaches a driver.
 */
#include "engine/tween/TransformTweens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine::tween {
namespace {

// Gives a dead tween a driver to own, so its core is built the same way as a live one while
// writing nothing.
class DeadDriver final : public detail::Driver {
public:
    void Apply(float) override {}
};

Tween Dead(const char* what) {
    Log::Warning(std::string("Tween: ") + what + " on a missing transform; nothing will move");
    auto core = detail::Register(std::make_unique<DeadDriver>(), 0.0f);
    // Killed before its first step: Step returns at once, a routine awaiting it resumes, and the
    // runner drops it at its next Compact.
    core->killed = true;
    return Tween(core);
}

// The Object* overload of SetTarget records a liveness link as well as an identity. Without that
// link TargetGone would stay false and the driver's raw pointer could outlive the transform.
Tween Bound(std::unique_ptr<detail::Driver> d, Transform* t, float duration) {
    Tween tw(detail::Register(std::move(d), duration));
    tw.SetTarget(static_cast<Object*>(t));
    return tw;
}

// A Vector3 property of a transform.
class VectorDriver final : public detail::Driver {
public:
    using Get = Vector3 (*)(const Transform&);
    using Set = void (*)(Transform&, Vector3);
    VectorDriver(Transform* t, Get g, Set s, Vector3 end) : t_(t), get_(g), set_(s), end_(end) {}
    void Capture() override { start_ = get_(*t_); }
    // The factor is not clamped, so overshooting eases pass the end: from 0 to 10, a factor of 1.1
    // writes 11.
    void Apply(float e) override { set_(*t_, start_ + (end_ - start_) * e); }
    bool SetFrom(const detail::FromValue& v) override {
        const Vector3* s = std::get_if<Vector3>(&v);
        if (!s) return false;
        // The value held now becomes the end, replacing the one given to the builder. It has to be
        // read here, because the core writes the start value to the transform right after this
        // returns.
        end_ = get_(*t_);
        start_ = *s;
        return true;
    }
    bool SetFromEnd() override {
        // The builder's end moves into start_ first; the next line overwrites end_ with the
        // current value.
        start_ = end_;
        end_ = get_(*t_);
        return true;
    }

private:
    Transform* t_;
    Get get_;
    Set set_;
    Vector3 start_, end_;
};

// One world axis; the other two are read fresh at every step.
class AxisDriver final : public detail::Driver {
public:
    AxisDriver(Transform* t, int axis, float end) : t_(t), axis_(axis), end_(end) {}
    void Capture() override { start_ = t_->position()[axis_]; }
    void Apply(float e) override {
        // Reading the whole position again and replacing one component lets MoveX and MoveY run on
        // the same transform without undoing each other.
        Vector3 p = t_->position();
        p[axis_] = start_ + (end_ - start_) * e;
        t_->SetPosition(p);
    }
    bool SetFrom(const detail::FromValue& v) override {
        // An axis tween takes a single float; From with a Vector3 is refused here and the tween
        // stays a "to" tween.
        const float* s = std::get_if<float>(&v);
        if (!s) return false;
        end_ = t_->position()[axis_];
        start_ = *s;
        return true;
    }
    bool SetFromEnd() override {
        start_ = end_;
        end_ = t_->position()[axis_];
        return true;
    }

private:
    Transform* t_;
    int axis_;
    float start_ = 0, end_;
};

// Interpolates between two orientations rather than between Euler angles, so an end of 360 degrees
// is the same orientation as 0 and gives no full turn. world_ selects which rotation is both read
// and written, and the two must match.
class RotateDriver final : public detail::Driver {
public:
    RotateDriver(Transform* t, bool world, Vector3 endEuler)
        : t_(t), world_(world), end_(Quaternion::Euler(endEuler)) {}
    void Capture() override { start_ = Get(); }
    void Apply(float e) override {
        Quaternion q = Quaternion::SlerpUnclamped(start_, end_, e);
        if (world_)
            t_->SetRotation(q);
        else
            t_->SetLocalRotation(q);
    }
    bool SetFrom(const detail::FromValue& v) override {
        const Vector3* s = std::get_if<Vector3>(&v);
        if (!s) return false;
        end_ = Get();
        start_ = Quaternion::Euler(*s);
        return true;
    }
    bool SetFromEnd() override {
        start_ = end_;
        end_ = Get();
        return true;
    }

private:
    Quaternion Get() const { return world_ ? t_->rotation() : t_->localRotation(); }
    Transform* t_;
    bool world_;
    Quaternion start_, end_;
};

// Has no start value to capture: it remembers how much of the turn is done and adds the
// difference. Factors 0.25 then 0.75 turn by a quarter and then a half of by_. A falling factor,
// as in a backwards play or Restart, gives a negative step that turns back.
class BlendRotateDriver final : public detail::Driver {
public:
    BlendRotateDriver(Transform* t, Vector3 by) : t_(t), by_(by) {}
    void Apply(float e) override {
        const float step = e - applied_;
        applied_ = e;
        if (step != 0.0f) t_->SetLocalRotation(t_->localRotation() * Quaternion::Euler(by_ * step));
    }

private:
    Transform* t_;
    Vector3 by_;
    float applied_ = 0;  // fraction of `by_` already turned
};

// Offsets the local scale captured at the start. It does not override SetFrom or SetFromEnd, so
// From calls on a punch are refused with a warning.
class PunchDriver final : public detail::Driver {
public:
    PunchDriver(Transform* t, Vector3 punch, int vibrato, float elasticity)
        : t_(t), punch_(punch), vibrato_(std::max(0, vibrato)), elasticity_(Mathf::Clamp01(elasticity)) {}
    void Capture() override { start_ = t_->localScale(); }
    // The curve gets the eased factor, so the ease also shifts the swings in time. At factor 1 the
    // curve is 0 and the start scale is written back.
    void Apply(float e) override { t_->SetLocalScale(start_ + punch_ * PunchCurve(e, vibrato_, elasticity_)); }

private:
    Transform* t_;
    Vector3 punch_;
    int vibrato_;
    float elasticity_;
    Vector3 start_;
};

Vector3 GetPos(const Transform& t) {
    return t.position();
}
void SetPos(Transform& t, Vector3 v) {
    t.SetPosition(v);
}
Vector3 GetLocalPos(const Transform& t) {
    return t.localPosition();
}
void SetLocalPos(Transform& t, Vector3 v) {
    t.SetLocalPosition(v);
}
Vector3 GetScale(const Transform& t) {
    return t.localScale();
}
void SetScale(Transform& t, Vector3 v) {
    t.SetLocalScale(v);
}

// Shared by the three single-axis moves; axis indexes the position vector (0 = x, 1 = y, 2 = z)
// and what names the caller in the warning.
Tween Axis(Ref<Transform> t, int axis, float end, float duration, const char* what) {
    if (!t) return Dead(what);
    return Bound(std::make_unique<AxisDriver>(t.get(), axis, end), t.get(), duration);
}
}  // namespace

float PunchCurve(float t, int vibrato, float elasticity) {
    // Returns an exact 0 at the ends, where sin of a multiple of a rounded pi would leave a small
    // residue. Factors outside the range from overshooting eases also land here and hold the start
    // scale.
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    const int halves = 1 + std::max(0, vibrato);
    const float x = t * static_cast<float>(halves);
    // Index of the current half-swing, capped because t just below 1 can round up to x == halves.
    const int k = std::min(halves - 1, static_cast<int>(x));
    // Example with vibrato 3, elasticity 0.5, t 0.375: halves is 4, x is 1.5, k is 1, amplitude is
    // 0.75, side is -0.5 and the sine part is 1, giving -0.375.
    const float amplitude = 1.0f - static_cast<float>(k) / static_cast<float>(halves);
    const float side = (k % 2 == 0) ? 1.0f : -Mathf::Clamp01(elasticity);
    return side * amplitude * std::fabs(std::sin(Mathf::PI * x));
}

Tween Move(Ref<Transform> t, Vector3 end, float duration) {
    if (!t) return Dead("Move");
    return Bound(std::make_unique<VectorDriver>(t.get(), &GetPos, &SetPos, end), t.get(), duration);
}
Tween MoveX(Ref<Transform> t, float endX, float duration) {
    return Axis(t, 0, endX, duration, "MoveX");
}
Tween MoveY(Ref<Transform> t, float endY, float duration) {
    return Axis(t, 1, endY, duration, "MoveY");
}
Tween MoveZ(Ref<Transform> t, float endZ, float duration) {
    return Axis(t, 2, endZ, duration, "MoveZ");
}
Tween LocalMove(Ref<Transform> t, Vector3 end, float duration) {
    if (!t) return Dead("LocalMove");
    return Bound(std::make_unique<VectorDriver>(t.get(), &GetLocalPos, &SetLocalPos, end), t.get(), duration);
}
Tween Rotate(Ref<Transform> t, Vector3 endEuler, float duration) {
    if (!t) return Dead("Rotate");
    return Bound(std::make_unique<RotateDriver>(t.get(), true, endEuler), t.get(), duration);
}
Tween LocalRotate(Ref<Transform> t, Vector3 endEuler, float duration) {
    if (!t) return Dead("LocalRotate");
    return Bound(std::make_unique<RotateDriver>(t.get(), false, endEuler), t.get(), duration);
}
Tween BlendableLocalRotateBy(Ref<Transform> t, Vector3 byEuler, float duration) {
    if (!t) return Dead("BlendableLocalRotateBy");
    return Bound(std::make_unique<BlendRotateDriver>(t.get(), byEuler), t.get(), duration);
}
Tween Scale(Ref<Transform> t, Vector3 end, float duration) {
    if (!t) return Dead("Scale");
    return Bound(std::make_unique<VectorDriver>(t.get(), &GetScale, &SetScale, end), t.get(), duration);
}
Tween Scale(Ref<Transform> t, float end, float duration) {
    return Scale(t, Vector3{end, end, end}, duration);
}
Tween PunchScale(Ref<Transform> t, Vector3 punch, float duration, int vibrato, float elasticity) {
    if (!t) return Dead("PunchScale");
    return Bound(std::make_unique<PunchDriver>(t.get(), punch, vibrato, elasticity), t.get(), duration);
}

}  // namespace engine::tween
