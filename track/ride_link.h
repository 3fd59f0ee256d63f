// How the track scripts reach the ride's control-mode script (ChangeControl) for the in-ride UI panel.
#pragma once

namespace track {

// Shows (GamePlayOn_UI) or hides (GamePlayOffUI) the in-ride UI panel through the scene's single
// ChangeControl instance. With no instance in the scene this is a missing reference: the running handler ends.
void gameplayUi(bool shown);

}  // namespace track
