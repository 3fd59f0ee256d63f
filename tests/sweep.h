// The bundled levels that the level tests ride, and which of a mode's levels a sweep over all of them rides. The
// sanitizer build runs many times slower than the normal one and looks for memory faults, which a ride reaches
// through the same code on any level; there a sweep rides each mode's first and last levels and every third
// between (Classic 1, 4, 7, 10, 13, 14; the ten-level modes 1, 4, 7, 10). The normal build rides them all.
#pragma once
#include <vector>

namespace sweep {

// A bundled level: its mode (My levels as 6) and its number.
struct Level {
    int mode, level;
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSampled = true;
#else
inline constexpr bool kSampled = false;
#endif

inline std::vector<int> levels(int count) {
    std::vector<int> out;
    for (int level = 1; level <= count; ++level)
        if (!kSampled || level == count || level % 3 == 1) out.push_back(level);
    return out;
}

}  // namespace sweep
