/*
 * Holds colours as floats for arithmetic and as bytes for compact storage, with conversions both
 * ways. Float channels may leave the range 0 to 1 while being added or scaled; ToColor32 brings
 * them back into it and loses precision.
 */
#pragma once
#include <cstdint>

#include "engine/math/Mathf.h"

namespace engine {

// Declared ahead because Color names it as a return type; the conversion's body has to wait until
// Color32 is complete.
struct Color32;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static const Color white, black, red, green, blue, yellow, cyan, magenta, gray, grey, clear;
    // Stops at the end colours, where LerpUnclamped extrapolates: from 0.2 to 0.6, a t of 2 gives
    // 1.0 there and 0.6 here.
    static Color Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static constexpr Color LerpUnclamped(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // Alpha is scaled too: white times 0.5 is a half-transparent grey.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr bool operator==(const Color&) const = default;
    Color32 ToColor32() const;
};
// Defined outside the class because Color is still incomplete inside its own body.
inline constexpr Color Color::white{1, 1, 1, 1}, Color::black{0, 0, 0, 1}, Color::red{1, 0, 0, 1},
    Color::green{0, 1, 0, 1}, Color::blue{0, 0, 1, 1}, Color::yellow{1, 0.92156863f, 0.015686275f, 1},
    Color::cyan{0, 1, 1, 1}, Color::magenta{1, 0, 1, 1}, Color::gray{0.5f, 0.5f, 0.5f, 1},
    Color::grey{0.5f, 0.5f, 0.5f, 1}, Color::clear{0, 0, 0, 0};

// 8-bit colour. Converting from float truncates (opacity 0.5 gives alpha 127).
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr uint8_t FromUnit(float v) {
        // NaN (a fade computed as 0/0) would make the cast undefined; it reads as fully off.
        if (!(v > 0.0f)) return 0;
        // With truncation only 1 or more reaches 255; 0.999 gives 254.
        return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f);
    }
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    constexpr bool operator==(const Color32&) const = default;
};

inline Color32 Color::ToColor32() const {
    return {Color32::FromUnit(r), Color32::FromUnit(g), Color32::FromUnit(b), Color32::FromUnit(a)};
}

}  // namespace engine
