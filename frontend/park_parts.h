// What the park's layout (park.cpp) and its meshes (park_meshes.cpp) share: a small deterministic generator, so
// that a course always gets the same park, value noise, and the level distance between two points.
#pragma once
#include <cmath>

#include "engine/math.h"

namespace fe::park {

using eng::vec2;
using eng::vec3;

// A small deterministic generator, so that a course always gets the same park.
struct Rand {
    unsigned s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return float((s >> 8) & 0xFFFFFF) / float(0x1000000);
    }
    float in(float a, float b) { return a + (b - a) * next(); }
};

// Smooth value noise in 0..1 with features about `scale` units wide.
inline float noise(float x, float z, float scale) {
    auto h = [](int i, int j) {
        unsigned v = static_cast<unsigned>(i) * 73856093u ^ static_cast<unsigned>(j) * 19349663u;
        v = (v ^ (v >> 13)) * 1274126177u;
        return float((v >> 8) & 0xFFFF) / 65535.0f;
    };
    x /= scale;
    z /= scale;
    int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(z));
    float fx = x - i, fz = z - j;
    fx = fx * fx * (3 - 2 * fx);
    fz = fz * fz * (3 - 2 * fz);
    float a = glm::mix(h(i, j), h(i + 1, j), fx), b = glm::mix(h(i, j + 1), h(i + 1, j + 1), fx);
    return glm::mix(a, b, fz);
}

// The distance between two points seen from above.
inline float level(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

}  // namespace fe::park
