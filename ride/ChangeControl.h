// The control-mode script on the rider's root: the rider's speed on its path (start, boost, stops and
// recoveries), the switch between lying in the tube and standing on the skateboard, the pose parameter,
// the in-ride UI panel and the ride events raised by track objects entering the rider's trigger volume.
#pragma once
#include "engine/runtime.h"
#include "engine/spline.h"

namespace ride {

class ChangeControl : public eng::Script {
    ENG_SCRIPT(ChangeControl)
public:
    static inline eng::Ref<ChangeControl> instancee;   // the scene's instance

    eng::Ref<eng::GameObject> startbtn;
    eng::Ref<eng::GameObject> Char1, Char2, Charsket1, Charsket2;
    eng::Ref<eng::GameObject> EnemyAI;
    eng::Ref<eng::GameObject> LayingPlayer, SketingPlayer, Sketboard;
    eng::Ref<eng::GameObject> animbutton, particalEffect, GameplayUIPannal, Tutorial;
    eng::Ref<eng::GameObject> tube1, tube2, tube3, tube4, tube5, tube6;
    eng::Ref<eng::ChaseCamera> camscript;
    eng::Ref<eng::Animator> Char1Anim, Char2Anim, player;
    eng::Ref<eng::AudioSource> coinsound, completesound, failsound;
    eng::Ref<eng::AudioSource> Ducksounds, Ballsounds;   // may be absent
    bool trial = false;   // a test ride (the slide maker's): the silver rings taken count towards no total

    static constexpr float kRideSpeed = 11, kBoostSpeed = 20, kOpponentSpeed = 9;

    void start() override;
    void onTriggerEnter(eng::GameObject& other) override;

    void startbtnclick();
    void SpeedBoostButton_Pressed();
    void SpeedBoostButton_Released();
    void OnClickChange();
    void ChangePlayer();
    void ChangePlayer2();
    void AnimChange();
    void OffShake();
    void LevelComplete();
    void Leveloneoff();
    void GamePlayOffUI();
    void GamePlayOn_UI();

private:
    eng::SplineFollower& own();
    const eng::Ref<eng::GameObject>* selectedTube() const;   // tube1..tube6 by "SelectTube", or null
    void setShake(bool on);
};

}  // namespace ride
