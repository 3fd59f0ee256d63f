// SaveNotice: the player is told when progress is not being saved (a read-only data folder, a full disk, a
// store that cannot be written, a save of a newer version), each time saving starts failing again, and once
// when opening the save had to give something up (damaged values reset, a damaged write-ahead log kept
// aside). Sits on the advertising service's object, which lives for the whole launch: `panel` shows with a
// title and the reason for `seconds` real seconds, over every scene.
#pragma once
#include <string>

#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/script.h"

namespace shell {

// The player's words for what opening the save gave up ("" for nothing).
std::string describeLoss(const eng::SaveLoss& loss);

class SaveNotice : public eng::Script {
    ENG_SCRIPT(SaveNotice)
public:
    eng::Ref<eng::GameObject> panel;   // hidden until needed
    eng::Ref<eng::GameObject> title;   // carries the Text of the notice's title (optional)
    eng::Ref<eng::GameObject> reason;  // carries the Text that gets the reason
    float seconds = 8.0f;              // real seconds the panel stays up
    int shownFailures = 0;             // the store's failures() when the notice last showed one
    bool lossShown = false;            // what opening the save gave up is told once

    void update() override;

private:
    void show(const std::string& heading, const std::string& text);
    double hideAt_ = -1;
};

}  // namespace shell
