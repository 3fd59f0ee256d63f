#include "track/ride_link.h"

#include "ride/ChangeControl.h"

namespace track {

void gameplayUi(bool shown) {
    ride::ChangeControl& cc = *ride::ChangeControl::instancee;   // missing: ends the running handler
    if (shown) cc.GamePlayOn_UI();
    else cc.GamePlayOffUI();
}

}  // namespace track
