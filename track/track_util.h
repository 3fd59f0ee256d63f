// Small helpers shared by the track scripts.
#pragma once
#include <type_traits>
#include <vector>

#include "engine/runtime.h"

namespace track {

// The component T on the object that `ref` points at. A missing object or component is a missing reference
// of that field: the running handler ends with one log line naming the field.
template <class T>
T& componentOn(const eng::Ref<eng::GameObject>& ref) {
    T* c = ref->template get<T>();
    if (!c) throw eng::MissingRef(&ref, "component missing");
    return *c;
}

// The component T on the script's own object; missing ends the running handler.
template <class T>
T& own(eng::Component& self) {
    T* c = self.gameObject().template get<T>();
    if (!c) throw eng::MissingRef(nullptr, "component missing on own object");
    return *c;
}

// Activate or deactivate entry i of a list of scene objects (or of the object carrying a component).
template <class T>
void show(const std::vector<eng::Ref<T>>& list, long i, bool on) {
    const eng::Ref<T>& r = eng::at(list, i);
    if constexpr (std::is_same_v<T, eng::GameObject>) {
        r->setActive(on);
    } else {
        r->gameObject().setActive(on);
    }
}

}  // namespace track
