#include "frontend/ui_layout.h"

#include <algorithm>

namespace fe {
namespace {

using eng::vec2;

bool hasCanvasAncestor(const eng::GameObject& o) {
    for (auto* p = o.parent(); p; p = p->parent())
        if (p->get<eng::Canvas>()) return true;
    return false;
}

bool usable(const eng::Button& b) { return b.interactable && b.enabled(); }

// The size of the largest rectangle of the design's shape inside a screen of w x h: what a page laid out for
// that shape covers there.
struct Design { float w, h; };
Design designOf(float w, float h, float aspect) {
    if (aspect <= 0 || w <= 0 || h <= 0) return {w, h};
    return w > h * aspect ? Design{h * aspect, h} : Design{w, w / aspect};
}

// One axis of a widget placed on a full-screen frame of another shape than the design's: it keeps the length it
// has on the design's shape and holds to the edge it sits nearest (the middle when it sits about the middle), so
// that its labels keep their size and its margins their width. A widget that spans (nearly) the whole frame
// stretches with it.
void placeAxis(float a, float b, float start, float len, float design, float& outStart, float& outLen) {
    if (design >= len - 0.5f || b - a >= 0.9f) {
        outStart = start + a * len;
        outLen = (b - a) * len;
        return;
    }
    float size = (b - a) * design, centre = (a + b) * 0.5f;
    outLen = size;
    if (centre < 0.4f) outStart = start + a * design;
    else if (centre > 0.6f) outStart = start + len - (1.0f - b) * design - size;
    else outStart = start + len * 0.5f + (a - 0.5f) * design;
}

// frame: `parent` is the whole canvas (the canvas itself, or a page that fills it), laid out for `design`.
void walk(eng::GameObject& o, Rect parent, bool overlay, float alpha, bool pressed, eng::Button* button,
          std::vector<UiItem>& out, bool isCanvas, bool frame, Design design) {
    if (!o.activeSelf()) return;
    Rect r = parent;
    bool isFrame = isCanvas || frame;   // a rectangle-less object passes its parent's frame on
    if (!isCanvas)
        if (auto* ur = o.get<eng::UiRect>()) {
            vec2 mn = ur->anchorMin, mx = ur->anchorMax;
            if (frame) {
                placeAxis(mn.x, mx.x, parent.x, parent.w, design.w, r.x, r.w);
                placeAxis(mn.y, mx.y, parent.y, parent.h, design.h, r.y, r.h);
            } else {
                r.x = parent.x + mn.x * parent.w;
                r.y = parent.y + mn.y * parent.h;
                r.w = (mx.x - mn.x) * parent.w;
                r.h = (mx.y - mn.y) * parent.h;
            }
            isFrame = frame && mn == vec2(0.0f) && mx == vec2(1.0f);
        }
    if (auto* b = o.get<eng::Button>()) {
        button = b;
        if (!usable(*b)) alpha *= 0.45f;
        pressed = pressed || b->pressed;
    }
    out.push_back(UiItem{&o, r, overlay, alpha, pressed, button});
    for (auto* c : o.children()) walk(*c, r, overlay, alpha, pressed, button, out, false, isFrame, design);
}

}  // namespace

std::vector<UiItem> layoutUi(eng::Runtime& rt, int width, int height, float designAspect) {
    std::vector<eng::Canvas*> canvases;
    for (auto* c : rt.renderLists().canvases)
        if (c->enabled() && c->gameObject().activeInHierarchy() && !hasCanvasAncestor(c->gameObject()))
            canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(), [](eng::Canvas* a, eng::Canvas* b) {
        bool ao = a->renderMode == eng::Canvas::RenderMode::Overlay, bo = b->renderMode == eng::Canvas::RenderMode::Overlay;
        if (ao != bo) return !ao;   // camera-mode canvases first (behind)
        return a->sortOrder < b->sortOrder;
    });
    std::vector<UiItem> out;
    Rect screen{0, 0, float(width), float(height)};
    const Design design = designOf(screen.w, screen.h, designAspect);
    for (auto* c : canvases)
        walk(c->gameObject(), screen, c->renderMode == eng::Canvas::RenderMode::Overlay, 1.0f, false, nullptr, out, true,
             true, design);
    return out;
}

bool blocksPointer(const UiItem& it) {
    // At least half opaque: a faint overlay (a flash, a tint) shows what is under it and lets presses through.
    if (auto* img = it.obj->get<eng::Image>(); img && img->enabled() && img->color.w * it.alpha >= 0.5f) return true;
    if (auto* ur = it.obj->get<eng::UiRect>(); ur && ur->color.w * it.alpha >= 0.5f) return true;
    return it.obj->get<eng::Slider>() != nullptr;
}

eng::Button* hitTest(const std::vector<UiItem>& items, float x, float y) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->rect.contains(x, y)) continue;
        if (it->button && it->button->gameObject().activeInHierarchy()) return it->button;
        if (blocksPointer(*it)) return nullptr;
    }
    return nullptr;
}

eng::Button* findShownButton(const std::vector<UiItem>& items, const std::string& op, bool uncovered) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* b = it->obj->get<eng::Button>();
        if (!b || it->button != b) continue;
        bool bound = false;
        for (auto* list : {&b->onClick, &b->onDown, &b->onUp})
            for (auto& bind : *list) bound = bound || bind.op == op;
        if (!bound) continue;
        if (uncovered && hitTest(items, it->rect.x + it->rect.w / 2, it->rect.y + it->rect.h / 2) != b) continue;
        return b;
    }
    return nullptr;
}

bool PointerRouter::down(long pointer, eng::Button* b) {
    if (!b || !usable(*b) || !b->gameObject().activeInHierarchy()) return false;
    up(pointer, nullptr);   // a pointer holds one button at a time
    held_[pointer] = b->weak_from_this();
    b->pressed = true;
    b->gameObject().runtime().runBindings(b->onDown);
    return true;
}

void PointerRouter::up(long pointer, eng::Button* over) {
    auto it = held_.find(pointer);
    if (it == held_.end()) return;
    auto keep = it->second.lock();
    held_.erase(it);
    if (!keep || keep->removed()) return;
    auto* b = static_cast<eng::Button*>(keep.get());
    b->pressed = false;
    eng::Runtime& rt = b->gameObject().runtime();
    rt.runBindings(b->onUp);
    if (over == b && !keep->removed() && usable(*b) && b->gameObject().activeInHierarchy()) rt.runBindings(b->onClick);
}

void PointerRouter::releaseAll() {
    std::vector<long> ids;
    for (auto& [id, w] : held_) ids.push_back(id);
    for (long id : ids) up(id, nullptr);
}

void PointerRouter::click(eng::Button& b) {
    if (!usable(b) || !b.gameObject().activeInHierarchy()) return;
    std::weak_ptr<eng::Component> keep = b.weak_from_this();
    eng::Runtime& rt = b.gameObject().runtime();
    rt.runBindings(b.onDown);
    if (!keep.expired()) rt.runBindings(b.onUp);
    if (!keep.expired()) rt.runBindings(b.onClick);
}

}  // namespace fe
