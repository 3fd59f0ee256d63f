// Pixel statistics over regions of a captured picture (pixels from the bottom left, like the UI).
#pragma once
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/math.h"
#include "frontend/png.h"
#include "frontend/ui_layout.h"

namespace fetest {

inline eng::vec3 pixel(const fe::Image8& img, int x, int y) {   // y from the bottom
    const uint8_t* p = img.at(x, img.height - 1 - y);
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f};
}

// The share of pixels in r (shrunk by `inset` on each side) within `tol` of colour c.
inline float shareNear(const fe::Image8& img, fe::Rect r, eng::vec3 c, float tol = 0.12f, float inset = 0.1f) {
    int x0 = std::max(0, int(r.x + r.w * inset)), x1 = std::min(img.width - 1, int(r.x + r.w * (1 - inset)));
    int y0 = std::max(0, int(r.y + r.h * inset)), y1 = std::min(img.height - 1, int(r.y + r.h * (1 - inset)));
    int n = 0, hit = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x, ++n)
            if (glm::length(pixel(img, x, y) - c) < tol) ++hit;
    return n ? float(hit) / n : 0.0f;
}

inline eng::vec3 meanColor(const fe::Image8& img, fe::Rect r) {
    eng::vec3 sum(0.0f);
    int n = 0;
    for (int y = std::max(0, int(r.y)); y < std::min(img.height, int(r.y + r.h)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(img.width, int(r.x + r.w)); ++x, ++n) sum += pixel(img, x, y);
    return n ? sum / float(n) : sum;
}

// Not blank: the picture has a spread of brightness and many distinct colours.
inline bool looksBusy(const fe::Image8& img) {
    double s = 0, s2 = 0;
    int n = 0, distinct = 0;
    static bool seen[4096];
    std::fill(std::begin(seen), std::end(seen), false);
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2, ++n) {
            const uint8_t* p = img.at(x, y);
            double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            s += l;
            s2 += l * l;
            int q = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
            if (!seen[q]) { seen[q] = true; ++distinct; }
        }
    double sd = std::sqrt(std::max(0.0, s2 / n - (s / n) * (s / n)));
    return sd > 12 && distinct > 40;
}

}  // namespace fetest
