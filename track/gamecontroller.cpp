/*
 * Runs the staged introductions of levels 11 to 14 from one table; for other levels it only
 * prepares the start button and the interface. start() finds the row for the saved level, sets the
 * scene from it and schedules the first step. From there each step switches a few objects and
 * schedules the next by name, so the pending call is the only record of how far a chain has got.
 * Steps turn off by index what earlier steps turned on, so they depend on running in order. The
 * delays count scaled time, which startbtnclick() sets going.
 */
#include "track/gamecontroller.h"

#include "engine/reflect_impl.h"
#include "shell/keys.h"
#include "track/track_util.h"

namespace track {

namespace {
// The level whose opening runs. Race rides the same scene and start controller as Classic while "level" still
// holds the Classic counter: a Race ride is an ordinary level, never a challenge opening.
int level(eng::Runtime& rt) { return shell::get(rt, shell::keys::Mode) == 2 ? 0 : shell::get(rt, shell::keys::level); }
template <class T>
void on(const std::vector<eng::Ref<T>>& list, long i) { show(list, i, true); }
template <class T>
void off(const std::vector<eng::Ref<T>>& list, long i) { show(list, i, false); }
template <class T>
void range(const std::vector<eng::Ref<T>>& list, long from, long to, bool shown) {
    // Both ends are included, and the signed index makes an empty range harmless: for level 11,
    // beaten is 0, so the call runs from 0 to -1 and touches nothing.
    for (long i = from; i <= to; ++i) show(list, i, shown);
}
// How each challenge level opens: the riders' table rows already beaten, the goals it hides and shows, its
// balloons, the figure, the ingredient, the final words, and the call that starts its presentation; `race` is
// where the countdown's "GO!" leads.
struct ChallengeOpening {
    int level;
    // A count, not an index: 2 hides rows 0 and 1 of both playerss and coins.
    int beaten;
    std::vector<int> goalsOff, goalsOn;
    // A pointer to member lets the constant table name a list that belongs to whichever
    // gamecontroller start() runs on. With nullptr, start() shows no balloons.
    gamecontroller::Objs gamecontroller::*balloons;
    int balloonCount;
    bool figure, ingredient, finalWords;
    void (*present)(gamecontroller&);   // starts the presentation
    void (*race)(gamecontroller&);      // after the countdown
};
// The lambdas must capture nothing, since only then do they convert to the plain function pointers
// in the struct. Each balloonCount has to agree with the fixed range that the level's chain hides
// later, such as 4 here and indices 0 to 3 in player_false_12.
const ChallengeOpening kOpenings[] = {
    {11, 0, {}, {}, nullptr, 0, true, false, false,
     [](gamecontroller& g) { g.invoke("Playerfalse", 5); }, [](gamecontroller& g) { g.invoke("level14", 1); }},
    {12, 1, {0, 1}, {3}, &gamecontroller::blloonslevel12, 4, true, true, false,
     [](gamecontroller& g) { g.invoke("playerfalse_12", 1); }, [](gamecontroller& g) { g.invoke("level12", 1); }},
    {13, 2, {0, 1, 2}, {4}, &gamecontroller::blloonslevel13, 3, true, false, false,
     [](gamecontroller& g) { g.invoke("level_13", 3); }, [](gamecontroller& g) { g.invoke("level13", 1); }},
    {14, 3, {0, 1, 2, 5}, {6}, &gamecontroller::ballonslast, 2, false, false, true,
     [](gamecontroller& g) { g.invoke("level_14", 1); }, [](gamecontroller& g) { g.invoke("level14", 1); }},
};
// Returns a pointer into the static table, so it stays valid and needs no release. It is null for
// a level without a row, including the 0 that level() gives for a Race ride.
const ChallengeOpening* openingOf(int level) {
    for (const ChallengeOpening& o : kOpenings)
        if (o.level == level) return &o;
    return nullptr;
}
}  // namespace

ENG_REFLECT(gamecontroller, r) {
    using G = gamecontroller;
    r.field("startBtn", &G::startBtn).field("gameplay", &G::gameplay).field("Mode2", &G::Mode2);
    r.field("players", &G::players).field("Player_anim", &G::Player_anim).field("rotatebutton", &G::rotatebutton);
    r.field("counting", &G::counting).field("chal", &G::chal).field("cameras", &G::cameras);
    r.field("level_12_cameras", &G::level_12_cameras).field("level_13_cameras", &G::level_13_cameras);
    r.field("level_14_cameras", &G::level_14_cameras).field("waypoints", &G::waypoints);
    r.field("playerelevel12", &G::playerelevel12).field("playerelevel13", &G::playerelevel13);
    r.field("playerlast", &G::playerlast).field("ballons", &G::ballons).field("blloonslevel12", &G::blloonslevel12);
    r.field("blloonslevel13", &G::blloonslevel13).field("ballonslast", &G::ballonslast);
    r.field("playerss", &G::playerss).field("coins", &G::coins).field("elible", &G::elible);
    r.field("FINALWORDS", &G::FINALWORDS).field("level12ingredient", &G::level12ingredient);
    r.field("splas_h", &G::splas_h).field("TargetPosition", &G::TargetPosition);
    r.field("PlayerPositionTransform", &G::PlayerPositionTransform).field("rb", &G::rb).field("circles", &G::circles);

    // The chains schedule their steps by these names. The strings given to invoke are not checked
    // by the compiler, so renaming a step means changing its entry here and each invoke that
    // mentions it.
    r.op("startbtnclick", &G::startbtnclick);
    r.op("Playerfalse", &G::Playerfalse).op("camera_s", &G::camera_s).op("camera_s1", &G::camera_s1);
    r.op("camera_s2", &G::camera_s2).op("camera_s3", &G::camera_s3).op("camera_s4", &G::camera_s4);
    r.op("ballon_s", &G::ballon_s).op("false_ballons", &G::false_ballons).op("chalfalse", &G::chalfalse);
    r.op("Splash", &G::Splash).op("falsesplash", &G::falsesplash);
    r.op("playerfalse_12", &G::playerfalse_12).op("camera_12", &G::camera_12).op("camera_12_1", &G::camera_12_1);
    r.op("camera_12_2", &G::camera_12_2).op("camera_12_3", &G::camera_12_3).op("level12", &G::level12);
    r.op("player_false_12", &G::player_false_12).op("ballonsari", &G::ballonsari);
    r.op("level_13", &G::level_13).op("level_13_1", &G::level_13_1).op("level_13_2", &G::level_13_2);
    r.op("count3_true", &G::count3_true).op("level13", &G::level13).op("ballons_false", &G::ballons_false);
    r.op("chalgame", &G::chalgame);
    r.op("level_14", &G::level_14).op("level_14_1", &G::level_14_1).op("level_14_2", &G::level_14_2);
    r.op("level_14_3", &G::level_14_3).op("level14", &G::level14).op("baalonsput", &G::baalonsput);
    r.op("count_3", &G::count_3).op("count_2", &G::count_2).op("count_1", &G::count_1).op("count_0", &G::count_0);
    r.op("counting3", &G::counting3).op("counting2", &G::counting2).op("counting1", &G::counting1);
    r.op("counting0", &G::counting0);
}

void gamecontroller::start() {
    // At this scale a delay of 1 s would take 10,000 s of real time, so the first step scheduled
    // below cannot come due in practice before the button is pressed.
    rt().setTimeScale(0.0001f);
    startBtn->setActive(true);
    int lv = level(rt());
    if (lv <= 10) {
        Mode2->setActive(false);
        gameplay->setActive(false);
    } else {
        Mode2->setActive(true);
        gameplay->setActive(false);
    }
    const ChallengeOpening* o = openingOf(lv);
    // Ordinary levels are done here; everything below belongs to a challenge opening.
    if (!o) return;
    off(rotatebutton, 0);
    on(rotatebutton, 1);
    off(players, 0);
    if (o->ingredient) level12ingredient->setActive(true);
    if (o->finalWords) FINALWORDS->gameObject().setActive(true);
    range(playerss, 0, o->beaten - 1, false);   // the riders beaten in the levels before leave the table
    range(coins, 0, o->beaten - 1, false);
    for (int g : o->goalsOff) off(elible, g);
    for (int g : o->goalsOn) on(elible, g);
    if (o->figure) Player_anim->setActive(true);
    // The arrow binds tighter than the member-pointer operator, so this reads o->balloons first
    // and then applies it to this object. The test before it is needed because the level 11 row
    // holds nullptr.
    if (o->balloons) range(this->*o->balloons, 0, o->balloonCount - 1, true);
    o->present(*this);
}

// Restoring the time scale releases the step that start() scheduled. Gameplay appears at once only
// up to level 10; in a challenge level the last step of the chain shows it, so the player has no
// interface during the presentation.
void gamecontroller::startbtnclick() {
    rt().setTimeScale(1);
    startBtn->setActive(false);
    if (level(rt()) <= 10) gameplay->setActive(true);
}

// ---- level 11: four riders presented, five balloons, a flash at every cut

void gamecontroller::Playerfalse() {
    // Level 11 timeline in scaled seconds: this step at 5, the camera shots at 5.5, 8.5, 11.5,
    // 14.5 and 17.5, the intro panel at 19.5, the balloons gone at 23.5 and the race at 24.5.
    Player_anim->setActive(false);
    invoke("camera_s", 0.5);
}

void gamecontroller::camera_s() {
    on(waypoints, 0);
    on(cameras, 1);
    invoke("camera_s1", 3);
}

void gamecontroller::camera_s1() {
    Splash();
    // The riders are shown in the order 0, 3, 2, 1, and none is hidden between cuts; chalfalse
    // clears all four together.
    on(waypoints, 3);
    on(counting, 0);
    off(cameras, 1);
    on(cameras, 2);
    invoke("camera_s2", 3);
}

void gamecontroller::camera_s2() {
    Splash();
    off(counting, 0);
    on(counting, 1);
    on(waypoints, 2);
    off(cameras, 2);
    on(cameras, 3);
    invoke("camera_s3", 3);
}

void gamecontroller::camera_s3() {
    Splash();
    off(counting, 1);
    on(counting, 2);
    on(waypoints, 1);
    off(cameras, 3);
    on(cameras, 4);
    invoke("camera_s4", 3);
}

void gamecontroller::camera_s4() {
    Splash();
    off(counting, 2);
    on(counting, 3);
    on(players, 1);
    off(cameras, 4);
    on(cameras, 0);
    invoke("ballon_s", 2);
}

// Also the point where the count_3 countdown joins this chain. It hides both the last shot and the
// last countdown step, so either route arrives with the same things to clear.
void gamecontroller::ballon_s() {
    off(cameras, 0);
    off(counting, 3);
    on(chal, 0);
    off(chal, 1);
    invoke("false_ballons", 4);
}

void gamecontroller::false_ballons() {
    range(ballons, 0, 4, false);
    invoke("chalfalse", 1);
}

void gamecontroller::chalfalse() {
    // The presented riders and the racing ones are separate objects, so the swap happens in one
    // step: 0 to 3 go as 4 to 7 appear.
    range(waypoints, 0, 3, false);
    range(waypoints, 4, 7, true);
    on(chal, 1);
    off(chal, 0);
    gameplay->setActive(true);
    slidercheck = true;
}

void gamecontroller::Splash() {
    splas_h->setActive(true);
    // The cuts are 3 s apart, so the call that ends one flash has long run before the next flash
    // begins.
    invoke("falsesplash", 0.04);
}

void gamecontroller::falsesplash() { splas_h->setActive(false); }

// ---- level 12: three riders, four balloons

void gamecontroller::playerfalse_12() {
    Player_anim->setActive(false);
    invoke("camera_12", 0.5);
}

void gamecontroller::camera_12() {
    on(counting, 0);
    on(level_12_cameras, 0);
    on(playerelevel12, 3);
    // The first shot lasts 1 s and the later ones 3 s. From the button press, the shots start at
    // 1.5, 2.5, 5.5 and 8.5 s, the intro panel comes at 11.5 s and the race at 17.5 s.
    invoke("camera_12_1", 1);
}

void gamecontroller::camera_12_1() {
    off(counting, 0);
    on(counting, 1);
    off(level_12_cameras, 0);
    on(level_12_cameras, 1);
    on(playerelevel12, 4);
    invoke("camera_12_2", 3);
}

void gamecontroller::camera_12_2() {
    off(counting, 1);
    on(counting, 2);
    off(level_12_cameras, 1);
    on(level_12_cameras, 2);
    on(playerelevel12, 5);
    invoke("camera_12_3", 3);
}

void gamecontroller::camera_12_3() {
    off(counting, 2);
    on(counting, 3);
    off(level_12_cameras, 2);
    on(level_12_cameras, 3);
    on(players, 1);
    invoke("level12", 3);
}

// Reached from camera_12_3 or, through the table's race entry, from counting0. Both leave
// countdown step 3 showing, which is cleared here.
void gamecontroller::level12() {
    off(level_12_cameras, 3);
    off(counting, 3);
    on(chal, 2);
    invoke("player_false_12", 5);
}

void gamecontroller::player_false_12() {
    range(blloonslevel12, 0, 3, false);
    invoke("ballonsari", 1);
}

void gamecontroller::ballonsari() {
    range(playerelevel12, 0, 2, true);
    range(playerelevel12, 3, 5, false);
    off(chal, 2);
    on(chal, 1);
    gameplay->setActive(true);
    slidercheck = true;
}

// ---- level 13: two riders, three balloons

void gamecontroller::level_13() {
    on(counting, 0);
    // The figure goes in the same step that opens the first shot, where levels 11 and 12 leave a
    // gap of half a second.
    Player_anim->setActive(false);
    on(level_13_cameras, 1);
    on(playerelevel13, 1);
    invoke("level_13_1", 3);
}

void gamecontroller::level_13_1() {
    on(counting, 1);
    off(counting, 0);
    off(level_13_cameras, 1);
    on(level_13_cameras, 2);
    on(playerelevel13, 0);
    invoke("level_13_2", 3);
}

void gamecontroller::level_13_2() {
    on(counting, 2);
    off(counting, 1);
    off(level_13_cameras, 2);
    // The shots run 1, 2, 0. This last one stays through count3_true, 6 s in all, until level13
    // turns it off.
    on(level_13_cameras, 0);
    on(players, 1);
    invoke("count3_true", 3);
}

void gamecontroller::count3_true() {
    on(counting, 3);
    off(counting, 2);
    invoke("level13", 3);
}

void gamecontroller::level13() {
    off(counting, 3);
    off(level_13_cameras, 0);
    on(chal, 3);
    invoke("ballons_false", 5);
}

void gamecontroller::ballons_false() {
    range(blloonslevel13, 0, 2, false);
    invoke("chalgame", 1);
}

void gamecontroller::chalgame() {
    off(chal, 3);
    slidercheck = true;
    range(playerelevel13, 0, 1, false);
    // Indices 0 and 1 were the presented riders; 2 and 3 take their place for the race, 21 s after
    // the button press.
    range(playerelevel13, 2, 3, true);
    on(chal, 1);
    gameplay->setActive(true);
}

// ---- level 14: one rider, two balloons

void gamecontroller::level_14() {
    on(counting, 0);
    on(level_14_cameras, 0);
    on(playerlast, 0);
    invoke("level_14_1", 3);
}

void gamecontroller::level_14_1() {
    on(counting, 1);
    off(counting, 0);
    // Only the countdown moves in this step. Camera 0 stays on from level_14 to level_14_2, 4 s in
    // total.
    invoke("level_14_2", 1);
}

void gamecontroller::level_14_2() {
    on(counting, 2);
    off(counting, 1);
    off(level_14_cameras, 0);
    on(level_14_cameras, 1);
    on(players, 1);
    invoke("level_14_3", 3);
}

void gamecontroller::level_14_3() {
    on(counting, 3);
    off(counting, 2);
    invoke("level14", 1);
}

void gamecontroller::level14() {
    off(level_14_cameras, 1);
    off(counting, 3);
    on(chal, 4);
    invoke("baalonsput", 4);
}

// Hides the balloons and starts the race in a single step, where the other levels wait 1 s between
// the two. It falls 13 s after the button press.
void gamecontroller::baalonsput() {
    off(chal, 4);
    range(ballonslast, 0, 1, false);
    off(playerlast, 0);
    on(playerlast, 1);
    slidercheck = true;
    on(chal, 1);
    gameplay->setActive(true);
}

// ---- alternative countdowns

void gamecontroller::count_3() {
    // This countdown takes over from the level 11 shot of camera 4, so that camera is turned off
    // first. Three steps of 1 s and a final 2 s bring it to ballon_s after 5 s.
    off(cameras, 4);
    on(counting, 0);
    invoke("count_2", 1);
}

void gamecontroller::count_2() {
    off(counting, 0);
    on(counting, 1);
    invoke("count_1", 1);
}

void gamecontroller::count_1() {
    off(counting, 1);
    on(counting, 2);
    invoke("count_0", 1);
}

void gamecontroller::count_0() {
    off(counting, 2);
    on(counting, 3);
    invoke("ballon_s", 2);
}

// Unlike count_3, this countdown touches no camera and is not tied to one level: counting0 decides
// where it leads.
void gamecontroller::counting3() {
    on(counting, 0);
    invoke("counting2", 1);
}

void gamecontroller::counting2() {
    off(counting, 0);
    on(counting, 1);
    invoke("counting1", 1);
}

void gamecontroller::counting1() {
    off(counting, 1);
    on(counting, 2);
    invoke("counting0", 1);
}

void gamecontroller::counting0() {
    off(counting, 2);
    on(counting, 3);
    // The level is read again here, since start() does not keep the row it found. For level 13 the
    // row's race entry schedules level13 1 s later, which skips the rest of the presentation.
    if (const ChallengeOpening* o = openingOf(level(rt()))) o->race(*this);
    else invoke("level14", 1);
}

}  // namespace track
