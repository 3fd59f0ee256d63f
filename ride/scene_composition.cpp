#include "ride/scene_composition.h"

#include <algorithm>

#include "engine/spline.h"
#include "ride/ride_util.h"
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

ENG_REFLECT(OpponentStart, r) {
    r.field("opponent", &OpponentStart::opponent).field("speed", &OpponentStart::speed).field("modes", &OpponentStart::modes);
    r.op("go", &OpponentStart::go);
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

void OpponentStart::go() {
    if (modeListed(modes)) ride::followerOf(opponent).speed = speed;
}
