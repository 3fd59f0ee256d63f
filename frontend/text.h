// Text labels: DejaVu Sans found at run time, rendered by stb_truetype into cached textures that the UI shader
// tints. A label's texture holds three coverages: the glyphs (red), the glyphs widened by a dark outline
// (green) and a drop shadow below and to the right (blue), inside a margin of `pad` pixels, so that a light
// label with its outline and shadow is one quad and one texture read per pixel.
#pragma once
#include "frontend/gl_api.h"
#include "frontend/text_font.h"

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace fe {

// The font file to use: $SPLASHRIDE_FONT, else DejaVu Sans (bold first) in the usual font folders.
// "" when there is none; `looked` says where it looked.
std::string findFont(std::string& looked);

class TextCache {
public:
    // w and h include the margin; ink is the box of the texels that hold any glyph, outline or shadow (x0, y0
    // inclusive, x1, y1 exclusive; rows from the top), so that a label is drawn over no more than it covers.
    struct Box { int x0 = 0, y0 = 0, x1 = 0, y1 = 0; };
    struct Tex { GLuint id = 0; int w = 0, h = 0, pad = 0; Box ink; mutable GLint filter = 0; };
    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    // Finds and opens the font; false, with a message, when there is none or it cannot be read (text is then
    // not drawn).
    bool init(std::string& error);
    void release();
    bool ready() const { return font_.loaded(); }
    // The texture of a label at a pixel height (rounded to a step); id 0 when it cannot be made.
    const Tex& get(const std::string& text, int pixelHeight, int align);
    void endFrame();                        // forgets labels unused for a while
    // The box of the texels of an RGBA image (rows from the top) with a glyph, outline or shadow in them (red,
    // green or blue); empty (all zero) when there is none.
    static Box inkBox(const std::vector<unsigned char>& rgba, int w, int h);
    // Binds a label's texture to the active unit, filtered as asked (GL_NEAREST or GL_LINEAR).
    void filter(const Tex& t, GLint how);
    // The outline's width and the shadow's offset, in pixels, for glyphs `height` pixels tall.
    static float outlineWidth(float height) { return std::max(1.0f, height * 0.035f); }
    static float shadowOffset(float height) { return std::max(1.0f, height * 0.06f); }

private:
    Font font_;
    struct Entry { Tex tex; int lastUsed = 0; };
    std::unordered_map<std::string, Entry> cache_;
    int frame_ = 0;
    Tex none_;
};

}  // namespace fe
