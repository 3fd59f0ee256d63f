/*
 * Builds a gameplay scene from saved settings and carries it to one of its end panels. awake picks
 * the level root and the vehicle, and update mirrors the saved coins and the shared health count
 * into the labels. CompleteLevel and Fail_Level each start a three-second banner sequence that
 * ends with a panel up and time nearly stopped, and the button handlers leave from there. Progress
 * is recorded on completion, while the reward is paid on Next, which also reads the completion
 * count to choose where to go.
 */
#include "ride/GameManagerSlide.h"

#include <algorithm>
#include <string>

#include "engine/reflect_impl.h"
#include "shell/keys.h"

namespace ride {

using namespace shell::keys;

ENG_REFLECT(GameManagerSlide, r) {
    r.field("CongratsScreen", &GameManagerSlide::CongratsScreen)
        .field("LossScreen", &GameManagerSlide::LossScreen)
        .field("Pause", &GameManagerSlide::Pause)
        .field("Fail", &GameManagerSlide::Fail)
        .field("Complete", &GameManagerSlide::Complete)
        .field("loading", &GameManagerSlide::loading)
        .field("GameplaySound", &GameManagerSlide::GameplaySound)
        .field("wavesound", &GameManagerSlide::wavesound)
        .field("Levels", &GameManagerSlide::Levels)
        .field("Levels_Dolphin", &GameManagerSlide::Levels_Dolphin)
        .field("LevelsModernn", &GameManagerSlide::LevelsModernn)
        .field("CoinsText", &GameManagerSlide::CoinsText)
        .field("HealthText", &GameManagerSlide::HealthText)
        .field("trial", &GameManagerSlide::trial);
// GMS_TUBES expands once per tube, so this field list, the members and the table in tube() keep
// the same names and order.
#define GMS_REFLECT(n) r.field(#n, &GameManagerSlide::n);
    GMS_TUBES(GMS_REFLECT)
#undef GMS_REFLECT
    r.field("Racebtn", &GameManagerSlide::Racebtn)
        .field("Boat", &GameManagerSlide::Boat)
        .field("Dolphin", &GameManagerSlide::Dolphin);
    r.op("CompleteLevel", &GameManagerSlide::CompleteLevel)
        .op("Fail_Level", &GameManagerSlide::Fail_Level)
        .op("OnPausebtnClik", &GameManagerSlide::OnPausebtnClik)
        .op("OnResumebtClik", &GameManagerSlide::OnResumebtClik)
        .op("OnNextbtnclick", &GameManagerSlide::OnNextbtnclick)
        .op("Restartgame", &GameManagerSlide::Restartgame)
        .op("OnHomebtnclikc", &GameManagerSlide::OnHomebtnclikc);
}

namespace {
bool randomTubeScene(const eng::Runtime& rt) {
    const std::string& n = rt.sceneName();
    return n == "MyGamePlay" || n == "GamePlay 1";
}
}  // namespace

const eng::Ref<eng::GameObject>& GameManagerSlide::tube(int index) const {
    // The entries are pointers to members, so one static table serves any instance; index 0 gives
    // tube0 and 24 gives tube24.
    static const eng::Ref<eng::GameObject> GameManagerSlide::*const tubes[] = {
#define GMS_MEMBER(n) &GameManagerSlide::n,
        GMS_TUBES(GMS_MEMBER)
#undef GMS_MEMBER
    };
    if (index < 0 || index >= 25) throw std::out_of_range("tube number out of range");
    return this->*tubes[index];
}

void GameManagerSlide::awake() {
    Instance = this;
    // HealthCount refers to a flag in RideFlags that outlives this object, so a ride would
    // otherwise begin with the last one's health.
    HealthCount = 5;
    // Pause and the end sequences leave time at 0.0001, and Restartgame reloads without resetting
    // it.
    rt().setTimeScale(1);

    // One level root: the entry of the mode's array whose position matches the saved level number.
    for (size_t i = 0; i < Levels.size(); ++i) {
        int mode = shell::get(rt(), Mode);
        const shell::ModeInfo* m = shell::modeInfo(mode);
        if (!m) continue;
        const std::vector<eng::Ref<eng::GameObject>>& roots =
            mode == 4 ? Levels_Dolphin : mode == 5 ? LevelsModernn : Levels;
        // Saved levels count from 1, so level 3 activates entry 2. A level above Levels.size()
        // matches no turn of the loop and activates no root.
        if (shell::get(rt(), m->levelCounter) == static_cast<int>(i) + 1) eng::at(roots, long(i))->setActive(true);
        Racebtn->setActive(true);
    }

    // The vehicle. In the scenes that draw a random tube, only the random tube is shown.
    int mode = shell::get(rt(), Mode);
    if (mode == 3) {
        Boat->setActive(true);
    } else if (mode == 4) {
        Dolphin->setActive(true);
    } else if (!randomTubeScene(rt())) {
        int t = shell::get(rt(), SelectTube);
        // Saved 7 shows tube6. Values outside 1 to 25 are skipped here because tube() would throw.
        if (t >= 1 && t <= 25) tube(t - 1)->setActive(true);
    }
    if (randomTubeScene(rt())) {
        // Hiding comes before the draw, since r may be 0 and tube0 must then end up active.
        tube0->setActive(false);
        int r = rt().random.range(0, 25);
        tube(r)->setActive(true);
    }
}

void GameManagerSlide::start() { GameplaySound->play(); }

// The labels' texts are set only when their numbers change.
void GameManagerSlide::update() {
    if (eng::Text* t = CoinsText.get()) {
        // A negative balance is shown as 0. shownCoins_ starts at the lowest int, so the first
        // update writes the label.
        const int coins = std::max(0, shell::get(rt(), Coin));
        if (coins != shownCoins_) t->setText(std::to_string(shownCoins_ = coins));
    }
    if (eng::Text* t = HealthText.get(); t && HealthCount != shownHealth_)
        t->setText(std::to_string(shownHealth_ = HealthCount));
}

void GameManagerSlide::OnPausebtnClik() {
    // At this scale one scaled second lasts 10,000 real seconds, so a running eng::wait all but
    // stops.
    rt().setTimeScale(0.0001f);
    Pause->setActive(true);
    GameplaySound->stop();
    wavesound->stop();
}

void GameManagerSlide::OnResumebtClik() {
    rt().setTimeScale(1);
    Pause->setActive(false);
    GameplaySound->play();
}

void GameManagerSlide::CompleteLevel() {
    startSequence("Congrats", Congrats());
    if (const shell::ModeInfo* m = trial ? nullptr : shell::currentMode(rt())) {
        int level = shell::get(rt(), m->levelCounter);
        int done = shell::get(rt(), m->completion);
        // Completion rises by one when the level played lies beyond it: level 4 with 3 done gives
        // 4, while replaying level 2 leaves 3.
        if (level > done) shell::set(rt(), m->completion, done + 1);
    }
    GameplaySound->stop();
    wavesound->stop();
}

void GameManagerSlide::Fail_Level() {
    startSequence("Loss", Loss());
    wavesound->stop();
}

eng::Task GameManagerSlide::Congrats() {
    CongratsScreen->setActive(true);
    co_await eng::wait(2);
    co_await eng::wait(1);
    CongratsScreen->setActive(false);
    Complete->setActive(true);
    // Time is slowed only after the waits, which count scaled seconds: at 0.0001 those three would
    // last 30,000 real ones.
    rt().setTimeScale(0.0001f);
}

eng::Task GameManagerSlide::Loss() {
    LossScreen->setActive(true);
    co_await eng::wait(2);
    co_await eng::wait(1);
    LossScreen->setActive(false);
    Fail->setActive(true);
    rt().setTimeScale(0.0001f);
}

void GameManagerSlide::OnNextbtnclick() {
    // One completion pays once: a second press while the scene is being left (the next level of modes 3 to 5
    // loads 3 seconds later) would pay again and skip a level.
    if (nextTaken_) return;
    nextTaken_ = true;
    if (!trial) shell::add(rt(), coinscore, 500);
    int mode = shell::get(rt(), Mode);
    switch (mode) {
    case 1:
        shell::set(rt(), selectionopen, 1);
        rt().loadScene(1);
        break;
    case 6:
        shell::set(rt(), myselectionopen, 1);
        rt().loadScene(1);
        break;
    case 2:
        shell::set(rt(), selectionopen, 7);
        rt().loadScene(1);
        break;
    case 3:
    case 4:
    case 5: {
        const shell::ModeInfo* m = shell::modeInfo(mode);
        rt().setTimeScale(1);
        // Outside a trial, CompleteLevel has already raised this: finishing level 9 for the first
        // time gives 9 and leads on to level 10, while finishing level 10 gives 10 and returns to
        // scene 1.
        if (shell::get(rt(), m->completion) <= 9) {
            loading->setActive(true);
            shell::add(rt(), m->levelCounter, 1);
            // Reloading the same scene is enough, as awake picks the root again from the raised
            // level counter.
            invoke("Restartgame", 3);
        } else {
            shell::set(rt(), selectionopen, m->returnCode);
            rt().loadScene(1);
        }
        break;
    }
    default:
        break;
    }
}

void GameManagerSlide::Restartgame() { rt().loadScene(rt().sceneIndex()); }

void GameManagerSlide::OnHomebtnclikc() {
    rt().loadScene(1);
    shell::set(rt(), selectionopen, 0);
    shell::set(rt(), myselectionopen, 0);
}

}  // namespace ride
