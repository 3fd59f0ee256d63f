#include "ride/scene_composition.h"

#include <algorithm>

#include "shell/keys.h"

ENG_REFLECT(ModeOnly, r) { r.field("modes", &ModeOnly::modes).field("objects", &ModeOnly::objects); }
ENG_REFLECT(ModeTag, r) {
    r.field("modes", &ModeTag::modes)
        .field("tagInModes", &ModeTag::tagInModes)
        .field("tagOtherwise", &ModeTag::tagOtherwise)
        .field("objects", &ModeTag::objects);
}
ENG_REFLECT(ControlChoicePanel, r) {
    r.field("popup", &ControlChoicePanel::popup).field("gameplaybtns", &ControlChoicePanel::gameplaybtns);
    r.op("Select_control", &ControlChoicePanel::Select_control);
}

bool modeListed(const std::vector<int>& modes) {
    int mode = shell::get(shell::keys::Mode);
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

void ModeOnly::awake() {
    bool on = modeListed(modes);
    for (auto& o : objects)
        if (eng::GameObject* g = o.get()) g->setActive(on);
}

void ModeTag::awake() {
    const std::string& tag = modeListed(modes) ? tagInModes : tagOtherwise;
    for (auto& o : objects)
        if (eng::GameObject* g = o.get()) g->tag = tag;
}

void ControlChoicePanel::Select_control(int value) {
    popup->setActive(false);
    if (eng::GameObject* b = gameplaybtns.get()) b->setActive(true);
    eng::rt().setTimeScale(1);
}
