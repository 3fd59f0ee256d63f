// The rider: dresses it with the saved character and tube, puts it at the saved Classic level's start,
// holds the ride's counters (balloons, coins, hurdle lives) and their labels, scrolls the water, shifts the
// rider sideways with the tilt, reacts to what it touches and runs its own completion, failure and pause.
//
// Composition: the script sits on a child of the rider's root (the object carrying the spline follower),
// turned so that the child's own Z axis points to the rider's left. The tilt shift moves the rider root along
// that axis, so the follower keeps it as its sideways offset; reenable() places the rider root.
#pragma once
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "ride/ride_flags.h"

namespace ride {

class PlayerController : public eng::Script {
    ENG_SCRIPT(PlayerController)
public:
    static inline bool& shake = ride::RideFlags::shake;   // a hurdle was hit; the camera shake clears it

    // Ride state
    int countballoon = 0;
    int countcoin = 0;
    bool trial = false;   // a test ride (the slide maker's): no balloon for the start, nothing paid at the finish
    int hurdlecount = 6;
    float waterspeed = 0.9f;
    int playerindex = 0;
    eng::Ref<eng::Transform> TargetPosition;
    eng::Ref<eng::MeshRenderer> slidewater;

    // Scene references
    std::vector<eng::Ref<eng::GameObject>> levels;   // Classic levels 1 to 5
    eng::Ref<eng::GameObject> winpnl, losepnl, first, cam, env, flash;
    eng::Ref<eng::Text> countText, countcoinText, hurdleText;
    eng::Ref<eng::MeshRenderer> slidewatertrans;
    eng::Ref<eng::GameObject> water, GamePlayButtons, finishline, Dummybanda;
    eng::Ref<eng::GameObject> Transforma, Transformb, Transformc, Transformd, Transforme, Transformf;
    std::vector<eng::Ref<eng::Transform>> PlayerPositionTransform;   // Classic levels 1 to 10
    eng::Ref<eng::GameObject> level1hurdle;
    eng::Ref<eng::GameObject> PausePanel, CompletePanel, FailPanel;
    eng::Ref<eng::Slider> pos;
    std::vector<eng::Ref<eng::GameObject>> Tubes;      // "SelectTube" 1 to 6
    std::vector<eng::Ref<eng::GameObject>> Char;       // "SelectChar" 1 to 3
    std::vector<eng::Ref<eng::GameObject>> gameplay;   // entry 0: the panel shown 3 seconds in
    eng::Ref<eng::GameObject> racebutton;              // carries the pedal control
    std::vector<eng::Ref<eng::GameObject>> players;    // two rider variants
    eng::Ref<eng::AudioSource> ballonsound, coinsound, wavesound, finishsound;
    eng::Ref<eng::GameObject> switchparticles;

    // Declared for the scene; no operation reads them.
    eng::Ref<eng::GameObject> fincam, poolwater, poolvoice, cube;
    eng::Ref<eng::Rigidbody> rb;
    std::vector<eng::Ref<eng::GameObject>> buttons;
    eng::Ref<eng::Transform> Transform1, Transform2, Transform3, target;
    float maxdistance = 0;
    int nex_t = 0;
    eng::Ref<eng::AudioSource> a_s;
    bool level_fail = false;

    void awake() override;
    void start() override;
    void update() override;
    void onCollisionEnter(eng::GameObject& other) override;
    void onTriggerEnter(eng::GameObject& other) override;

    void levelcomplete();
    void levelfail();
    void pause();
    void PausePannalshow();
    void resume();
    void restart();
    void home();
    void next();
    void gameplaytrue();
    void reenable();
    void changeplayer();
    void falseparticle();
    void wateroff();
    void flashoff();
    void sethurdleText();
    void setcountText();
    void setcountcoinText();

    bool paid() const { return paid_; }

private:
    eng::Task completed();
    eng::Task Failed();
    eng::Transform& riderRoot() const;   // the object the follower carries (this object without one)
    bool paid_ = false;                  // this ride's completion has been paid
};

}  // namespace ride
