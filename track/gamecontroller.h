// The start of every Classic ride, and the scripted openings of the challenge levels 11 to 14.
// Before the first frame the time scale drops to 0.0001, so the opening waits for the start button. Each
// opening is a chain of scheduled calls of the public operations below, by name; the last step of a chain
// shows the other riders' racing objects, the challenge panel and the gameplay interface, and sets
// `slidercheck`, which lets the rider's progress slider grow.
#pragma once
#include <vector>

#include "engine/runtime.h"
#include "ride/ride_flags.h"

namespace track {

class gamecontroller : public eng::Script {
    ENG_SCRIPT(gamecontroller)
public:
    using Obj = eng::Ref<eng::GameObject>;
    using Objs = std::vector<Obj>;
    static inline bool& slidercheck = ride::RideFlags::sliderCheck;   // never cleared once set

    Obj startBtn;
    Obj gameplay;
    Obj Mode2;
    Objs players;                                 // 0 the ordinary rider, 1 the rider shown after the shots
    Obj Player_anim;
    std::vector<eng::Ref<eng::Button>> rotatebutton;
    Objs counting;                                // countdown steps 0..3
    Objs chal;                                    // 0 level 11 intro, 1 race panel, 2..4 levels 12..14 intros
    Objs cameras;                                 // level 11: 1..4 present the riders, 0 the last shot
    Objs level_12_cameras, level_13_cameras, level_14_cameras;
    Objs waypoints;                               // level 11: 0..3 presented, 4..7 racing
    Objs playerelevel12;                          // 3..5 presented, 0..2 racing
    Objs playerelevel13;                          // 0, 1 presented, 2, 3 racing
    Objs playerlast;                              // 0 presented, 1 racing
    Objs ballons, blloonslevel12, blloonslevel13, ballonslast;
    std::vector<eng::Ref<eng::Text>> playerss, coins;
    Objs elible;
    eng::Ref<eng::Text> FINALWORDS;
    Obj level12ingredient;
    Obj splas_h;                                  // the flash at each camera cut of level 11
    eng::Ref<eng::Transform> TargetPosition;      // not used
    std::vector<eng::Ref<eng::Transform>> PlayerPositionTransform;   // not used
    eng::Ref<eng::Rigidbody> rb;                  // not used
    Objs circles;                                 // not used

    void start() override;
    void startbtnclick();

    // level 11
    void Playerfalse();
    void camera_s();
    void camera_s1();
    void camera_s2();
    void camera_s3();
    void camera_s4();
    void ballon_s();
    void false_ballons();
    void chalfalse();
    void Splash();
    void falsesplash();
    // level 12
    void playerfalse_12();
    void camera_12();
    void camera_12_1();
    void camera_12_2();
    void camera_12_3();
    void level12();
    void player_false_12();
    void ballonsari();
    // level 13
    void level_13();
    void level_13_1();
    void level_13_2();
    void count3_true();
    void level13();
    void ballons_false();
    void chalgame();
    // level 14
    void level_14();
    void level_14_1();
    void level_14_2();
    void level_14_3();
    void level14();
    void baalonsput();
    // alternative countdowns, not scheduled by the chains
    void count_3();
    void count_2();
    void count_1();
    void count_0();
    void counting3();
    void counting2();
    void counting1();
    void counting0();
};

}  // namespace track
