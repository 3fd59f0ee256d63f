#include "scenes/hud.h"

#include "scenes/widgets.h"

namespace scenes::hud {

Counters counters(eng::Runtime& rt, eng::GameObject& hud) {
    struct Counter { const char* name; const char* caption; const char* start; float from, to; };
    // Two small plates in the top corners, the middle third of the view left clear: the coins of this ride (they
    // pay at the finish), the silver rings of every ride (they only count) and the balloons on the left; the
    // rider's state on the right, beside the pause button.
    struct Plate { const char* name; float from, to; };
    const Plate plateAt[2] = {{"Pick-ups plate", kPickups.min.x, kPickups.max.x}, {"Rider plate", kRider.min.x, kRider.max.x}};
    const Counter row[5] = {{"RideCoinsText", "COINS", "0", 0.0f, 0.27f},
                            {"CoinsText", "ALL-TIME RINGS", "0", 0.27f, 0.69f},
                            {"BalloonsText", "BALLOONS", "0", 0.69f, 1.0f},
                            {"HealthText", "HEALTH", "5", 0.0f, 0.5f},
                            {"HurdlesText", "LIVES", "6", 0.5f, 1.0f}};
    const float bottom = kPickups.min.y, top = kPickups.max.y, split = bottom + (top - bottom) * 0.36f;
    const eng::vec4 plate{0.04f, 0.1f, 0.28f, 0.55f}, number{1, 1, 1, 1}, caption{1.0f, 0.87f, 0.35f, 1};
    eng::GameObject& plates = rt.create("Plates", &hud);   // drawn first: under the numbers
    for (const Plate& p : plateAt) widgets::rect(rt, p.name, plates, {p.from, bottom}, {p.to, top}, plate, 0.25f);
    eng::GameObject& captions = rt.create("Captions", &hud);
    eng::Text* made[5] = {};
    for (int i = 0; i < 5; ++i) {
        const Counter& c = row[i];
        const Plate& p = plateAt[i < 3 ? 0 : 1];
        float from = p.from + (p.to - p.from) * c.from, to = p.from + (p.to - p.from) * c.to;
        widgets::label(rt, c.caption, captions, {from + 0.004f, bottom + 0.006f}, {to - 0.004f, split}, c.caption,
                       caption, 0.8f);
        made[i] = &widgets::label(rt, c.name, hud, {from, split - 0.004f}, {to, top - 0.004f}, c.start, number, 0.92f);
    }
    return {made[1], made[3], made[0], made[2], made[4]};
}

}  // namespace scenes::hud
