// Steering and rider motion: the button lean, the control-choice panels and a few small movers.
#pragma once
#include <vector>

#include "engine/runtime.h"

namespace track {

// Leans (rolls) the rider model while the on-screen left and right buttons are held, and rolls it back when
// they are released. The lean angle is the Z Euler angle of Player's local rotation, in [0, 360).
// While steer-by-tilt is off, the same buttons also steer the rider across the slide: the button operations
// set the sideways input of the vehicle controller on `vehicle` (-1 left, +1 right, 0 for none or both).
class rotationplayer : public eng::Script {
    ENG_SCRIPT(rotationplayer)
public:
    eng::Ref<eng::GameObject> Player;
    bool leftturn = false;
    bool rightturn = false;
    bool testing = false;   // set while the right button rolls; cleared once the lean has come back
    eng::Ref<eng::VehicleController> vehicle;   // may be absent: then the buttons only lean

    static constexpr float kLeftRate = -80, kRightRate = 80, kBackRight = 50, kBackLeft = -50;

    void left_Down();
    void left_up();
    void right_Down();
    void right_up();
    void waitkr();   // same as right_Down
    void update() override;

    float leanAngle() const;

private:
    void roll(float rate);
    void steer();
};

// The slide's walls acting on the rider (on the rider's root, which carries its spline follower), after every
// frame: on the trough's floor the rider keeps its sideways place; leaned onto a wall it rides up it and is
// pushed back towards the floor, harder the higher it gets, and never over the top. Where the slide's
// SlideWalls open that side there is no wall: the rider goes on over the edge. A rider already beyond the
// edge is left alone. Without a follower path or SlideWalls on the path's object it does nothing.
class WallHold : public eng::Script {
    ENG_SCRIPT(WallHold)
public:
    // The full sideways speed of the controls (the tilt rule's, the faster of the two): held against a wall
    // it comes to rest four fifths of the way up, short of the wall's hard stop.
    static constexpr float kFullSide = 3.2f;
    static constexpr float kClimb = 0.35f;   // how high the rider rides at the wall's hard stop
    void lateUpdate() override;

private:
    bool inside_ = true;   // between the walls after the last frame
};

// The control-choice panel (tilt or buttons) shown when the ride waits for the player.
class controlbutton : public eng::Script {
    ENG_SCRIPT(controlbutton)
public:
    eng::Ref<eng::GameObject> popup;
    std::vector<eng::Ref<eng::GameObject>> player;        // entry 0 carries the vehicle controller
    std::vector<eng::Ref<eng::GameObject>> gameplaybtns;  // 0 the button panel, 1 and 2 the steering buttons
    void Select_control(int value);                        // 1: tilt steering
};

// A second control-choice panel used with a special camera.
class CAMERACHAL : public eng::Script {
    ENG_SCRIPT(CAMERACHAL)
public:
    eng::Ref<eng::GameObject> camera_;
    eng::Ref<eng::GameObject> popups;
    std::vector<eng::Ref<eng::GameObject>> buttons;
    void onEnable() override;
    void Select_control(int value);
};

// Moves its object along world +X at 4 units per second while facing the next of its points.
class charactermove : public eng::Script {
    ENG_SCRIPT(charactermove)
public:
    std::vector<eng::Ref<eng::GameObject>> point;
    int p = 0;
    void start() override;
    void update() override;
};

// A small keyboard mover: the right-arrow key hops it up and forward; a "boost" object gives it a push.
class controller : public eng::Script {
    ENG_SCRIPT(controller)
public:
    eng::Ref<eng::Rigidbody> raft;
    float speed = 3;
    float rotateSpeed = 3;
    void start() override;
    void update() override;
    void onTriggerEnter(eng::GameObject& other) override;
    void Boost();   // moves the object `speed` units along its own forward direction
    void Speed();   // does nothing
};

// Resets the animator on its object on request.
class rebuild : public eng::Script {
    ENG_SCRIPT(rebuild)
public:
    void resetkr();
};

// Holds a list of button objects for the scene; no behaviour.
class controlbuttons : public eng::Script {
    ENG_SCRIPT(controlbuttons)
public:
    std::vector<eng::Ref<eng::GameObject>> buttons;
};

}  // namespace track
