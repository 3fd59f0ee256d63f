// Small display scripts of the menu and gameplay scenes that follow the saved choices or simple timing.
//   Char_On           shows the selected rider model when enabled (a random one in "MyGamePlay" / "GamePlay 1")
//   DolphinColors     in Dolphin mode, shows one of four dolphin models by level number, at creation
//   AnimScript        lets a scrolling animation run for 5 s each time its object is shown
//   carmodel          locks the player body's X/Y rotation while a control is held
//   money             shows the stored reward amount once
//   Animation_caller  records the pressed object in a class-wide slot
#pragma once
#include "engine/runtime.h"
#include "engine/script.h"

namespace menus {

class Char_On : public eng::Script {
    ENG_SCRIPT(Char_On)
public:
    eng::Ref<eng::GameObject> CharacterMale;     // character 1
    eng::Ref<eng::GameObject> CharacterFemale;   // character 2
    void onEnable() override;
};

class DolphinColors : public eng::Script {
    ENG_SCRIPT(DolphinColors)
public:
    eng::Ref<eng::GameObject> Dlphn1, Dlphn2, Dlphn3, Dlphn4;
    void awake() override;
    static int modelFor(int level);   // 1..4 for levels 1..10, 0 for any other level
};

class AnimScript : public eng::Script {
    ENG_SCRIPT(AnimScript)
public:
    eng::Ref<eng::Animator> ScrolAnim;
    float runSeconds = 5.0f;          // scaled seconds the animation runs after each showing
    void onEnable() override;
    void onDisable() override;
private:
    eng::Task StopLater();
};

class carmodel : public eng::Script {
    ENG_SCRIPT(carmodel)
public:
    eng::Ref<eng::GameObject> player;   // the object tagged "Player", found before the first frame
    void start() override;
    void pointer_down();
    void pointer_up();
};

class money : public eng::Script {
    ENG_SCRIPT(money)
public:
    eng::Ref<eng::Text> moneyReward;
    void start() override;
};

class Animation_caller : public eng::Script {
    ENG_SCRIPT(Animation_caller)
public:
    static inline eng::Ref<eng::GameObject> TubeCurrent;   // the object pressed last; nothing reads it
    void onbtnClicked(eng::GameObject* pressed);
};

}  // namespace menus
