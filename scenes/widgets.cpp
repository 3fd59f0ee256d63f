/*
 * Builds interface objects in layers. The basic helpers each create one named object under a
 * parent and attach its rectangle, fill, image or text; labels, buttons and the loading bar are
 * composed from those. Anchors are fractions of the direct parent, so a nested piece scales with
 * whatever holds it. Nothing is kept here between calls: the runtime creates the objects and
 * callers get references to them or their components.
 */
#include "scenes/widgets.h"

namespace scenes::widgets {

eng::GameObject& canvas(eng::Runtime& rt, const std::string& name, eng::Canvas::RenderMode mode, int sortOrder) {
    eng::GameObject& c = rt.create(name);
    auto& cv = c.add<eng::Canvas>();
    cv.renderMode = mode;
    cv.sortOrder = sortOrder;
    c.add<eng::UiRect>(vec2(0), vec2(1));
    return c;
}

eng::GameObject& rect(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx, vec4 fill,
                      float corner) {
    eng::GameObject& o = rt.create(name, &parent);
    o.add<eng::UiRect>(mn, mx, fill).corner = corner;
    return o;
}

eng::Text& textOn(eng::GameObject& o, const std::string& text, float size, vec4 color) {
    auto& t = o.add<eng::Text>();
    t.text = text;
    t.size = size;
    t.color = color;
    return t;
}

eng::GameObject& panel(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                       vec4 color, bool active, const std::string& sprite) {
    eng::GameObject& p = rt.create(name, &parent);
    p.add<eng::UiRect>(mn, mx);
    auto& img = p.add<eng::Image>();
    img.color = color;
    img.sprite = sprite;
    // Switched off last, when the rectangle and image are already attached.
    if (!active) p.setActive(false);
    return p;
}

eng::Text& label(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                 const std::string& text, vec4 color, float size) {
    return textOn(rect(rt, name, parent, mn, mx), text, size, color);
}

eng::Button& button(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                    const std::string& text, vec4 color, const std::string& sprite) {
    eng::GameObject& b = panel(rt, name, parent, mn, mx, color, true, sprite);
    // The rectangle is sure to exist because panel() has just added it.
    b.get<eng::UiRect>()->corner = 0.25f;
    label(rt, "Label", b, vec2(0.05f, 0.1f), vec2(0.95f, 0.9f), text, colors::white, 0.55f);
    return b.add<eng::Button>();
}

eng::Button& flatButton(eng::Runtime& rt, const std::string& name, eng::GameObject& parent, vec2 mn, vec2 mx,
                        const std::string& text, float textSize) {
    eng::GameObject& b = rect(rt, name, parent, mn, mx, {0.1f, 0.45f, 0.9f, 1.0f}, 0.3f);
    label(rt, "Label", b, {0, 0}, {1, 1}, text, colors::white, textSize);
    return b.add<eng::Button>();
}

// Cells are numbered left to right, then downwards; y grows upwards, so rows are measured down
// from mx.y. Half the gap comes off each side, leaving a full gap between neighbours. With index
// 4, 3 columns, 2 rows, the unit square and gap 0.02, c and r are both 1, giving about (0.343,
// 0.01) to (0.657, 0.49). Both cols and rows must be above zero.
void cell(int index, int cols, int rows, vec2 mn, vec2 mx, vec2& outMin, vec2& outMax, float gap) {
    int c = index % cols, r = index / cols;
    float w = (mx.x - mn.x) / static_cast<float>(cols), h = (mx.y - mn.y) / static_cast<float>(rows);
    outMin = vec2(mn.x + w * static_cast<float>(c) + gap / 2, mx.y - h * static_cast<float>(r + 1) + gap / 2);
    outMax = vec2(mn.x + w * static_cast<float>(c + 1) - gap / 2, mx.y - h * static_cast<float>(r) - gap / 2);
}

LoadingBar loadingBar(eng::Runtime& rt, eng::GameObject& parent, vec2 mn, vec2 mx, vec2 textMin, vec2 textMax) {
    eng::GameObject& back = panel(rt, "LoadingBarBack", parent, mn, mx, colors::white);
    // As a child of the track with anchors 0 to 1, the fill covers it exactly; progress shows
    // through fillAmount, not through resizing.
    eng::GameObject& bar = panel(rt, "LoadingBar", back, vec2(0), vec2(1), colors::orange);
    bar.get<eng::Image>()->fillAmount = 0;
    eng::Text& pct = label(rt, "LoadingText", parent, textMin, textMax, "0%", colors::white, 0.8f);
    return {&bar, &pct.gameObject()};
}

}  // namespace scenes::widgets
