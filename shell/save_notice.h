// SaveNotice: the player is told, once per launch, when progress is not being saved (a read-only data
// folder, a full disk, a store that cannot be written). Sits on the advertising service's object, which
// lives for the whole launch; the first frame at which the preference store reports a problem shows `panel`
// with the reason for `seconds` real seconds, over every scene.
#pragma once
#include "engine/runtime.h"
#include "engine/script.h"

namespace shell {

class SaveNotice : public eng::Script {
    ENG_SCRIPT(SaveNotice)
public:
    eng::Ref<eng::GameObject> panel;   // hidden until needed
    eng::Ref<eng::GameObject> reason;  // carries the Text that gets the store's reason
    float seconds = 8.0f;              // real seconds the panel stays up
    bool shown = false;                // once per launch

    void update() override;

private:
    double hideAt_ = -1;
};

}  // namespace shell
