/*
 * Turns a level's scenery name into the number that picks the look of its ground mesh.
 */
#include "scenes/scenery.h"

#include <algorithm>

namespace scenes {

const std::vector<std::string>& sceneryNames() {
    static const std::vector<std::string> names = {"day", "evening", "sunset", "tropical", "lagoon"};
    return names;
}

eng::GameObject& addPark(eng::Runtime& rt, eng::GameObject& levelRoot, const LevelData& data) {
    eng::GameObject& park = rt.create("Park", &levelRoot);
    auto& m = park.add<eng::MeshRenderer>();
    m.mesh = "park";
    const auto& names = sceneryNames();
    // An unknown name gives the list's length, and 5 % 5 wraps that to 0, "day"; "sunset" gives 2.
    m.variant = static_cast<int>(std::find(names.begin(), names.end(), data.scenery) - names.begin()) % int(names.size());
    return park;
}

}  // namespace scenes
