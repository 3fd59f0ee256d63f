// The runtime's frame order, activation rules, time, scheduled calls, sequences, scenes and missing references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/prefs.h"
#include "engine/reflect_impl.h"
#include "engine/runtime.h"
#include "fixtures.h"

using eng::GameObject;
using eng::Runtime;
using fixture::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Recorder scripts write their hook calls into the journal that the global pointer names. The
// journal is declared before the runtime, so it is destroyed after it, and TearDown clears the
// pointer before either goes.
struct RuntimeTest : ::testing::Test {
    fixture::Journal j;
    Runtime rt;
    void SetUp() override { fixture::journal = &j; }
    void TearDown() override { fixture::journal = nullptr; }
    // Swapping empties the journal, so each check sees just the lines added since the previous
    // take().
    Lines take() { Lines l; l.swap(j.lines); return l; }
    // A quiet recorder leaves out the per-frame update and late lines but still reports awake,
    // enable, start, disable and its operations. Tests that step many frames use it to keep the
    // expected lists short.
    Recorder& rec(GameObject& o, bool quiet = false) {
        auto& r = o.add<Recorder>();
        r.quiet = quiet;
        return r;
    }
};

TEST_F(RuntimeTest, SceneLoadWakesActiveObjectsThenFrameRunsHooksInOrder) {
    rt.registerScene(0, "Fixture", [this](Runtime& r) {
        GameObject& a = r.create("A");
        rec(a);
        GameObject& b = r.create("B", &a);
        rec(b);
        GameObject& hidden = r.create("Hidden");
        // Hidden is switched off before its script is added, and it appears in none of the lists
        // below.
        hidden.setActive(false);
        rec(hidden);
    });
    ASSERT_TRUE(rt.loadSceneNow(0));
    // Each object finishes awake and enable before the next one begins, parent before child. Start
    // is not among them: it waits for the first frame.
    EXPECT_EQ(take(), (Lines{"A:awake", "A:enable", "B:awake", "B:enable"}));
    rt.step();
    // A phase runs over all objects before the next phase begins, so B has started before A gets
    // its first update.
    EXPECT_EQ(take(), (Lines{"A:start", "B:start", "A:update", "B:update", "A:late", "B:late"}));
    rt.step();
    EXPECT_EQ(take(), (Lines{"A:update", "B:update", "A:late", "B:late"}));
}

TEST_F(RuntimeTest, ActivationRunsHooksAtOnceAndAwakeOnlyOnce) {
    GameObject* a = nullptr;
    // Hooks are held back until the build function returns. A is switched off before that, so
    // neither A nor its child B wakes here.
    rt.build([&] {
        a = &rt.create("A");
        rec(*a, true);
        rec(rt.create("B", a), true);
        a->setActive(false);
    });
    EXPECT_TRUE(take().empty());
    // The hooks run inside setActive() itself, with no step() needed, and reach the child as well.
    a->setActive(true);
    EXPECT_EQ(take(), (Lines{"A:awake", "A:enable", "B:awake", "B:enable"}));
    a->setActive(false);
    EXPECT_EQ(take(), (Lines{"A:disable", "B:disable"}));
    a->setActive(true);
    EXPECT_EQ(take(), (Lines{"A:enable", "B:enable"}));
    // A disabled script does not get "when enabled", but still wakes with its object.
    GameObject* c = nullptr;
    rt.build([&] {
        c = &rt.create("C");
        rec(*c, true).setEnabled(false);
        c->setActive(false);
    });
    c->setActive(true);
    EXPECT_EQ(take(), (Lines{"C:awake"}));
    c->get<Recorder>()->setEnabled(true);
    EXPECT_EQ(take(), (Lines{"C:enable"}));
    rt.step();
    // No frame has run until now, so the starts of A and B were still owed. Being switched off and
    // on in between neither lost nor doubled them.
    EXPECT_EQ(take(), (Lines{"A:start", "B:start", "C:start"}));
}

TEST_F(RuntimeTest, ScheduledCallsFollowTheTimeScale) {
    Recorder* r = nullptr;
    rt.build([&] { r = &rec(rt.create("R"), true); });
    rt.step();
    take();
    // At 1/60 s a frame, 0.5 s is 30 frames: after 29 the call is still pending, and the next one
    // runs it.
    r->invoke("ping", 0.5);
    for (int i = 0; i < 29; ++i) rt.step();
    EXPECT_TRUE(take().empty());
    rt.step();   // 30 frames of 1/60 s
    EXPECT_EQ(take(), (Lines{"R:ping"}));

    rt.setTimeScale(0);
    r->invoke("ping", 0.1);
    for (int i = 0; i < 600; ++i) rt.step();
    EXPECT_TRUE(take().empty()) << "at time scale 0 nothing comes due";

    rt.setTimeScale(0.0001f);
    // The 0.1 s call from the stopped clock is still waiting. Without this cancel it would give a
    // ping of its own once time runs again.
    r->cancelInvoke("ping");
    r->invoke("ping", 3.0);
    for (int i = 0; i < 60 * 60; ++i) rt.step();   // an hour of real time is 0.36 scaled seconds
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(r->isInvoking("ping"));
    rt.setTimeScale(1);
    // 180 frames at scale 1 add 3 s, which covers what is left of the delay.
    for (int i = 0; i < 60 * 3; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"R:ping"}));
}

TEST_F(RuntimeTest, ScheduledCallsRunInDueOrderAndCancelByName) {
    Recorder* r = nullptr;
    rt.build([&] { r = &rec(rt.create("R"), true); });
    rt.step();
    take();
    // The order of scheduling is the reverse of the due order: ping is due at about frame 6, the
    // sequence at about frame 12. The 20 frames run both but stay well short of the sequence's own
    // first wait.
    r->invoke("sequence", 0.2);   // due later
    r->invoke("ping", 0.1);
    r->invoke("realSequence", 0.1);
    // Cancelling goes by name: ping, due at the same moment, is not affected.
    r->cancelInvoke("realSequence");
    r->cancelInvoke("nothing pending");   // harmless
    for (int i = 0; i < 20; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"R:ping", "R:seq begin"}));
    // The name is checked when the call is scheduled, so a wrong one throws here and not when it
    // would come due.
    EXPECT_THROW(r->invoke("noSuchOperation", 1), std::logic_error);
}

TEST_F(RuntimeTest, SequencesWaitOnTheirOwnClocksAndEndWithDeactivation) {
    Recorder* r = nullptr;
    rt.build([&] { r = &rec(rt.create("R"), true); });
    rt.step();
    take();
    rt.setTimeScale(0);
    // A sequence runs up to its first wait inside the call that starts it, so both "begin" lines
    // are there before any frame.
    r->sequence();
    r->realSequence();
    EXPECT_EQ(take(), (Lines{"R:seq begin", "R:real begin"}));
    // 120 frames are 2 s of real time but no scaled time, so the wait on the scaled clock has not
    // moved.
    for (int i = 0; i < 120; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"R:real end"})) << "the real-time wait ends at time scale 0";
    rt.setTimeScale(1);
    // Just past the 1 s wait and short of the further 0.5 s, so "middle" is reached but "end" is
    // not.
    for (int i = 0; i < 61; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"R:seq middle"}));
    r->sequence();   // a second one alongside
    take();
    r->gameObject().setActive(false);
    // Both are counted out as soon as the object is switched off, without a frame in between.
    // Switching it on again does not resume them.
    EXPECT_EQ(rt.runningSequences(), 0u);
    r->gameObject().setActive(true);
    EXPECT_EQ(take(), (Lines{"R:disable", "R:enable"}));
    for (int i = 0; i < 200; ++i) rt.step();
    EXPECT_TRUE(take().empty()) << "deactivation ended both sequences";
    r->gameObject().setActive(false);
    r->sequence();
    EXPECT_EQ(take(), (Lines{"R:disable"})) << "an inactive object starts no sequence";
}

// Stands for a script that publishes itself through a class-wide reference. The reference outlives
// the scene, so it can show whether it reads as missing once its target is destroyed.
struct Keeper : eng::Script {
    ENG_SCRIPT(Keeper)
public:
    static inline eng::Ref<Keeper> instance;
    static inline int loads = 0;   // class-wide state survives loads
    void awake() override { instance = this; ++loads; }
};
ENG_REFLECT(Keeper, r) {}

TEST_F(RuntimeTest, SceneLoadDestroysTheOldSceneButNotTheSurvivor) {
    GameObject* keptObj = nullptr;
    // This function runs when ensureServices() is called, before the first load. The object it
    // makes is marked to outlive scene loads, unlike what the scene functions create.
    rt.startServices = [&](Runtime& r) {
        keptObj = &r.create("Service");
        rec(*keptObj, true);
        r.dontDestroyOnLoad(*keptObj);
    };
    rt.registerScene(0, "First", [&](Runtime& r) {
        GameObject& a = r.create("A");
        rec(a, true);
        a.add<Keeper>();
    });
    rt.registerScene(1, "Second", [&](Runtime& r) { r.create("B"); });
    rt.ensureServices();
    ASSERT_TRUE(rt.loadSceneNow("First"));
    rt.step();
    // This is a plain pointer and must not be used after the load destroys its object; the Ref
    // below may still be tested then.
    Recorder* inScene = rt.find("A")->get<Recorder>();
    eng::Ref<GameObject> refToA = rt.find("A");
    inScene->invoke("ping", 0.5);
    inScene->sequence();
    // The same delay is scheduled on the survivor and on the scene's object, so the single ping at
    // the end tells whose call lived on.
    keptObj->get<Recorder>()->invoke("ping", 0.5);
    take();
    ASSERT_TRUE(Keeper::instance);
    // The counter is static and may already have counted other wakes, so the test compares with
    // the value from before the load.
    int loadsBefore = Keeper::loads;

    rt.loadScene(1);   // deferred to the end of the frame
    EXPECT_EQ(rt.sceneName(), "First");
    rt.step();
    EXPECT_EQ(rt.sceneName(), "Second");
    EXPECT_EQ(rt.sceneIndex(), 1);
    EXPECT_FALSE(refToA) << "references into the old scene read as missing";
    EXPECT_FALSE(Keeper::instance) << "single-instance references read as missing after a load";
    EXPECT_EQ(Keeper::loads, loadsBefore);
    EXPECT_EQ(rt.find("A"), nullptr);
    ASSERT_NE(rt.find("Service"), nullptr);
    EXPECT_EQ(rt.time.time, 0) << "scene time restarts";
    // The clock was put back to 0 by the load, yet the survivor's 0.5 s call still comes due
    // within these 2 s.
    for (int i = 0; i < 120; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"Service:ping"})) << "the old scene's calls and sequences died with it";
    EXPECT_EQ(rt.runningSequences(), 0u);
}

TEST_F(RuntimeTest, MissingReferenceEndsOnlyItsHandlerAndIsLoggedOnce) {
    fixture::Toucher* t = nullptr;
    rt.build([&] {
        GameObject& o = rt.create("T");
        t = &o.add<fixture::Toucher>();
        t->list = {rt.create("x"), rt.create("y")};
    });
    rt.step();
    // Throws away what the first frame logged, so that the count below covers the three calls
    // alone.
    rt.log.take();
    int before = t->reached;
    // callOp() returns true though the handler is cut short: the result says that the operation
    // was found, not that it got to its end.
    EXPECT_TRUE(rt.callOp(*t, "usePanel", {}));
    EXPECT_TRUE(rt.callOp(*t, "usePanel", {}));
    EXPECT_TRUE(rt.callOp(*t, "useList", {}));
    rt.step();
    // The single frame's update() adds the 1. The three operations add nothing, because each stops
    // at its missing reference.
    EXPECT_EQ(t->reached, before + 1) << "only update() got to the end";
    auto log = rt.log.take();
    // Three handlers failed but two lines are expected: the second usePanel repeats the first and
    // is not logged again.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("Toucher.panel"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("usePanel"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("Toucher.list"), std::string::npos) << log[1];
}

TEST_F(RuntimeTest, MisspelledScheduledNameEndsOnlyItsHandlerAndIsLoggedOnce) {
    fixture::Toucher* t = nullptr;
    rt.build([&] { t = &rt.create("T").add<fixture::Toucher>(); });
    rt.step();
    rt.log.take();
    int before = t->reached;
    EXPECT_TRUE(rt.callOp(*t, "scheduleTypo", {}));
    EXPECT_TRUE(rt.callOp(*t, "scheduleTypo", {}));
    EXPECT_TRUE(rt.callOp(*t, "sequenceTypo", {}));
    for (int i = 0; i < 12; ++i) rt.step();   // the sequence's wait ends; the frames go on
    // Each of the 12 frames adds one through update(). The sequence fails when it resumes inside
    // one of those frames, and that frame's update still counts.
    EXPECT_EQ(t->reached, before + 12) << "only update() got to the end";
    // A refused name leaves no entry behind in the list of scheduled calls.
    EXPECT_EQ(rt.pendingCalls(), 0u);
    auto log = rt.log.take();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "UnknownOperation: Toucher has no operation named \"usePanell\" to schedule; ended scheduleTypo on T");
    EXPECT_EQ(log[1], "UnknownOperation: Toucher has no operation named \"useLits\" to schedule; ended typo on T");
}

TEST_F(RuntimeTest, RemovedComponentStopsAtOnceAndIsGoneAfterTheFrame) {
    GameObject* o = nullptr;
    rt.build([&] {
        o = &rt.create("O");
        rec(*o, true);
    });
    // The reference is taken while the component is still there, so that its end can be seen
    // later.
    eng::Ref<Recorder> ref = o->get<Recorder>();
    rt.step();
    take();
    // Removal runs the disable hook at once and hides the component from lookup, so a second
    // removal finds nothing and returns false.
    EXPECT_TRUE(o->removeComponent("Recorder"));
    EXPECT_EQ(take(), (Lines{"O:disable"}));
    EXPECT_EQ(o->getByName("Recorder"), nullptr);
    EXPECT_FALSE(o->removeComponent("Recorder"));
    rt.step();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(take().empty());
}

TEST_F(RuntimeTest, ChildLookupAndPaths) {
    GameObject *root = nullptr, *b = nullptr;
    rt.build([&] {
        root = &rt.create("Root");
        rt.create("a", root);
        b = &rt.create("b", root);
        rt.create("c", b);
    });
    // Children are numbered from 0 in the order they were made: a is 0 and b is 1. An index past
    // the end gives null.
    EXPECT_EQ(root->child(1), b);
    EXPECT_EQ(root->child(5), nullptr);
    EXPECT_EQ(rt.find("Root/b/c")->path(), "Root/b/c");
    b->setActive(false);
    // The child's own flag stays true when its parent is switched off; just the state that takes
    // the ancestors into account changes. find() still reaches objects that are off.
    EXPECT_FALSE(rt.find("Root/b/c")->activeInHierarchy());
    EXPECT_TRUE(rt.find("Root/b/c")->activeSelf());
}

// A runtime made while another lives (the bot's scratch ride inside a game) is current until it ends; then the
// previous one is current again, and its scheduled calls run on its own clock.
TEST_F(RuntimeTest, ANestedRuntimeIsCurrentUntilItEndsThenThePreviousOneIs) {
    GameObject* o = nullptr;
    rt.build([&] { o = &rt.create("O"); rec(*o, true); });
    rt.step();
    o->get<Recorder>()->invoke("ping", 0.5);
    EXPECT_EQ(&eng::rt(), &rt);
    {
        // Constructing a runtime makes it the current one that eng::rt() returns, and the end of
        // this block hands that role back.
        Runtime inner;
        EXPECT_EQ(&eng::rt(), &inner);
        inner.step();
    }
    EXPECT_EQ(&eng::rt(), &rt);
    take();
    // 40 frames go past the 30 that 0.5 s needs, and there is exactly one ping.
    for (int i = 0; i < 40; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"O:ping"}));

    auto outer = std::make_unique<Runtime>();   // ended out of order: the one made last stays current
    Runtime last;
    // Ending a runtime that is not the current one must not change which one is current.
    outer.reset();
    EXPECT_EQ(&eng::rt(), &last);
}

}  // namespace

// Two runtimes side by side, the second made last: each one's waits and scheduled calls run on its own clock,
// and stepping one moves nothing of the other.
TEST_F(RuntimeTest, TwoRuntimesSideBySideKeepTheirOwnClocks) {
    Runtime second;
    Recorder *a = nullptr, *b = nullptr;
    rt.build([&] { a = &rec(rt.create("A"), true); });
    second.build([&] { b = &rec(second.create("B"), true); });
    // With the clocks ten seconds apart, a wait of A measured on the wrong clock would end far too
    // early or too late. The second runtime is also the current one, so using eng::rt() for A's
    // waits would show up here.
    for (int i = 0; i < 600; ++i) second.step();   // the second one is ten seconds ahead
    rt.step();
    take();

    a->sequence();    // waits 1 s, then 0.5 s, on the first runtime's clock
    b->sequence();
    a->invoke("ping", 0.5);
    b->invoke("ping", 0.5);
    EXPECT_EQ(take(), (Lines{"A:seq begin", "B:seq begin"}));
    // Ten more seconds cover everything B waits for: the ping at 0.5 s, the middle at 1 s and the
    // end at 1.5 s. A's lines must be absent.
    for (int i = 0; i < 600; ++i) second.step();
    EXPECT_EQ(take(), (Lines{"B:ping", "B:seq middle", "B:seq end"}));
    // A's clock is then walked in parts: 29 frames and 1 more reach 0.5 s, 30 more reach 1 s, and
    // the last 30 reach 1.5 s.
    for (int i = 0; i < 29; ++i) rt.step();
    EXPECT_TRUE(take().empty());
    rt.step();
    EXPECT_EQ(take(), (Lines{"A:ping"}));
    for (int i = 0; i < 30; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"A:seq middle"}));
    for (int i = 0; i < 30; ++i) rt.step();
    EXPECT_EQ(take(), (Lines{"A:seq end"}));
    EXPECT_EQ(second.runningSequences(), 0u);
    EXPECT_EQ(second.pendingCalls(), 0u);
}

// Changes the scene tree from inside one hook (the first time it runs): makes a new root object with a script
// and a collider, deactivates one object and strips another of its script.
struct TreeChanger : eng::Script {
    ENG_SCRIPT(TreeChanger)
public:
    // Names the one place that makes the change. "scheduled" and "sequence" match no hook; awake()
    // and start() turn them into a scheduled call and a sequence.
    std::string hook;
    // The test sets hook after adding the script, so this depends on the build holding awake()
    // back until its function has returned.
    void awake() override { at("awake"); if (hook == "scheduled") invoke("change", 0); }
    void onEnable() override { at("onEnable"); }
    void onDisable() override { at("onDisable"); }
    void start() override {
        at("start");
        if (hook == "sequence") startSequence("later", later());
    }
    void update() override { at("update"); }
    void lateUpdate() override { at("lateUpdate"); }
    void onTriggerEnter(GameObject&) override { at("onTriggerEnter"); }
    void onTriggerStay(GameObject&) override { at("onTriggerStay"); }
    void onTriggerExit(GameObject&) override { at("onTriggerExit"); }
    void onCollisionEnter(GameObject&) override { at("onCollisionEnter"); }
    void change() {
        // Hooks such as update and onTriggerStay can run many times; a second pass would make
        // another Born and spoil the counts.
        if (done_) return;
        done_ = true;
        Runtime& r = rt();
        // The marker goes in before the changes, so the hooks they set off land after it, where
        // the test looks for them.
        if (fixture::journal) fixture::journal->add("changed");
        GameObject& born = r.create("Born");
        born.add<eng::BoxCollider>(eng::vec3(1), true);
        born.add<Recorder>().quiet = false;
        r.find("Victim")->setActive(false);
        r.find("Stripped")->removeComponent("Recorder");
    }

private:
    bool done_ = false;
    void at(const char* h) {
        if (hook == h) change();
    }
    // Resumes after about 3 frames, so the change comes from a resumed sequence and not from a
    // hook call.
    eng::Task later() {
        co_await eng::wait(0.05);
        change();
    }
};
// invoke("change") finds the method by this name; without the entry it would be refused as
// unknown.
ENG_REFLECT(TreeChanger, r) { r.op("change", &TreeChanger::change); }

TEST_F(RuntimeTest, EveryHookMayChangeTheSceneTree) {
    const char* hooks[] = {"awake",          "onEnable",      "onDisable",     "start",
                           "update",         "lateUpdate",    "onTriggerEnter", "onTriggerStay",
                           "onTriggerExit",  "onCollisionEnter", "scheduled",  "sequence"};
    for (const std::string hook : hooks) {
        SCOPED_TRACE(hook);
        // Each hook gets a fresh runtime of its own, apart from the fixture's. Both write to the
        // same journal.
        Runtime r;
        GameObject *changer = nullptr, *other = nullptr;
        r.build([&] {
            changer = &r.create("Changer");
            changer->add<eng::Rigidbody>();
            // The sphere is a trigger except for the collision case, which needs two solid
            // colliders. Both objects start at the origin, so they overlap from the beginning.
            bool solid = hook == "onCollisionEnter";
            changer->add<eng::SphereCollider>(0.5f, !solid);
            changer->add<TreeChanger>().hook = hook;
            other = &r.create("Other");
            other->add<eng::BoxCollider>(eng::vec3(1), false);
            rec(r.create("Victim"));
            rec(r.create("Stripped"));
        });
        for (int i = 0; i < 10; ++i) {
            // Two hooks need a cause: switching the changer off, or moving the other collider 50
            // units away to end the overlap. By frame 3 the objects are awake and already
            // touching.
            if (i == 3) {
                if (hook == "onDisable") changer->setActive(false);
                if (hook == "onTriggerExit") other->transform.localPosition = eng::vec3(50, 0, 0);
            }
            r.step();
        }
        Lines l = take();
        auto changed = std::find(l.begin(), l.end(), "changed");
        ASSERT_NE(changed, l.end()) << "the hook never ran";
        // What the hooks did before the change does not matter, so the checks that follow read
        // just the part after the marker.
        Lines after(changed + 1, l.end());
        auto has = [&](const std::string& s) { return std::count(after.begin(), after.end(), s) > 0; };
        // If the change comes from awake or onEnable, Victim has not woken yet and so must not
        // report a disable. In the later cases it was enabled and must report exactly that.
        bool wokeBefore = std::find(l.begin(), changed, "Victim:enable") != changed;   // not when made later
        EXPECT_EQ(has("Victim:disable"), wokeBefore);
        EXPECT_FALSE(has("Victim:awake")) << "a deactivated object woke";
        EXPECT_FALSE(has("Victim:update") || has("Victim:late")) << "a deactivated object ran on";
        EXPECT_FALSE(has("Stripped:update") || has("Stripped:late")) << "a removed script ran on";
        // An object born in the middle of a hook must still go through its whole life cycle in the
        // frames that remain.
        for (const char* h : {"Born:awake", "Born:enable", "Born:start", "Born:update", "Born:late"})
            EXPECT_TRUE(has(h)) << h;
        EXPECT_EQ(r.find("Born")->get<Recorder>()->gameObject().name, "Born");
        // The three are the changer's sphere, the other object's box and the box on Born.
        EXPECT_EQ(r.colliderCount(), 3u) << "the new collider is counted";
    }
}

// The renderer's lists hold what findAll() finds, in its order, and change generation only when they may have
// changed: showing, hiding and moving leave them be; adding, removing, reparenting and loading do not.
TEST_F(RuntimeTest, RenderListsFollowTheTreeAndChangeGenerationOnlyWithIt) {
    GameObject *a = nullptr, *b = nullptr;
    rt.build([&] {
        a = &rt.create("A");
        b = &rt.create("B");
        rt.create("A1", a).add<eng::MeshRenderer>();
        b->add<eng::MeshRenderer>();
        b->add<eng::Camera>();
        a->add<eng::Light>();
    });
    auto same = [&] {
        // findAll() serves as the yardstick: the kept lists must match it in content and in order.
        EXPECT_EQ(rt.renderLists().meshes, rt.findAll<eng::MeshRenderer>());
        EXPECT_EQ(rt.renderLists().cameras, rt.findAll<eng::Camera>());
        EXPECT_EQ(rt.renderLists().lights, rt.findAll<eng::Light>());
    };
    same();
    uint64_t g = rt.renderLists().generation;
    // Read after same(), so that the lookups made there are not counted against the frame below.
    uint64_t walks = rt.treeWalks();
    // A1's mesh is hidden along with its parent but stays in the lists: they hold what exists, not
    // what is visible.
    a->setActive(false);
    b->transform.localPosition = eng::vec3(3, 0, 0);
    rt.step();
    EXPECT_EQ(rt.renderLists().generation, g);
    EXPECT_EQ(rt.treeWalks(), walks) << "a steady frame walks no tree";

    b->setParent(a);   // B's mesh now comes after A1's
    EXPECT_NE(rt.sceneGeneration(), g);
    same();
    // Takes the new generation as the baseline, so that the removal below has to change it once
    // more.
    g = rt.sceneGeneration();
    ASSERT_TRUE(b->removeComponent("Material"));   // a mesh renderer's type name
    EXPECT_EQ(rt.renderLists().meshes.size(), 1u) << "a removed renderer leaves at once";
    rt.step();
    same();
    EXPECT_NE(rt.sceneGeneration(), g);
    rt.registerScene(0, "Empty", [](Runtime&) {});
    ASSERT_TRUE(rt.loadSceneNow(0));
    EXPECT_TRUE(rt.renderLists().meshes.empty());
    EXPECT_TRUE(rt.renderLists().cameras.empty());
}

// What a frame commits sits in the write-ahead log until a scene load or the end of the run moves it into the
// main file: from then on the main file alone holds it, so a log lost or damaged later cannot take it away.
TEST(RuntimeSave, ConfirmedProgressReachesTheMainFileAtSceneLoadsAndAtExit) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "runtime-save-XXXXXX").string();
    // mkdtemp() fills in the X characters in place, so the folder name is copied out of the string
    // afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl, path = dir + "/prefs.sqlite";
    // The main file read on its own, as if its log were gone.
    auto mainFileAlone = [&](const char* key) {
        // Just the main file is copied, without its -wal, so a store opened on the copy cannot see
        // commits that are still in the log.
        fs::copy_file(path, dir + "/alone.sqlite", fs::copy_options::overwrite_existing);
        const int v = eng::PrefStore(dir + "/alone.sqlite").getInt(key);
        // Side files of the copy must go too, or the next call would pair a fresh copy with an
        // older log.
        for (const char* s : {"", "-wal", "-shm"}) fs::remove(dir + "/alone.sqlite" + s);
        return v;
    };
    {
        Runtime rt(path);
        rt.registerScene(0, "Menu", [](Runtime&) {});
        ASSERT_TRUE(rt.loadSceneNow(0));
        rt.prefs().setInt("coinscore", 4287);
        // The frame itself commits the changed value, as the clean dirty flag shows; the test does
        // not call commit().
        rt.step();
        EXPECT_FALSE(rt.prefs().dirty());
        EXPECT_EQ(mainFileAlone("coinscore"), 0) << "committed into the log only";
        ASSERT_TRUE(rt.loadSceneNow(0));
        EXPECT_EQ(mainFileAlone("coinscore"), 4287) << "the scene load moved it into the main file";
        rt.prefs().setInt("levelcomplete", 6);
        rt.step();
        // No scene was loaded since this value was set, so the main file does not have it yet. The
        // end of this block destroys the runtime, which moves it over.
        EXPECT_EQ(mainFileAlone("levelcomplete"), 0);
    }
    EXPECT_EQ(mainFileAlone("coinscore"), 4287);
    EXPECT_EQ(mainFileAlone("levelcomplete"), 6) << "the end of the run moved it into the main file";
    fs::remove_all(dir);
}
