// Small fixture scripts shared by the engine tests.
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"

namespace fixture {

// Appends "object:hook" to a shared list, so one assertion can check a whole sequence of hooks.
struct Journal {
    // Kept in the order the hooks ran.
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
};
// Not owned: a test points it at its own Journal and must clear it before that Journal dies. While
// it is null, notes are dropped.
extern Journal* journal;

// Every hook, operation and sequence step goes through note(), which puts the object's name in
// front, so several recorders can share one journal.
class Recorder : public eng::Script {
    ENG_SCRIPT(Recorder)
public:
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onTriggerEnter(eng::GameObject& o) override { note("enter " + o.name); }
    void onTriggerStay(eng::GameObject& o) override { note("stay " + o.name); }
    void onTriggerExit(eng::GameObject& o) override { note("exit " + o.name); }
    void onCollisionEnter(eng::GameObject& o) override { note("collide " + o.name); }
    void ping() { note("ping"); }
    void pingInt(int v) { note("ping " + std::to_string(v)); }
    void sequence() { startSequence("twoSteps", twoSteps()); }
    void realSequence() { startSequence("realSteps", realSteps()); }
    bool quiet = false;   // record only calls and sequence steps
    int counter = 0;
    eng::Ref<eng::GameObject> target;
    std::vector<eng::Ref<eng::GameObject>> items;

private:
    // Counted from the start, the middle line is due after 1.0 second and the end line after 1.5.
    eng::Task twoSteps() {
        note("seq begin");
        co_await eng::wait(1.0);
        note("seq middle");
        co_await eng::wait(0.5);
        note("seq end");
    }
    // Waits with waitReal where twoSteps uses wait, so the two sequences follow different clocks.
    eng::Task realSteps() {
        note("real begin");
        co_await eng::waitReal(2.0);
        note("real end");
    }
    void note(const std::string& what) {
        // Only the hooks that repeat each frame count here; enter, exit, collide and ping lines
        // are noted even when quiet. The stay test compares the beginning, since the other
        // object's name follows, as in "stay Coin".
        bool hook = what == "update" || what == "late" || what.rfind("stay", 0) == 0;
        if (quiet && hook) return;
        if (journal) journal->add(gameObject().name + ":" + what);
    }
};

// Uses references that may be missing.
class Toucher : public eng::Script {
    // In the operations `reached` goes up after the doubtful call, so it shows whether the method
    // got past it. update() raises it too, so frames stepped in between have to be counted in.
    ENG_SCRIPT(Toucher)
public:
    eng::Ref<eng::GameObject> panel;
    std::vector<eng::Ref<eng::GameObject>> list;
    int reached = 0;
    void usePanel() {
        panel->setActive(true);
        ++reached;
    }
    void useList() {
        // Index 3 is the fourth entry, so a list with fewer than four has nothing there.
        eng::at(list, 3)->setActive(true);
        ++reached;
    }
    // A misspelled scheduled name, from an operation and from a sequence.
    void scheduleTypo() {
        invoke("usePanell", 1);
        ++reached;
    }
    void sequenceTypo() { startSequence("typo", typo()); }
    void update() override { ++reached; }

private:
    eng::Task typo() {
        co_await eng::wait(0.1);
        invoke("useLits", 1);
        ++reached;
    }
};

}  // namespace fixture
