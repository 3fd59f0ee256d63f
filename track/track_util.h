// Small helpers shared by the track scripts.
#pragma once
#include <type_traits>
#include <vector>

#include "engine/runtime.h"

namespace track {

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
