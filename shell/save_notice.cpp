/*
 * Polls the preference store each frame and runs a one-shot panel, with shown blocking any repeat.
 */
#include "shell/save_notice.h"

#include "engine/reflect_impl.h"

namespace shell {

ENG_REFLECT(SaveNotice, r) {
    r.field("panel", &SaveNotice::panel);
    r.field("reason", &SaveNotice::reason);
    r.field("seconds", &SaveNotice::seconds);
    r.field("shown", &SaveNotice::shown);
}

void SaveNotice::update() {
    const double now = rt().time.realtime;
    if (!shown && !rt().prefs().problem().empty()) {
        shown = true;
        if (auto* t = reason->get<eng::Text>()) t->setText(rt().prefs().problem());
        panel->setActive(true);
        hideAt_ = now + seconds;
    } else if (hideAt_ >= 0 && now >= hideAt_) {
        hideAt_ = -1;
        panel->setActive(false);
    }
}

}  // namespace shell
