// Font::Data, shared by the font's files: text_font.cpp (opening and checking a font, laying out and drawing
// text, with stb_truetype's implementation) and text_font_kerning.cpp (UTF-8 and the kerning tables).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "frontend/text_font.h"

// The font's buffer comes from the heap in the browser and under AddressSanitizer (which then sees any read past
// its end); elsewhere it is mapped, so that the pages never read take no memory.
#if defined(__EMSCRIPTEN__) || defined(__SANITIZE_ADDRESS__)
#define SPLASH_FONT_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPLASH_FONT_ON_HEAP 1
#endif
#endif
#if !defined(SPLASH_FONT_ON_HEAP)
#include <sys/mman.h>
#endif

#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace fe {

// The font's bytes, at their places in the file, read in as they are needed: the tables a label's layout reads
// when the font is opened, each glyph's outline the first time it is drawn. The rest (most of the outlines, the
// names, the glyph names) stays unread: on the desktop those pages of the buffer are never touched and take no
// memory.
struct Font::Data {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    int fd = -1;
    void* mapped = nullptr;              // the buffer: zero pages the system maps in as they are written
    std::vector<unsigned char> owned;    // or the buffer itself
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0, numGlyphs = 0;
    // Kerning: the GPOS pair adjustment subtables, or else the kern table (its offset; 0 for none).
    std::vector<uint64_t> pairTables;
    uint64_t kern = 0;
    // Whether each glyph's outline was read and checked (0 not yet, 1 intact, 2 damaged: drawn as nothing).
    mutable std::vector<unsigned char> glyphChecked;

    ~Data() {
        if (fd >= 0) ::close(fd);
#if !defined(SPLASH_FONT_ON_HEAP)
        if (mapped) munmap(mapped, size);
#endif
    }
    // Big-endian numbers of the file; 0 past its end.
    unsigned u16(uint64_t at) const { return at + 2 <= size ? unsigned(bytes[at]) << 8 | bytes[at + 1] : 0; }
    uint32_t u32(uint64_t at) const { return at + 4 <= size ? uint32_t(u16(at)) << 16 | u16(at + 2) : 0; }
    int s16(uint64_t at) const { return int(int16_t(uint16_t(u16(at)))); }
    bool open(const std::string& path, std::string& error);
    bool fetch(size_t at, size_t len) const;
    struct Table { size_t at = 0, len = 0; };
    bool validate(std::string& why);
    bool validateMetrics(const Table& head, const Table& hhea, const Table& maxp, const Table& hmtx,
                         const Table& loca, const Table& glyf, const Table& cmap, std::string& why);
    bool validateCharMap(const Table& cmap, std::string& why) const;
    void readPairTables(const Table& gpos, const Table& kernTable);
    bool glyphIntact(int glyph, int depth) const;
    bool outlineIntact(size_t g, size_t end, int contours) const;
    bool compositeIntact(size_t g, size_t end, int depth) const;
    bool componentFits(int part, unsigned flags, size_t args) const;
    int kerning(int first, int second) const;
    int coverageIndex(uint64_t coverage, int glyph) const;
    int glyphClass(uint64_t classDef, int glyph) const;
    // A text laid out in lines: whole-pixel pen positions, each glyph's box relative to its line's origin on the
    // baseline, and the boxes' extent above and below.
    struct Glyph { int index, x, x0, y0, x1, y1; };
    struct Line { std::vector<Glyph> glyphs; int minX = 0, maxX = 0; };
    struct Layout { std::vector<Line> lines; int minY = 0, maxY = 0; };
    Layout layOut(const std::string& utf8, int px, float scale, const Metrics& m) const;
};

}  // namespace fe
