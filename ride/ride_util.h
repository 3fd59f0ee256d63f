// Small helpers shared by the ride scripts.
#pragma once
#include <string>

#include "engine/components.h"
#include "engine/object.h"
#include "engine/spline.h"

namespace ride {

// The audio source on a referenced object; a missing object or source is a missing reference of that field.
inline eng::AudioSource& audioOn(const eng::Ref<eng::GameObject>& obj) {
    return eng::componentOn<eng::AudioSource>(obj, "no audio source on the object");
}

// The spline follower on a referenced object (a rider, an opponent).
inline eng::SplineFollower& followerOf(const eng::Ref<eng::GameObject>& obj) {
    return eng::componentOn<eng::SplineFollower>(obj, "no spline follower on the object");
}

}  // namespace ride
