// Track triggers: boost pads, the camera lift, camera cut-scenes, the one-time tutorial, tunnel lights and
// model swaps, and two scripts that act once before their first frame (camera intro, random tube).
// Pads, the camera lift and the cut-scenes disable their own box collider first, so each acts once per load.
#pragma once
#include <vector>

#include "engine/runtime.h"

namespace track {

// Speed 15 on the rider's spline follower; "GOReturn" 4 s later sets 7.
class boostspeed : public eng::Script {
    ENG_SCRIPT(boostspeed)
public:
    eng::Ref<eng::GameObject> PlayerMAin;
    void onTriggerEnter(eng::GameObject& other) override;
    void GOReturn();
};

// Speed 30; "GOReturn" 15 s later sets 7.
class FAstestBoost : public eng::Script {
    ENG_SCRIPT(FAstestBoost)
public:
    eng::Ref<eng::GameObject> PlayerMAin;
    void onTriggerEnter(eng::GameObject& other) override;
    void GOReturn();
};

// Lifts the chase camera to height 10; "GOReturn" 4 s later sets 4.
class SetHight : public eng::Script {
    ENG_SCRIPT(SetHight)
public:
    eng::Ref<eng::GameObject> MainCamera;
    void onTriggerEnter(eng::GameObject& other) override;
    void GOReturn();
};

// Ends a cut-scene: back to the main camera at speed 10 with the in-ride UI shown.
class REturntoMaincamera : public eng::Script {
    ENG_SCRIPT(REturntoMaincamera)
public:
    eng::Ref<eng::GameObject> playermain;
    eng::Ref<eng::GameObject> MainCamera;
    eng::Ref<eng::GameObject> FinishCamera;
    void onTriggerEnter(eng::GameObject& other) override;
};

// Cuts to FinishCamera at speed 15 with the UI hidden; in Boat and Dolphin "Backtolife" follows after 10 s,
// in Modern after 8 s, in other modes only a REturntoMaincamera trigger brings the main camera back.
class levelOneCutScene : public eng::Script {
    ENG_SCRIPT(levelOneCutScene)
public:
    eng::Ref<eng::GameObject> playermain;
    eng::Ref<eng::GameObject> MainCamera;
    eng::Ref<eng::GameObject> FinishCamera;
    void onTriggerEnter(eng::GameObject& other) override;
    void Backtolife();
};

// At a "tunnellight" object: shows rider model 1 instead of 0; "waitforsecond" swaps back 10 s later.
class playerchange : public eng::Script {
    ENG_SCRIPT(playerchange)
public:
    std::vector<eng::Ref<eng::GameObject>> players;
    void onTriggerEnter(eng::GameObject& other) override;
    void waitforsecond();
};

// At a "tunnellight" object: switches on the lights of entries 0 to 2.
class tunnellight : public eng::Script {
    ENG_SCRIPT(tunnellight)
public:
    std::vector<eng::Ref<eng::GameObject>> lights;
    void onTriggerEnter(eng::GameObject& other) override;
};

// At a "tunnellight" object: switches off the lights of entries 0 to 2.
class tunnellightoff : public eng::Script {
    ENG_SCRIPT(tunnellightoff)
public:
    std::vector<eng::Ref<eng::GameObject>> lights;
    void onTriggerEnter(eng::GameObject& other) override;
};

// At a "Tutorials" object, once per data folder ("Tutorial" 0): time scale 0.1 and the panel for 2.5 real s.
class TutorialsScript : public eng::Script {
    ENG_SCRIPT(TutorialsScript)
public:
    eng::Ref<eng::GameObject> tutorials;
    void onTriggerEnter(eng::GameObject& other) override;

private:
    eng::Task tutorialclose();
};

// A track obstacle that comes to life when the rider passes and goes away 1.5 s later ("Offbody").
class enemytouching : public eng::Script {
    ENG_SCRIPT(enemytouching)
public:
    void onTriggerEnter(eng::GameObject& other) override;
    void Offbody();
};

// Camera intro: AnimCam for the first 8 scaled seconds, then Cam1.
class SwitchCamera : public eng::Script {
    ENG_SCRIPT(SwitchCamera)
public:
    eng::Ref<eng::GameObject> Cam1;
    eng::Ref<eng::GameObject> AnimCam;
    void start() override;

private:
    eng::Task switchcaeraeffect();
};

// Shows one of three tubes, chosen at random.
class RandonSelect : public eng::Script {
    ENG_SCRIPT(RandonSelect)
public:
    eng::Ref<eng::GameObject> Tube1;
    eng::Ref<eng::GameObject> Tube2;
    eng::Ref<eng::GameObject> Tube3;
    int tube_value = 0;
    void start() override;
};

}  // namespace track
