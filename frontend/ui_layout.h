// Where the user interface sits on screen, what a pointer hits, and pointer presses on buttons.
// Pure logic over the engine's UI components (no GL), so it can be tested headless.
// Pixels have their origin at the bottom left (y up), like the UiRect anchors.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "engine/runtime.h"

namespace fe {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

struct UiItem {
    eng::GameObject* obj = nullptr;
    Rect rect;
    bool overlay = true;      // false: a camera-mode canvas, drawn behind the 3D scene
    float alpha = 1.0f;       // dimmed under a button that cannot be used
    bool pressed = false;     // under a button held by a pointer
    eng::Button* button = nullptr;   // the control a press on this item goes to (itself or an ancestor)
};

// The shape the scenes' pages are laid out for: landscape 16:9.
inline constexpr float kDesignAspect = 16.0f / 9.0f;

// Every shown UI object, bottom to top: camera-mode canvases, then overlay canvases by sortOrder, each
// depth-first in child order (later children on top). On a screen of another shape than designAspect (4:3,
// 21:9), the widgets of a canvas and of the pages that fill it keep the size they have on that shape, fitted
// inside the screen, and hold to their nearest edges; designAspect 0 places every rectangle by its anchors alone.
std::vector<UiItem> layoutUi(eng::Runtime& rt, int width, int height, float designAspect = kDesignAspect);

// Whether an item takes pointer hits for what lies under it: a panel or picture at least half opaque does, a
// faint overlay (a flash, a tint) does not.
bool blocksPointer(const UiItem& it);

// The usable-or-not control under (x, y): the topmost item whose rectangle holds the point and that belongs
// to a button; null when nothing is there or a panel without a button covers it.
eng::Button* hitTest(const std::vector<UiItem>& items, float x, float y);

// A shown button bound (click, down or up) to an operation of that name, the topmost first; or null.
// With `uncovered`, only one that a press on its middle would reach (not under a panel).
eng::Button* findShownButton(const std::vector<UiItem>& items, const std::string& op, bool uncovered = false);

// Presses by pointer (mouse or finger): down runs the button's onDown, up its onUp and, when the pointer is
// still on the same usable button, onClick. Buttons that are destroyed meanwhile are forgotten.
class PointerRouter {
public:
    bool down(long pointer, eng::Button* b);              // false when b is null or cannot be used
    void up(long pointer, eng::Button* over);            // over: what the pointer is on at release
    void releaseAll();                                    // focus lost: every held button lets go (onUp)
    bool holding(long pointer) const { return held_.count(pointer) > 0; }
    static void click(eng::Button& b);                    // a whole press (down, up, click), as for a key

private:
    std::map<long, std::weak_ptr<eng::Component>> held_;
};

}  // namespace fe
