// The riders and vehicles: built with the shape builder into the mesh of a renderer's (mesh, size, variant).
#pragma once
#include <string>

#include <glm/mat4x4.hpp>

#include "frontend/mesh_builder.h"

namespace eng {
class GameObject;
}

namespace fe {

// A character's poses, from its animator's "anim" value (0 standing, 1.2 riding, 2.2 and 3.2 the pose
// button's two poses, 7.2 knocked by a barrier).
enum Pose : int { kPoseStand = 0, kPoseRide = 1, kPoseHandsUp = 2, kPoseWave = 3, kPoseHit = 4 };
int poseOf(float anim);
// The variant that carries a character (1..3), its pose and the step (0..3) of the pose's motion.
int characterVariant(int who, int pose, int phase);

// A held lean rolls the rider's "Model" far over (some 60 degrees). The vehicle under it (tube, boat, board,
// dolphin) is drawn with the first 15 degrees of that roll and a third of the rest, so that it stays in the
// slide's trough; the rider's body and looks keep the whole roll and read as a rider leaning hard. `world` is
// the world placement of `o`, whose renderer draws `mesh`; anything else comes back as it is.
glm::mat4 leanDrawn(const eng::GameObject& o, const std::string& mesh, const glm::mat4& world);

void character(Builder& b, vec3 size, int variant);
void dolphin(Builder& b, vec3 size, int variant);
void boat(Builder& b, vec3 size, int variant);

}  // namespace fe
