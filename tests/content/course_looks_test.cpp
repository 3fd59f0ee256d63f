// What a player sees on every bundled course tells what it does: a gold coin pays into the balance, a silver
// ring only counts, and only the finish gate is chequered.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/runtime.h"
#include "scenes/game.h"
#include "shell/keys.h"
#include "shell/names.h"

namespace {

// Opens every bundled level of modes 1 to 5 in its gameplay scene and hands each shown mesh to `visit`.
void everyBundledMesh(const std::function<void(eng::GameObject&, eng::MeshRenderer&)>& visit,
                      const std::function<void()>& levelDone) {
    for (int mode = 1; mode <= 5; ++mode) {
        const shell::ModeInfo& m = *shell::modeInfo(mode);
        for (int level = 1; level <= m.levels; ++level) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(level));
            eng::Runtime rt;
            scenes::registerGame(rt);
            shell::set(shell::keys::PolicyAccepted, 1);
            shell::set(shell::keys::Mode, mode);
            shell::set(m.levelCounter, level);
            ASSERT_TRUE(m.sceneIndex >= 0 ? rt.loadSceneNow(m.sceneIndex) : rt.loadSceneNow(m.sceneName));
            rt.step();
            for (eng::GameObject* o : rt.allObjects())
                if (auto* r = o->get<eng::MeshRenderer>()) visit(*o, *r);
            levelDone();
        }
    }
}

// A pick-up drawn as a gold coin is one the rider counts into the ride's coins (paid at the finish); one drawn
// as the silver ring only raises the all-time total. The bot takes a few coins on each course, which says
// nothing about the others a player may take instead, so every pick-up of every course is checked here.
TEST(CourseLooks, EveryGoldCoinPaysAndEveryRingLooksLikeARing) {
    int coins = 0, rings = 0;
    everyBundledMesh(
        [&](eng::GameObject& o, eng::MeshRenderer& r) {
            if (r.mesh != "coin" || !o.get<eng::SphereCollider>()) return;   // a spinning prop is no pick-up
            const bool pays = o.tag == shell::tags::Coin, counts = o.tag == shell::tags::Coins;
            EXPECT_TRUE(pays || counts) << o.path() << " is drawn as a coin but tagged " << o.tag;
            EXPECT_EQ(r.variant, counts ? 1 : 0) << o.path() << (counts ? " only counts but looks gold" : " pays but looks like a ring");
            coins += pays;
            rings += counts;
        },
        [&] {
            EXPECT_GT(coins, 0) << "no coin that pays";
            coins = rings = 0;
        });
}

// Every gate across a course that is not its finish is drawn as a checkpoint (the striped arch, variant 1), so
// that no gate on the way looks like the end; each course still has its chequered finish.
TEST(CourseLooks, OnlyTheFinishGateIsChequered) {
    int finishes = 0;
    everyBundledMesh(
        [&](eng::GameObject& o, eng::MeshRenderer& r) {
            if (r.mesh != "arch") return;
            const bool finish = o.tag == shell::tags::Complete;
            finishes += finish;
            EXPECT_EQ(r.variant, finish ? 0 : 1) << o.path();
        },
        [&] {
            EXPECT_GE(finishes, 1);
            finishes = 0;
        });
}

}  // namespace
