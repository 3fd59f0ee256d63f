#include "frontend/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace fe {
namespace {

using eng::vec2;

// A canvas nested in another is reached by the walk from the outer one; starting from it as well
// would list its objects twice.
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
// has on the design's shape, and its block (the row or column of like widgets it belongs to, [blockA, blockB])
// holds to the edge it sits nearest (the middle when it sits about the middle), so that labels keep their size,
// margins their width and a grid its spacing. A block that spans (nearly) the whole frame stretches with it.
void placeAxis(float a, float b, float blockA, float blockB, float start, float len, float design, float& outStart,
               float& outLen) {
    if (design >= len - 0.5f || blockB - blockA >= 0.9f) {
        outStart = start + a * len;
        outLen = (b - a) * len;
        return;
    }
    float centre = (blockA + blockB) * 0.5f, blockStart;
    if (centre < 0.4f) blockStart = start + blockA * design;
    else if (centre > 0.6f) blockStart = start + len - (1.0f - blockB) * design - (blockB - blockA) * design;
    else blockStart = start + len * 0.5f + (blockA - 0.5f) * design;
    outLen = (b - a) * design;
    outStart = blockStart + (a - blockA) * design;
}

// The blocks of a frame's children along one axis (0: x, 1: y): widgets of one length there, each less than its
// own length from the next, form one block (the cells of a grid's row or column); any other widget is its own.
struct Block { float a, b; };
std::vector<Block> blocksOf(const std::vector<eng::GameObject*>& kids, int axis) {
    std::vector<Block> out(kids.size(), Block{0, 0});
    std::vector<size_t> order;
    for (size_t i = 0; i < kids.size(); ++i)
        if (auto* ur = kids[i]->get<eng::UiRect>()) {
            out[i] = {ur->anchorMin[axis], ur->anchorMax[axis]};
            order.push_back(i);
        }
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return out[x].a < out[y].a; });
    std::vector<Block> own = out;
    for (size_t i : order) {
        const float len = own[i].b - own[i].a;
        if (len <= 0) continue;
        // Grow i's block over the like widgets that chain on from it, then give every member the whole block.
        std::vector<size_t> members{i};
        Block block = own[i];
        for (size_t j : order) {
            const float lj = own[j].b - own[j].a;
            if (j == i || std::abs(lj - len) > 1e-3f) continue;
            if (own[j].a <= block.b + len && own[j].b >= block.a - len) {
                block = {std::min(block.a, own[j].a), std::max(block.b, own[j].b)};
                members.push_back(j);
            }
        }
        for (size_t m : members) {
            out[m].a = std::min(out[m].a, block.a);
            out[m].b = std::max(out[m].b, block.b);
        }
    }
    return out;
}

// frame: `parent` is the whole canvas (the canvas itself, or a page that fills it), laid out for `design`; block:
// this widget's block on such a frame (its own anchors when it has none).
void walk(eng::GameObject& o, Rect parent, bool overlay, float alpha, bool pressed, eng::Button* button,
          std::vector<UiItem>& out, bool isCanvas, bool frame, Design design, vec2 blockMin, vec2 blockMax) {
    if (!o.activeSelf()) return;
    Rect r = parent;
    bool isFrame = isCanvas || frame;   // a rectangle-less object passes its parent's frame on
    if (!isCanvas)
        if (auto* ur = o.get<eng::UiRect>()) {
            vec2 mn = ur->anchorMin, mx = ur->anchorMax;
            if (frame) {
                placeAxis(mn.x, mx.x, blockMin.x, blockMax.x, parent.x, parent.w, design.w, r.x, r.w);
                placeAxis(mn.y, mx.y, blockMin.y, blockMax.y, parent.y, parent.h, design.h, r.y, r.h);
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
    const std::vector<eng::GameObject*>& kids = o.children();
    const bool reshaped = isFrame && (design.w < r.w - 0.5f || design.h < r.h - 0.5f);
    std::vector<Block> bx, by;
    if (reshaped) {
        bx = blocksOf(kids, 0);
        by = blocksOf(kids, 1);
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        vec2 mn(0.0f), mx(1.0f);
        if (reshaped) {
            mn = {bx[i].a, by[i].a};
            mx = {bx[i].b, by[i].b};
        }
        walk(*kids[i], r, overlay, alpha, pressed, button, out, false, isFrame, design, mn, mx);
    }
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
             true, design, vec2(0.0f), vec2(1.0f));
    return out;
}

bool blocksPointer(const UiItem& it) {
    // At least half opaque: a faint overlay (a flash, a tint) shows what is under it and lets presses through.
    if (auto* img = it.obj->get<eng::Image>(); img && img->enabled() && img->color.w * it.alpha >= 0.5f) return true;
    if (auto* ur = it.obj->get<eng::UiRect>(); ur && ur->color.w * it.alpha >= 0.5f) return true;
    // A slider blocks whatever its opacity.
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
        // Asks hitTest about the rectangle's middle; a child of the button lying there still
        // counts, since it carries the same button.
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
    // The entry goes before any binding runs, so the pointer already counts as free if a binding
    // comes back to the router.
    held_.erase(it);
    if (!keep || keep->removed()) return;
    auto* b = static_cast<eng::Button*>(keep.get());
    b->pressed = false;
    eng::Runtime& rt = b->gameObject().runtime();
    rt.runBindings(b->onUp);
    // onUp may have removed or disabled the button, so its state is checked again; `keep` holds
    // the component's memory until then.
    if (over == b && !keep->removed() && usable(*b) && b->gameObject().activeInHierarchy()) rt.runBindings(b->onClick);
}

void PointerRouter::releaseAll() {
    // up() erases from held_, which would invalidate a loop running over the map itself, so the
    // ids are copied first.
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
