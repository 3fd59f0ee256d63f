#include "scenes/hud.h"

#include "scenes/widgets.h"

namespace scenes::hud {

Counters counters(eng::Runtime& rt, eng::GameObject& hud) {
    struct Counter { const char* name; const char* caption; const char* start; float from, to; };
    // The coins: the bank (all coins saved) and this ride's pick-ups, on the left; the rider's state on the right,
    // beside the pause button; the middle of the top edge is left to the progress bar where a level has one.
    const Counter row[5] = {{"CoinsText", "COIN BANK", "0", 0.01f, 0.125f},
                            {"RideCoinsText", "COINS THIS RIDE", "0", 0.135f, 0.25f},
                            {"BalloonsText", "BALLOONS", "0", 0.26f, 0.355f},
                            {"HealthText", "HEALTH", "5", 0.695f, 0.79f},
                            {"HurdlesText", "LIVES", "6", 0.8f, 0.895f}};
    const float bottom = 0.865f, top = 0.985f, split = bottom + (top - bottom) * 0.38f;
    const eng::vec4 plate{0.04f, 0.1f, 0.28f, 0.62f}, number{1, 1, 1, 1}, caption{1.0f, 0.87f, 0.35f, 1};
    eng::GameObject& plates = rt.create("Plates", &hud);   // drawn first: under the numbers
    eng::GameObject& captions = rt.create("Captions", &hud);
    eng::Text* made[5] = {};
    for (int i = 0; i < 5; ++i) {
        const Counter& c = row[i];
        widgets::rect(rt, std::string(c.caption) + " plate", plates, {c.from, bottom}, {c.to, top}, plate, 0.25f);
        widgets::label(rt, c.caption, captions, {c.from + 0.005f, bottom + 0.004f}, {c.to - 0.005f, split}, c.caption,
                       caption, 0.78f);
        made[i] = &widgets::label(rt, c.name, hud, {c.from, split - 0.004f}, {c.to, top - 0.006f}, c.start, number,
                                  0.92f);
    }
    return {made[0], made[3], made[1], made[2], made[4]};
}

}  // namespace scenes::hud
