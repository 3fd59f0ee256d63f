#include "scenes/game.h"

#include "engine/runtime.h"

namespace game {

void registerGame(eng::Runtime& rt) {
    // Placeholder scenes until the real ones are built: each only announces itself.
    const char* names[] = {"Startup", "Main Menu", "GamePlay", "GamePlay Boat", "GamePlay Modern"};
    for (int i = 0; i < 5; ++i)
        rt.registerScene(i, names[i], [i](eng::Runtime& r) {
            r.create("SceneRoot");
            r.log.write("Scene " + std::to_string(i) + " built");
        });
}

}  // namespace game
