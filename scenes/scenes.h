// The scene builders, one per scene of the build, and the launch services.
// Each builder creates its scene's objects, attaches the scripts and wires every reference.
#pragma once

namespace eng { class Runtime; }

namespace scenes {

void startServices(eng::Runtime& rt);      // the advertising service's object; survives every load
void buildStartup(eng::Runtime& rt);       // build index 0
void buildMenu(eng::Runtime& rt);          // build index 1, "Main Menu"
void buildGameplay(eng::Runtime& rt);      // build index 2: Classic and Race
void buildGameplayBoat(eng::Runtime& rt);  // build index 3: Boat and Dolphin
void buildGameplayModern(eng::Runtime& rt);// build index 4: Modern
void buildMyGamePlay(eng::Runtime& rt);    // build index 5, "MyGamePlay": My levels

}  // namespace scenes
