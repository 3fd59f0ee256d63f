// Labels' textures: the box a label is drawn over.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include "frontend/text.h"

namespace {

struct Texel { int x, y; unsigned char r, g, b, a; };

TEST(Text, TheInkBoxHoldsEveryTexelWithAGlyphOutlineOrShadowAndNoMore) {
    const int W = 7, H = 5;
    struct Case { const char* what; std::vector<Texel> texels; fe::TextCache::Box box; };
    const Case cases[] = {
        {"nothing", {}, {0, 0, 0, 0}},
        {"opacity alone is no ink", {{3, 2, 0, 0, 0, 255}}, {0, 0, 0, 0}},
        {"one glyph texel", {{3, 2, 200, 200, 0, 255}}, {3, 2, 4, 3}},
        {"the corners", {{0, 0, 1, 0, 0, 255}, {6, 4, 0, 0, 1, 255}}, {0, 0, 7, 5}},
        {"outline left of the glyph, shadow below right",
         {{2, 1, 0, 90, 0, 255}, {3, 2, 255, 255, 0, 255}, {5, 3, 0, 0, 40, 255}}, {2, 1, 6, 4}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> rgba(W * H * 4, 0);
        for (const Texel& t : c.texels) {
            unsigned char* p = &rgba[(t.y * W + t.x) * 4];
            p[0] = t.r, p[1] = t.g, p[2] = t.b, p[3] = t.a;
        }
        fe::TextCache::Box b = fe::TextCache::inkBox(rgba, W, H);
        EXPECT_EQ(b.x0, c.box.x0) << c.what;
        EXPECT_EQ(b.y0, c.box.y0) << c.what;
        EXPECT_EQ(b.x1, c.box.x1) << c.what;
        EXPECT_EQ(b.y1, c.box.y1) << c.what;
    }
}

}  // namespace
#endif
