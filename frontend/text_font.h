// The labels' font: one TrueType file (its tables read when it is opened, each glyph's outline when it is first
// drawn) read by stb_truetype, which lays out a label (UTF-8, lines broken at '\n', kerning) and rasterises it
// into one byte of coverage a pixel.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace fe {

// The code points of a UTF-8 string. Each maximal ill-formed piece (a stray continuation byte, a truncated,
// overlong or surrogate sequence, a value above U+10FFFF, the bytes C0, C1, F5..FF) becomes one U+FFFD.
std::u32string decodeUtf8(const std::string& s);

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens a font file; false, with `error` saying why, when it cannot be read or is not a TrueType font.
    bool load(const std::string& path, std::string& error);
    void close();
    bool loaded() const;

    // The line metrics in whole pixels for glyphs of `px` pixels to the em: the baseline's depth below a line's
    // top, a line's height (ascender to descender) and the distance from one line's top to the next.
    struct Metrics { int ascent = 0, height = 0, lineskip = 0; };
    Metrics metrics(int px) const;

    // A label's coverage (rows from the top): each line as wide as its glyphs and advances, aligned within the
    // widest (align 0 left, 1 centre, 2 right); a line's height from the font's metrics. A code point the font
    // lacks is drawn as the font's missing-glyph box. Empty (w = h = 0) for no font, an empty label or one too
    // large for a texture.
    struct Coverage { int w = 0, h = 0; std::vector<unsigned char> a; };
    Coverage render(const std::string& utf8, int px, int align) const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

}  // namespace fe
