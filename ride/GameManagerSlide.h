// The level manager of a gameplay scene: turns the saved mode, level and tube into the scene's content,
// keeps the coin and health labels, pauses and resumes, runs the completion and failure sequences, records
// the mode's progress, pays the level reward and leaves through Next, Restart and Home.
#pragma once
#include <limits>
#include <utility>
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "ride/ride_flags.h"

namespace ride {

#define GMS_TUBES(X)                                                                                   \
    X(tube0) X(tube1) X(tube2) X(tube3) X(tube4) X(tube5) X(tube6) X(tube7) X(tube8) X(tube9) X(tube10) \
    X(tube11) X(tube12) X(tube13) X(tube14) X(tube15) X(tube16) X(tube17) X(tube18) X(tube19) X(tube20) \
    X(tube21) X(tube22) X(tube23) X(tube24)

class GameManagerSlide : public eng::Script {
    ENG_SCRIPT(GameManagerSlide)
public:
    static inline eng::Ref<GameManagerSlide> Instance;            // the manager of the current scene
    static inline int& HealthCount = ride::RideFlags::healthCount; // remaining health at barriers

    eng::Ref<eng::GameObject> CongratsScreen, LossScreen, Pause, Fail, Complete, loading;
    eng::Ref<eng::AudioSource> GameplaySound, wavesound;
    std::vector<eng::Ref<eng::GameObject>> Levels;          // modes 1, 2, 3, 6; its length bounds every mode
    std::vector<eng::Ref<eng::GameObject>> Levels_Dolphin;  // mode 4
    std::vector<eng::Ref<eng::GameObject>> LevelsModernn;   // mode 5
    eng::Ref<eng::Text> CoinsText;    // may be absent
    eng::Ref<eng::Text> HealthText;   // may be absent
    bool trial = false;               // a test ride (the slide maker's): no completion recorded, no reward paid
#define GMS_DECLARE(n) eng::Ref<eng::GameObject> n;
    GMS_TUBES(GMS_DECLARE)
#undef GMS_DECLARE
    eng::Ref<eng::GameObject> Racebtn, Boat, Dolphin;

    void awake() override;
    void start() override;
    void update() override;

    void CompleteLevel();
    void Fail_Level();
    void OnPausebtnClik();
    void OnResumebtClik();
    void OnNextbtnclick();
    void Restartgame();
    void OnHomebtnclikc();

    const eng::Ref<eng::GameObject>& tube(int index) const;   // tube0 .. tube24
    eng::Ref<eng::GameObject>& tube(int index) { return const_cast<eng::Ref<eng::GameObject>&>(std::as_const(*this).tube(index)); }
    bool nextTaken() const { return nextTaken_; }

private:
    // The numbers the labels show (none yet at first).
    int shownCoins_ = std::numeric_limits<int>::min(), shownHealth_ = std::numeric_limits<int>::min();
    eng::Task Congrats();
    eng::Task Loss();
    bool nextTaken_ = false;   // Next has paid and is leaving; later presses do nothing
};

}  // namespace ride
