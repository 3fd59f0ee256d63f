// Scene-composition scripts: the small pieces a gameplay scene needs where one scene serves several modes.
//
//   ModeOnly           when created, shows its objects in the listed modes and hides them in the others
//   ControlChoicePanel the control-choice panel's stand-in: a choice hides the panel and releases time
//   OpponentStart      bound to the start button after the ride starts: sets the second opponent's speed in
//                      the listed modes (the race script sets it in Modern)
//   HoldAtStart        keeps a rider that waits for its start on its line: tilt, keys and the lean buttons move
//                      it only once its follower has a speed
//   RideStartOnShow    on the panel a start controller shows when the ride begins: bound to the start button
//                      first, it holds back the rider's control choice (`waitForRide`); the first time the panel
//                      shows, it starts the rider (ChangeControl.startbtnclick) and its opponent, and schedules
//                      the choice 3 s later
//   HidesRide          on a panel that ends or pauses the ride: while the panel shows, the ride's buttons are
//                      hidden; when it goes, they come back if they were shown
//   ControlPrompt      on a panel that tells the player how to steer: while the panel shows, its label gives the
//                      text for the control in use (tilt steering on or off)
//   FollowShown        after every frame, puts its object where the first shown of its anchors is (the rider's
//                      cap and visor on the head of whichever character model shows)
//   WaitForChoice      on the control-choice panel: while it shows, the start button takes no press (neither a
//                      tap nor the start key), so that no ride begins under the question
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"

namespace ride {

class ModeOnly : public eng::Script {
    ENG_SCRIPT(ModeOnly)
public:
    std::vector<int> modes;
    std::vector<eng::Ref<eng::GameObject>> objects;
    void awake() override;
};

class ControlChoicePanel : public eng::Script {
    ENG_SCRIPT(ControlChoicePanel)
public:
    eng::Ref<eng::GameObject> popup;
    eng::Ref<eng::GameObject> gameplaybtns;
    void Select_control(int value);   // 1: tilt steering, else buttons
};

class OpponentStart : public eng::Script {
    ENG_SCRIPT(OpponentStart)
public:
    eng::Ref<eng::GameObject> opponent;   // carries a spline follower
    float speed = 10;
    std::vector<int> modes;
    void go();
};

class ChangeControl;
class PlayerController;

class HoldAtStart : public eng::Script {
    ENG_SCRIPT(HoldAtStart)
public:
    eng::Ref<eng::GameObject> rider;   // carries the spline follower
    bool released = false;             // the rider has moved along its path once
    void start() override;
    void lateUpdate() override;

private:
    eng::vec2 held_{0.0f};
};

class RideStartOnShow : public eng::Script {
    ENG_SCRIPT(RideStartOnShow)
public:
    eng::Ref<ChangeControl> control;
    eng::Ref<PlayerController> rider;
    eng::Ref<OpponentStart> opponent;   // may be absent: gets going with the rider
    float choiceDelay = 3;
    bool started = false;
    void waitForRide();
    void onEnable() override;
};

class HidesRide : public eng::Script {
    ENG_SCRIPT(HidesRide)
public:
    eng::Ref<eng::GameObject> ride;   // the panel of the in-ride buttons
    void onEnable() override;
    void onDisable() override;

private:
    bool wasShown_ = false;
};

class ControlPrompt : public eng::Script {
    ENG_SCRIPT(ControlPrompt)
public:
    eng::Ref<eng::VehicleController> vehicle;   // its steer-by-tilt flag is the control in use
    eng::Ref<eng::Text> label;
    std::string tiltText, buttonsText;
    void onEnable() override;
    void update() override;
};

class FollowShown : public eng::Script {
    ENG_SCRIPT(FollowShown)
public:
    std::vector<eng::Ref<eng::GameObject>> anchors;
    void lateUpdate() override;
};

class WaitForChoice : public eng::Script {
    ENG_SCRIPT(WaitForChoice)
public:
    eng::Ref<eng::GameObject> start;   // the start button
    void onEnable() override;
    void onDisable() override;
};

bool modeListed(eng::Runtime& rt, const std::vector<int>& modes);   // rt's saved "Mode" is one of them

}  // namespace ride
