/*
 * Passes a script's scheduled calls and timed sequences on to its runtime, and turns changes of
 * the enabled flag into matching onEnable and onDisable calls.
 */
#include "engine/script.h"

#include "engine/runtime.h"

namespace eng {

void Script::setEnabled(bool on) {
    if (on == enabled()) return;
    Component::setEnabled(on);
    GameObject& o = gameObject();
    Runtime& r = o.runtime();
    if (r.building() || !o.activeInHierarchy()) return;
    // The flag changes before the hook runs, so a hook that calls setEnabled again sees the new
    // state: disabling from inside onEnable still runs onDisable.
    if (on && !enabledHooked_) {
        enabledHooked_ = true;
        r.guard(this, "onEnable", [&] { onEnable(); });
    } else if (!on && enabledHooked_) {
        enabledHooked_ = false;
        r.guard(this, "onDisable", [&] { onDisable(); });
    }
}

bool Script::isActiveAndEnabled() const { return enabled() && gameObject().activeInHierarchy(); }

void Script::invoke(const std::string& op, double delay) { rt().schedule(*this, op, delay); }
void Script::cancelInvoke(const std::string& op) { rt().cancel(*this, &op); }
void Script::cancelInvoke() { rt().cancel(*this, nullptr); }
bool Script::isInvoking(const std::string& op) const { return rt().pending(*this, op); }
void Script::startSequence(const char* name, Task task) { rt().startSequence(*this, name, std::move(task)); }
void Script::stopSequences() { rt().endSequences(*this); }

}  // namespace eng
