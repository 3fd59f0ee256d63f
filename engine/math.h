// Math on GLM. Conventions: +Z is forward, +Y up, +X right; angles in degrees at the API.
// Euler angles follow the common game-engine order: a rotation by (x, y, z) turns z about Z, then x about X,
// then y about Y; read back, each angle lies in [0, 360).
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

quat eulerToQuat(vec3 degrees);
vec3 quatToEuler(quat q);                              // each component in [0, 360)
quat lookRotation(vec3 forward, vec3 up = {0, 1, 0});  // identity for a zero forward
float wrapDegrees(float a);                            // into [0, 360)

}  // namespace eng
