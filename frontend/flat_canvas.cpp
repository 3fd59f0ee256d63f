// Frames with nothing in 3D (the menu's pages) are kept in a canvas and drawn again only where they changed.
#include <algorithm>
#include <cmath>
#include <functional>

#include "frontend/frontend_impl.h"

namespace fe {

namespace {

// What an item looks like this frame, as one number: a change of it means its rectangle must be drawn again.
uint64_t lookOf(const UiItem& it) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto f = [&mix](float v) { mix(static_cast<uint64_t>(static_cast<int64_t>(std::lround(v * 256.0f)))); };
    auto v4 = [&f](eng::vec4 c) { for (int k = 0; k < 4; ++k) f(c[k]); };
    const eng::GameObject& o = *it.obj;
    mix(o.id());
    f(it.rect.x), f(it.rect.y), f(it.rect.w), f(it.rect.h), f(it.alpha), mix(it.pressed), mix(it.overlay);
    if (auto* r = o.get<eng::UiRect>()) v4(r->color), f(r->corner);
    if (auto* im = o.get<eng::Image>()) v4(im->color), f(im->fillAmount), mix(im->enabled()), mix(std::hash<std::string>()(im->sprite));
    if (auto* t = o.get<eng::Text>()) v4(t->color), f(t->size), mix(t->enabled()), mix(std::hash<std::string>()(t->text));
    if (auto* sl = o.get<eng::Slider>()) f(sl->value), mix(sl->enabled());
    return h;
}

// Whether an item's picture moves by itself (the rolling waves).
bool moving(const UiItem& it) {
    auto* im = it.obj->get<eng::Image>();
    return im && im->enabled() && (im->sprite == "water" || im->sprite == "waves");
}

// The union of rectangles that must be drawn again, each grown by what shadows and outlines reach past it.
struct DirtyRect {
    Rect r{0, 0, 0, 0};
    void grow(const Rect& a) {
        Rect q{a.x - 12, a.y - 12, a.w + 24, a.h + 24};
        if (r.w <= 0) { r = q; return; }
        float x0 = std::min(r.x, q.x), y0 = std::min(r.y, q.y);
        float x1 = std::max(r.x + r.w, q.x + q.w), y1 = std::max(r.y + r.h, q.y + q.h);
        r = {x0, y0, x1 - x0, y1 - y0};
    }
    bool empty() const { return r.w <= 0; }
};

}  // namespace

bool Frontend::Impl::sceneIsFlat() const {
    for (auto* m : rt.renderLists().meshes)
        if (m->enabled() && m->gameObject().activeInHierarchy()) return false;
    for (auto* p : rt.renderLists().particles)
        if (p->enabled() && p->gameObject().activeInHierarchy()) return false;
    return true;
}

bool Frontend::Impl::renderFlat(GLuint target, int w, int h, bool& shown) {
    shown = true;
    if (!sceneIsFlat() || !canvas.make(w, h)) {
        canvasValid = false;
        return false;
    }
    std::vector<UiItem> items = layoutUi(rt, w, h);
    std::vector<uint64_t> looks(items.size());
    for (size_t i = 0; i < items.size(); ++i) looks[i] = lookOf(items[i]);
    glm::mat4 viewNow = scene.viewProjection(rt, w, h);
    double now = rt.time.realtime;
    bool motion = now - lastMotion >= 1.0 / 20 || now < lastMotion;   // the waves roll slowly: 20 steps a second
    DirtyRect dirty;
    bool whole = !canvasValid || looks.size() != lastLooks.size() || viewNow != lastView;
    if (!whole) {
        std::vector<Rect> before = std::move(lastRects);
        for (size_t i = 0; i < items.size(); ++i) {
            if (looks[i] != lastLooks[i]) {
                dirty.grow(items[i].rect);
                if (i < before.size()) dirty.grow(before[i]);
            }
            if (motion && moving(items[i])) dirty.grow(items[i].rect);
        }
    }
    lastRects.clear();
    for (auto& it : items) lastRects.push_back(it.rect);
    lastLooks = std::move(looks);
    lastView = viewNow;
    if (motion) lastMotion = now;
    if (!whole && dirty.empty()) {
        shown = false;
        redrawn = 0;
        return true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, canvas.fbo);
    glViewport(0, 0, w, h);
    if (!whole) {
        const Rect& d = dirty.r;
        glEnable(GL_SCISSOR_TEST);
        int x0 = std::max(0, static_cast<int>(std::floor(d.x))), y0 = std::max(0, static_cast<int>(std::floor(d.y)));
        int x1 = std::min(w, static_cast<int>(std::ceil(d.x + d.w))), y1 = std::min(h, static_cast<int>(std::ceil(d.y + d.h)));
        glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        redrawn = std::max(0, x1 - x0) * std::max(0, y1 - y0);
    } else {
        redrawn = w * h;
    }
    drawLayers(items, w, h);
    glDisable(GL_SCISSOR_TEST);
    canvasValid = true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return true;
}

}  // namespace fe
