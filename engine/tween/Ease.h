#pragma once
// Easing curves for tweens: a factor in [0, 1] of elapsed time mapped to a factor of the way from
// the start value to the end value. Every curve maps 0 to 0 and 1 to 1; back and elastic curves
// leave [0, 1] in between (they overshoot), the others stay inside it.
namespace engine::tween {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// What a tween uses when nobody sets an ease.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// How far the back curves pull back before leaving (in) or overshoot before settling (out).
inline constexpr float kBackOvershoot = 1.70158f;

// t outside [0, 1] is clamped.
float EaseValue(Ease ease, float t);
const char* EaseName(Ease ease);

}  // namespace engine::tween
