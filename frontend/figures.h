// The riders and vehicles: built with the shape builder into the mesh of a renderer's (mesh, size, variant).
#pragma once
#include "frontend/mesh_builder.h"

namespace fe {

// A character's poses, from its animator's "anim" value (0 standing, 1.2 riding, 2.2 and 3.2 the pose
// button's two poses, 7.2 knocked by a barrier).
enum Pose : int { kPoseStand = 0, kPoseRide = 1, kPoseHandsUp = 2, kPoseWave = 3, kPoseHit = 4 };
int poseOf(float anim);
// The variant that carries a character (1..3), its pose and the step (0..3) of the pose's motion.
int characterVariant(int who, int pose, int phase);

void character(Builder& b, vec3 size, int variant);
void dolphin(Builder& b, vec3 size, int variant);
void boat(Builder& b, vec3 size, int variant);

}  // namespace fe
