// Small value types shared by every layer: vectors, colours, rectangles.
#pragma once

#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    // The scalar goes on the right only: (1, 2) * 3 gives (3, 6), while 3 * (1, 2) has no
    // overload.
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    // Compares floats exactly, with no tolerance; a NaN component makes a vector unequal to
    // itself.
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vec3, Vec3) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend constexpr bool operator==(Color, Color) = default;
};

// Axis-aligned rectangle; position is the lower-left corner (y grows upwards).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool Contains(Vec2 p) const {
        // Edges count as inside: x 10 with width 5 accepts 10 through 15, so neighbours sharing an
        // edge both contain its points. A negative width or height contains nothing.
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    friend constexpr bool operator==(Rect, Rect) = default;
};

}  // namespace engine
