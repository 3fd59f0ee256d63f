// Scene-composition scripts: the small pieces a gameplay scene needs where one scene serves several modes.
//
//   ModeOnly           when created, shows its objects in the listed modes and hides them in the others
//   ModeTag            when created, tags its objects with one tag in the listed modes and another otherwise
//   ControlChoicePanel the control-choice panel's stand-in: a choice hides the panel and releases time
//   OpponentStart      bound to the start button after the ride starts: sets the second opponent's speed in
//                      the listed modes (the race script sets it in Modern)
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"

class ModeOnly : public eng::Script {
    ENG_SCRIPT(ModeOnly)
public:
    std::vector<int> modes;
    std::vector<eng::Ref<eng::GameObject>> objects;
    void awake() override;
};

class ModeTag : public eng::Script {
    ENG_SCRIPT(ModeTag)
public:
    std::vector<int> modes;
    std::string tagInModes, tagOtherwise;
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

bool modeListed(const std::vector<int>& modes);   // the saved "Mode" is one of them
