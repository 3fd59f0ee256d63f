// The base class of the game's scripts, and the order in which the runtime calls their hooks.
//
// Hooks, and when each runs:
//   awake()            "when created": the first time the object is active in the hierarchy, whether or not
//                      the script is enabled; once per script.
//   onEnable()         "when enabled": right after awake(), and whenever the script is enabled or its object
//                      becomes active in the hierarchy again, while the script is enabled. Runs inside the call
//                      that activated it.
//   onDisable()        "when disabled": when an enabled script's object leaves the active hierarchy, or the
//                      script is disabled. Also ends the object's timed sequences (deactivation only).
//   start()            "once before its first frame": in step 4 of the first frame at which the script is
//                      enabled and active in the hierarchy, before any update() of that frame.
//   update()           "every frame": step 5, in creation order, for enabled scripts active in the hierarchy.
//   lateUpdate()       "after every frame": step 7, same rule.
//   onTriggerEnter/Stay/Exit(other), onCollisionEnter(other): step 3, physics, with the other object.
// Frame order (runtime.h): time, input, physics, start, update, scheduled calls then sequences, lateUpdate,
// render, then a requested scene load.
//
// A MissingRef thrown inside any hook, operation, scheduled call or sequence ends that handler only.
#pragma once
#include <stdexcept>
#include <string>

#include "engine/coro.h"
#include "engine/object.h"
#include "engine/reflect.h"

namespace eng {

// Thrown by invoke() for a name that is not an operation of the script's class.
struct UnknownOperation : std::logic_error {
    std::string op;
    UnknownOperation(const std::string& cls, const std::string& name)
        : std::logic_error(cls + " has no operation named \"" + name + "\" to schedule"), op(name) {}
};

class Script : public Component {
public:
    virtual const ClassInfo& info() const = 0;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(GameObject& other) {}
    virtual void onTriggerStay(GameObject& other) {}
    virtual void onTriggerExit(GameObject& other) {}
    virtual void onCollisionEnter(GameObject& other) {}

    void setEnabled(bool on) override;
    bool isActiveAndEnabled() const;

    // Scheduled calls: run the named public operation of this script after `delay` scaled seconds.
    // An unknown name throws UnknownOperation, which ends the running handler with one log line, as a missing
    // reference does (the content tests check every name the scripts use against their classes' tables).
    void invoke(const std::string& op, double delay);
    void cancelInvoke(const std::string& op);     // cancel pending calls of that name; harmless if none
    void cancelInvoke();                          // cancel all of this script's pending calls
    bool isInvoking(const std::string& op) const;

    // Timed sequences. `name` is used in messages. Refused (logged) when the object is inactive.
    void startSequence(const char* name, Task task);
    void stopSequences();                         // end every sequence this script started

    Runtime& rt() const { return gameObject().runtime(); }

private:
    friend class Runtime;
    friend class GameObject;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledHooked_ = false;   // onEnable ran and onDisable has not yet
};

}  // namespace eng
