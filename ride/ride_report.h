// What a ride paid and how it ended, for the end panels.
//
//   RidePays       on the level manager's congratulations banner: the first time it shows, the coins and
//                  balloons the rider took are paid into the balance and the balloon total (the rider's own
//                  finish pays them itself; the manager's finish reward comes with its Next button)
//   FinishPlace    on the rider's root, beside its trigger volume: when the rider enters its finish, counts the
//                  shown riders on the course (opponents and challenge racers with a follower) that are further
//                  along than the rider: the rider's place among them
//   CompleteReport on a completion panel: when it shows, its labels say what the ride paid (coins taken, the
//                  finish reward, the balance) and, in a race, the rider's place
//   FailReport     on a failure panel: when it shows, its label says why the ride ended
//   TrialEnd       in a test ride: as soon as one of its end panels shows (after the banner), goes back to the
//                  menu, which hands the ride back to whoever started it
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"

namespace ride {

class PlayerController;

class RidePays : public eng::Script {
    ENG_SCRIPT(RidePays)
public:
    eng::Ref<PlayerController> rider;
    bool paid = false;
    void onEnable() override;
};

class FinishPlace : public eng::Script {
    ENG_SCRIPT(FinishPlace)
public:
    std::vector<eng::Ref<eng::GameObject>> opponents;   // those shown with a follower on a path take part
    bool race = false;                                  // the place is told only in a race
    int place = 0;                                      // 1 for the first; 0 until the finish
    int riders = 0;                                     // the rider and the opponents taking part
    void onTriggerEnter(eng::GameObject& other) override;
    void decide();                                      // the place from where everyone is now
};

class CompleteReport : public eng::Script {
    ENG_SCRIPT(CompleteReport)
public:
    eng::Ref<PlayerController> rider;
    eng::Ref<FinishPlace> finish;        // may be absent
    eng::Ref<eng::Text> paidLabel, placeLabel;
    bool rewardOnNext = false;           // the finish reward is paid by the panel's Next (the level manager's)
    void onEnable() override;
};

class FailReport : public eng::Script {
    ENG_SCRIPT(FailReport)
public:
    eng::Ref<PlayerController> rider;
    eng::Ref<eng::Text> reasonLabel;
    bool health = false;                 // the level manager's panel: it fails only when health runs out
    void onEnable() override;
};

std::string ordinal(int n);   // "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st"
inline constexpr int kFinishReward = 500;

class TrialEnd : public eng::Script {
    ENG_SCRIPT(TrialEnd)
public:
    std::vector<eng::Ref<eng::GameObject>> panels;
    void update() override;

private:
    bool left_ = false;
};

}  // namespace ride
