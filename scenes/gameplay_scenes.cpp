// Placeholder gameplay scenes; the real ones replace this file.
#include "engine/runtime.h"
#include "scenes/scenes.h"

namespace scenes {

namespace {
void placeholder(eng::Runtime& rt, const char* what) {
    rt.create("Gameplay");
    rt.log.write(std::string(what) + " gameplay scene (placeholder)");
}
}  // namespace

void buildGameplay(eng::Runtime& rt) { placeholder(rt, "Classic and Race"); }
void buildGameplayBoat(eng::Runtime& rt) { placeholder(rt, "Boat and Dolphin"); }
void buildGameplayModern(eng::Runtime& rt) { placeholder(rt, "Modern"); }
void buildMyGamePlay(eng::Runtime& rt) { placeholder(rt, "My levels"); }

}  // namespace scenes
