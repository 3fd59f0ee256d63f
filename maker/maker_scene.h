// The maker's scene ("Maker"): the slide being made in 3D under a camera, and around it the maker's buttons,
// all drawn by the same UI kit as the menu, laid out to be pressed by a thumb at a phone's size.
#pragma once

namespace eng {
class Runtime;
}

namespace maker {

inline constexpr int kMakerSceneIndex = 6;
// Registers the scene, after scenes::registerGame, where the game can open it (the My levels page's "Make a
// slide" and "Add a shared slide").
void registerMaker(eng::Runtime& rt);
void buildMakerScene(eng::Runtime& rt);

}  // namespace maker
