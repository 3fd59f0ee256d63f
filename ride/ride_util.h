// Small helpers shared by the ride scripts.
#pragma once
#include <string>

#include "engine/components.h"
#include "engine/object.h"
#include "engine/ref.h"
#include "engine/spline.h"

namespace ride {

// The audio source on a referenced object; a missing object or source is a missing reference of that field.
inline eng::AudioSource& audioOn(const eng::Ref<eng::GameObject>& obj) {
    eng::AudioSource* a = obj->get<eng::AudioSource>();
    if (!a) throw eng::MissingRef(&obj, "no audio source on the object");
    return *a;
}

// A component the scene must have put on an object (the follower of a rider, the animator of a prop).
template <class T>
T& need(eng::GameObject& o, const void* field, const char* what) {
    T* c = o.get<T>();
    if (!c) throw eng::MissingRef(field, what);
    return *c;
}

// The spline follower on a referenced object.
inline eng::SplineFollower& followerOf(const eng::Ref<eng::GameObject>& obj) {
    return need<eng::SplineFollower>(*obj, &obj, "no spline follower on the object");
}

// Requests an interstitial from the advertising service when its instance exists; true when requested.
bool showInterstitialIfAvailable();

}  // namespace ride
