/*
 * Hands the runtime the game's scene builders, keyed by build index and name, its launch services
 * hook and named getters for class-wide values. The builders are passed as functions, not called,
 * so no scene is built here. The one piece of state changed directly is the My level choice,
 * cleared on registration.
 */
#include "scenes/game.h"

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "menus/my_level_pick.h"
#include "ride/ride_flags.h"
#include "scenes/scenes.h"

namespace scenes {

void registerGame(eng::Runtime& rt) {
    rt.registerScene(0, "Startup", scenes::buildStartup);
    rt.registerScene(1, "Main Menu", scenes::buildMenu);
    rt.registerScene(2, "GamePlay", scenes::buildGameplay);
    rt.registerScene(3, "GamePlay Boat", scenes::buildGameplayBoat);
    rt.registerScene(4, "GamePlay Modern", scenes::buildGameplayModern);
    rt.registerScene(5, "MyGamePlay", scenes::buildMyGamePlay);
    rt.startServices = scenes::startServices;
    menus::MyLevelPick::forget();   // a new launch: no My level chosen yet

    using ride::RideFlags;
    // The getters read their statics when called, so a dump shows the values of that moment, not
    // those at registration.
    rt.addStatic("touch.fail", [] { return RideFlags::touchFail; });
    rt.addStatic("sidedownfial.downfail", [] { return RideFlags::sideDownFail; });
    rt.addStatic("gamecontroller.slidercheck", [] { return RideFlags::sliderCheck; });
    rt.addStatic("PlayerController.shake", [] { return RideFlags::shake; });
    rt.addStatic("GameManagerSlide.HealthCount", [] { return RideFlags::healthCount; });
    rt.addStatic("MyLevelPick.chosen", [] {
        return nlohmann::json{{"level", menus::MyLevelPick::chosen.level}, {"file", menus::MyLevelPick::chosen.file}};
    });
}

}  // namespace scenes
