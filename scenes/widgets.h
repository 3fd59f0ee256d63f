// The UI-builder kit of every scene: canvases, rectangles, panels, labels and buttons placed by anchors (0..1 of
// the parent), always as (runtime, name, parent, min, max, then what the widget shows). Every button has a
// child "Label" at index 0: the menu's buttons on a background image, the ride's on a flat rounded fill.
#pragma once
#include <string>

#include "engine/runtime.h"

namespace scenes::widgets {

using eng::vec2;
using eng::vec4;

// A bright palette that reads on a phone-size landscape screen.
namespace colors {
inline const vec4 sky{0.35f, 0.75f, 1.0f, 1.0f};
inline const vec4 deep{0.05f, 0.35f, 0.75f, 0.96f};
inline const vec4 card{1.0f, 1.0f, 1.0f, 1.0f};   // cards are opaque: nothing shows through their text
inline const vec4 orange{1.0f, 0.55f, 0.1f, 1.0f};
inline const vec4 green{0.2f, 0.8f, 0.3f, 1.0f};
inline const vec4 red{0.95f, 0.25f, 0.25f, 1.0f};
inline const vec4 yellow{1.0f, 0.85f, 0.1f, 1.0f};
inline const vec4 purple{0.6f, 0.35f, 0.95f, 1.0f};
inline const vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
inline const vec4 ink{0.08f, 0.12f, 0.25f, 1.0f};
inline const vec4 dim{0.0f, 0.0f, 0.0f, 0.6f};
}  // namespace colors

eng::GameObject& canvas(eng::Runtime& rt, const std::string& name, eng::Canvas::RenderMode mode, int sortOrder = 0);

// A rectangle with an optional flat fill (alpha 0 draws nothing) and rounded corners.
eng::GameObject& rect(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                      vec4 fill = {1, 1, 1, 0}, float corner = 0.0f);

// A rectangle with a background image (sprite "" is a plain fill).
eng::GameObject& panel(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                       vec4 color, bool active = true, const std::string& sprite = "");

eng::Text& label(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                 const std::string& text, vec4 color = colors::white, float size = 0.6f);

eng::Button& button(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                    const std::string& text, vec4 color = colors::orange, const std::string& sprite = "button");

// The text of a rectangle that already exists (a filled card, a counter cell).
eng::Text& textOn(eng::GameObject& o, const std::string& text, float size = 0.5f, vec4 color = colors::white);

// The in-ride look: a flat blue rounded rectangle, its "Label" filling it.
eng::Button& flatButton(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                        const std::string& text, float textSize = 0.5f);

// A loading bar: a white track at [mn, mx] holding the orange fill "LoadingBar" (fill 0), and the percentage
// label "LoadingText" at [textMin, textMax] of the same parent.
struct LoadingBar {
    eng::GameObject* bar;
    eng::GameObject* text;
};
LoadingBar loadingBar(eng::Runtime& rt, eng::GameObject& parent, vec2 mn, vec2 mx, vec2 textMin, vec2 textMax);

// The script that fills such a bar (shell::Loading, shell::NewLOad) on `panel`: from empty, `speed` per second.
template <class Filler>
Filler& fillBar(eng::GameObject& panel, const LoadingBar& bar, float speed) {
    auto& f = panel.add<Filler>();
    f.loadingbar = bar.bar;
    f.textindicator = bar.text;
    f.currentamount = 0;
    f.speed = speed;
    return f;
}

// A grid cell of `cols` x `rows` inside [mn, mx]; row 0 is the top row.
void cell(int index, int cols, int rows, vec2 mn, vec2 mx, vec2& outMin, vec2& outMax, float gap = 0.02f);

}  // namespace scenes::widgets
