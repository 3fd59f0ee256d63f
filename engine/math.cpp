/*
 * Converts between Euler angles in degrees and quaternions, and builds rotations from a direction.
 * quatToEuler() reads the angles from matrix elements in the same Y * X * Z order that
 * eulerToQuat() multiplies, so the two must change together.
 */
#include "engine/math.h"

#include <cmath>

namespace eng {

float wrapDegrees(float a) {
    float r = std::fmod(a, 360.0f);
    // fmod keeps the sign, so -30 becomes 330 here.
    if (r < 0) r += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

quat eulerToQuat(vec3 d) {
    vec3 r = glm::radians(d);
    quat qx = glm::angleAxis(r.x, vec3(1, 0, 0));
    quat qy = glm::angleAxis(r.y, vec3(0, 1, 0));
    quat qz = glm::angleAxis(r.z, vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

vec3 quatToEuler(quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));   // m[col][row]
    auto at = [&](int r, int c) { return m[c][r]; };
    // Rounding can push the sine just past 1, where asin gives NaN.
    float sx = glm::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near 90 degrees of pitch, y and z turn about the same axis, so z is set to 0 and y carries
    // the whole turn.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0;
    }
    vec3 deg = glm::degrees(vec3(x, y, z));
    // Round away float noise so that a freshly set 300 reads back as 300, not 299.99997.
    for (int i = 0; i < 3; ++i) {
        float r = std::round(deg[i] * 1e4f) / 1e4f;
        deg[i] = wrapDegrees(r);
    }
    return deg;
}

quat lookRotation(vec3 forward, vec3 up) {
    if (glm::dot(forward, forward) < 1e-12f) return quat(1, 0, 0, 0);
    vec3 z = glm::normalize(forward);
    vec3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-12f) x = glm::cross(vec3(0, 0, 1), z);   // looking straight up or down
    if (glm::dot(x, x) < 1e-12f) x = vec3(1, 0, 0);
    x = glm::normalize(x);
    vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

}  // namespace eng
