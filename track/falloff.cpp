#include "track/falloff.h"

#include "engine/reflect_impl.h"
#include "shell/names.h"

namespace track {

namespace {
bool isSlide(const eng::GameObject& o) { return o.tag == shell::tags::Slide; }
}  // namespace

ENG_REFLECT(touch, r) {
    r.field("FailPanel", &touch::FailPanel).field("losepnl", &touch::losepnl);
    r.field("GamePlayButtons", &touch::GamePlayButtons).field("watereffect", &touch::watereffect);
    r.field("downcube", &touch::downcube);
    r.op("levelfail", &touch::levelfail).op("Failed", &touch::Failed);
}

void touch::start() { fail = false; }

// A slide is usually several colliders in a row. Contacts of a frame arrive before its exits, so an exit while
// another slide collider is still inside (passing from one piece to the next) is not a fall.
void touch::onTriggerEnter(eng::GameObject& other) { onTriggerStay(other); }

void touch::onTriggerStay(eng::GameObject& other) {
    if (!isSlide(other)) return;
    fail = false;
    slideFrame_ = rt().time.frame;
}

void touch::onTriggerExit(eng::GameObject& other) {
    if (!isSlide(other)) return;
    if (slideFrame_ != rt().time.frame) fail = true;
}

void touch::update() {
    if (fail) {
        invoke("levelfail", 2);
        watereffect->setActive(false);
    }
    if (!fail) {
        cancelInvoke("levelfail");
        watereffect->setActive(true);
    }
    if (sidedownfial::downfail) {
        invoke("levelfail", 1);
        downcube->setActive(false);
    }
}

// Calls scheduled on the frames before the fail panel came up can fall due in the same frame as Failed;
// once the panel shows they leave it alone rather than putting the lose banner back over it.
void touch::levelfail() {
    if (failShown_) return;
    losepnl->setActive(true);
    invoke("Failed", 3.1);
    GamePlayButtons->setActive(false);
}

void touch::Failed() {
    FailPanel->setActive(true);
    losepnl->setActive(false);
    rt().setTimeScale(0);
    failShown_ = true;
}

ENG_REFLECT(sidedownfial, r) {}

void sidedownfial::onTriggerEnter(eng::GameObject& other) {
    if (isSlide(other)) downfail = true;
}

}  // namespace track
