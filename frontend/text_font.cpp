#include "frontend/text_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/text_font_data.h"

// stb_truetype trusts the offsets inside a font; Font::load checks the tables it follows first (see validate()), and
// reads the kerning itself (Data::kerning), so stb's asserts (on a cmap format or a composite glyph it does not
// handle) are never reached.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_assert(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace fe {

Font::Font() = default;
Font::~Font() = default;

bool Font::loaded() const { return d_ != nullptr; }
void Font::close() { d_.reset(); }

// The tables stb_truetype reads, checked against the file's size: the table directory, the glyph index (loca)
// against the outlines (glyf), the horizontal metrics, and the character map it uses. A file cut short or a
// table pointing past the end is refused here; each glyph's outline is checked the first time it is drawn.
bool Font::Data::validate(std::string& why) {
    const char* cut = "the file changed while it was read";
    if (size < 12) return why = "too short to be a font", false;
    if (!fetch(0, std::min<size_t>(size, 16))) return why = cut, false;
    const uint32_t tag = u32(0);
    size_t start = 0;
    if (tag == 0x74746366) start = u32(12);   // 'ttcf': a collection; its first font
    else if (tag != 0x00010000 && tag != 0x74727565) return why = "not a TrueType font", false;   // 1.0, 'true'
    if (start + 12 > size || !fetch(start, 12)) return why = "its table directory is cut short", false;
    const unsigned numTables = u16(start + 4);
    if (start + 12 + size_t(numTables) * 16 > size) return why = "its table directory is cut short", false;
    if (!fetch(start + 12, size_t(numTables) * 16)) return why = cut, false;
    auto table = [&](const char* name) {
        for (unsigned i = 0; i < numTables; ++i) {
            const size_t rec = start + 12 + size_t(i) * 16;
            if (std::equal(name, name + 4, bytes + rec)) return Table{u32(rec + 8), u32(rec + 12)};
        }
        return Table{};
    };
    for (unsigned i = 0; i < numTables; ++i) {
        const size_t rec = start + 12 + size_t(i) * 16;
        if (uint64_t(u32(rec + 8)) + u32(rec + 12) > size) return why = "a table lies past the end of the file", false;
    }
    const Table head = table("head"), hhea = table("hhea"), maxp = table("maxp"), hmtx = table("hmtx"),
                loca = table("loca"), glyf = table("glyf"), cmap = table("cmap"), kernTable = table("kern");
    // Every table stb_truetype reads but the outlines, which are read glyph by glyph (and the kerning table,
    // which it reads only where there is no GPOS table).
    const Table gpos = table("GPOS");
    for (const Table& t : {head, hhea, maxp, hmtx, loca, cmap, gpos, gpos.len ? Table{} : kernTable})
        if (t.len && !fetch(t.at, t.len)) return why = cut, false;
    if (!validateMetrics(head, hhea, maxp, hmtx, loca, glyf, cmap, why)) return false;
    if (!stbtt_InitFont(&info, bytes, int(start))) return why = "stb_truetype cannot read it", false;
    if (!validateCharMap(cmap, why)) return false;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    if (ascent - descent <= 0) return why = "no line height (hhea)", false;
    glyphChecked.assign(size_t(numGlyphs), 0);
    readPairTables(gpos, kernTable);
    return true;
}

// The required tables are there and long enough, and the glyph index points inside the outlines, in order.
bool Font::Data::validateMetrics(const Table& head, const Table& hhea, const Table& maxp, const Table& hmtx,
                                 const Table& loca, const Table& glyf, const Table& cmap, std::string& why) {
    if (!glyf.at || !loca.at) return why = "no TrueType outlines (glyf, loca)", false;
    if (head.len < 54 || hhea.len < 36 || maxp.len < 6 || !hmtx.at || cmap.len < 4)
        return why = "a required table (head, hhea, maxp, hmtx, cmap) is missing or short", false;
    numGlyphs = int(u16(maxp.at + 4));
    const unsigned longLoca = u16(head.at + 50), hMetrics = u16(hhea.at + 34);
    if (numGlyphs < 1 || longLoca > 1) return why = "a damaged header (maxp, head)", false;
    const size_t entry = longLoca ? 4 : 2;
    if (loca.len < (size_t(numGlyphs) + 1) * entry) return why = "its glyph index (loca) is cut short", false;
    size_t last = 0;
    for (int g = 0; g <= numGlyphs; ++g) {
        const size_t off = longLoca ? u32(loca.at + size_t(g) * 4) : size_t(u16(loca.at + size_t(g) * 2)) * 2;
        if (off < last || off > glyf.len) return why = "its glyph index (loca) points outside the outlines", false;
        last = off;
    }
    if (hMetrics < 1 || hmtx.len < size_t(hMetrics) * 4 + size_t(std::max(0, numGlyphs - int(hMetrics))) * 2)
        return why = "its metrics (hmtx) are cut short", false;
    if (cmap.len < 4 + size_t(u16(cmap.at + 2)) * 8) return why = "its character map list is cut short", false;
    return true;
}

// The character map stb_truetype picked, within the cmap table, in a format it reads.
bool Font::Data::validateCharMap(const Table& cmap, std::string& why) const {
    const size_t map = info.index_map, cmapEnd = cmap.at + cmap.len;
    if (map < cmap.at || map + 4 > cmapEnd) return why = "its character map lies outside the cmap table", false;
    const unsigned format = u16(map);
    size_t len = format == 12 || format == 13 ? u32(map + 4) : u16(map + 2);
    if (format == 0) len = std::max<size_t>(len, 262);
    if (map + len > cmapEnd) return why = "its character map is cut short", false;
    if (format == 4) {
        const size_t segs = u16(map + 6) / 2, ranges = map + 14 + segs * 6 + 2;
        if (16 + segs * 8 > len || (u16(map + 12) / 2) > segs) return why = "a damaged character map", false;
        for (size_t s = 0; s < segs; ++s) {
            const unsigned end = u16(map + 14 + s * 2), first = u16(map + 16 + segs * 2 + s * 2),
                           off = u16(ranges + s * 2);
            if (off && end >= first && ranges + s * 2 + off + (size_t(end - first) + 1) * 2 > map + len)
                return why = "a damaged character map", false;
        }
    } else if (format == 6) {
        if (10 + size_t(u16(map + 8)) * 2 > len) return why = "a damaged character map", false;
    } else if (format == 12 || format == 13) {
        if (16 + uint64_t(u32(map + 12)) * 12 > len) return why = "a damaged character map", false;
    } else if (format != 0) {
        return why = "a character map in a format not read here (" + std::to_string(format) + ")", false;
    }
    return true;
}

// The pair adjustment subtables of GPOS (at most a few thousand: a damaged list cannot make each pair of glyphs
// cost millions of look-ups), or else the kern table.
void Font::Data::readPairTables(const Table& gpos, const Table& kernTable) {
    if (gpos.len && u16(gpos.at) == 1 && u16(gpos.at + 2) == 0) {
        const uint64_t list = gpos.at + u16(gpos.at + 8);
        for (unsigned i = 0, n = u16(list); i < n && pairTables.size() < 4096; ++i) {
            const uint64_t lookup = list + u16(list + 2 + 2 * uint64_t(i));
            if (u16(lookup) != 2) continue;
            for (unsigned k = 0, m = u16(lookup + 4); k < m && pairTables.size() < 4096; ++k)
                pairTables.push_back(lookup + u16(lookup + 6 + 2 * uint64_t(k)));
        }
    } else if (!gpos.len) {
        kern = kernTable.at;
    }
}

// Whether a glyph's outline lies within its slot of the outlines and every glyph a composite one names is
// intact, nested at most a few deep (a composite that names itself would otherwise recurse for ever).
bool Font::Data::glyphIntact(int glyph, int depth) const {
    if (glyph < 0 || glyph >= numGlyphs || depth > 6) return false;
    unsigned char& known = glyphChecked[size_t(glyph)];
    if (known) return known == 1;
    bool ok = true;
    const int at = stbtt__GetGlyfOffset(&info, glyph);
    if (at >= 0) {
        // The glyph's slot: from its offset in the index to the next glyph's.
        const size_t g = size_t(at), next = size_t(glyph) + 1;
        const size_t end = size_t(info.glyf) + (info.indexToLocFormat ? u32(size_t(info.loca) + next * 4)
                                                                      : size_t(u16(size_t(info.loca) + next * 2)) * 2);
        if (!fetch(g, end - g)) ok = false;
        const int contours = int(int16_t(u16(g)));
        if (!ok || g + 10 > end) ok = false;
        else if (contours > 0) ok = outlineIntact(g, end, contours);
        else if (contours < 0) ok = compositeIntact(g, end, depth);
    }
    known = ok ? 1 : 2;
    return ok;
}

// A simple glyph's contour ends, instructions, flags and coordinates all within its slot [g, end).
bool Font::Data::outlineIntact(size_t g, size_t end, int contours) const {
    size_t p = g + 10 + size_t(contours) * 2;
    if (p + 2 > end) return false;
    unsigned prev = 0;
    for (int c = 0; c < contours; ++c) {
        const unsigned e = u16(g + 10 + size_t(c) * 2);
        if (c > 0 && e <= prev) return false;
        prev = e;
    }
    const size_t points = size_t(prev) + 1;
    p += 2 + u16(p);   // the instructions
    size_t xBytes = 0, yBytes = 0, n = 0;
    unsigned lastFlags = 0;
    while (n < points) {
        if (p >= end) return false;
        const unsigned f = bytes[p++];
        size_t repeat = 1;
        if (f & 8) {
            if (p >= end) return false;
            repeat += bytes[p++];
        }
        repeat = std::min(repeat, points - n);
        xBytes += repeat * (f & 2 ? 1 : f & 16 ? 0 : 2);
        yBytes += repeat * (f & 4 ? 1 : f & 32 ? 0 : 2);
        n += repeat;
        lastFlags = f;
    }
    if (p + xBytes + yBytes > end) return false;
    // A last contour of one point off the curve would make the reader look one point past the end.
    const unsigned lastStart = contours > 1 ? u16(g + 10 + size_t(contours - 2) * 2) + 1 : 0;
    return !(lastStart == prev && !(lastFlags & 1));
}

// A composite glyph's component records within its slot, each naming an intact glyph placed within range.
bool Font::Data::compositeIntact(size_t g, size_t end, int depth) const {
    size_t p = g + 10;
    for (bool more = true; more;) {
        if (p + 4 > end) return false;
        const unsigned f = u16(p), part = u16(p + 2);
        const size_t args = p + 4;
        p += 4 + (f & 1 ? 4 : 2) + (f & 8 ? 2 : f & 64 ? 4 : f & 128 ? 8 : 0);
        if (!(f & 2) || p > end || !glyphIntact(int(part), depth + 1) || !componentFits(int(part), f, args)) return false;
        more = f & 32;
    }
    return true;
}

// Whether a composite's part, moved and scaled as the component record at `args` says (the way stb_truetype
// reads it), keeps every point within the 16-bit coordinates stb stores it in: a far offset or a large scale
// would overflow its conversion of the result.
bool Font::Data::componentFits(int part, unsigned flags, size_t args) const {
    float mtx[6] = {1, 0, 0, 1, 0, 0};
    size_t q = args;
    if (flags & 1) {
        mtx[4] = float(s16(q));
        mtx[5] = float(s16(q + 2));
        q += 4;
    } else {
        mtx[4] = float(int8_t(q < size ? bytes[q] : 0));
        mtx[5] = float(int8_t(q + 1 < size ? bytes[q + 1] : 0));
        q += 2;
    }
    auto f2dot14 = [&](size_t at) { return float(s16(at)) / 16384.0f; };
    if (flags & 8) {
        mtx[0] = mtx[3] = f2dot14(q);
    } else if (flags & 64) {
        mtx[0] = f2dot14(q);
        mtx[3] = f2dot14(q + 2);
    } else if (flags & 128) {
        mtx[0] = f2dot14(q);
        mtx[1] = f2dot14(q + 2);
        mtx[2] = f2dot14(q + 4);
        mtx[3] = f2dot14(q + 6);
    }
    const float m = std::sqrt(mtx[0] * mtx[0] + mtx[1] * mtx[1]), n = std::sqrt(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
    // a little inside the range, so that rounding of another order of the sums cannot cross it
    auto fits = [](float v) { return v > -32000.0f && v < 32000.0f; };
    stbtt_vertex* v = nullptr;
    const int count = stbtt_GetGlyphShape(&info, part, &v);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const float x = v[i].x, y = v[i].y, cx = v[i].cx, cy = v[i].cy;
        ok = fits(m * (mtx[0] * x + mtx[2] * y + mtx[4])) && fits(n * (mtx[1] * x + mtx[3] * y + mtx[5])) &&
             fits(m * (mtx[0] * cx + mtx[2] * cy + mtx[4])) && fits(n * (mtx[1] * cx + mtx[3] * cy + mtx[5]));
    }
    stbtt_FreeShape(&info, v);
    return ok;
}

bool Font::Data::open(const std::string& path, std::string& error) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error = path + ": cannot be opened", false;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > (64 << 20))
        return error = path + ": not a readable font file", false;
    size = size_t(st.st_size);
#if !defined(SPLASH_FONT_ON_HEAP)
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return error = path + ": no memory to read it", false;
    mapped = m;
    bytes = static_cast<unsigned char*>(m);
#else
    owned.assign(size, 0);
    bytes = owned.data();
#endif
    return true;
}

// Reads [at, at + len) of the file into its place; false when the file no longer holds it.
bool Font::Data::fetch(size_t at, size_t len) const {
    if (at > size || len > size - at) return false;
    while (len > 0) {
        const ssize_t n = ::pread(fd, bytes + at, len, off_t(at));
        if (n <= 0) return false;
        at += size_t(n);
        len -= size_t(n);
    }
    return true;
}

bool Font::load(const std::string& path, std::string& error) {
    close();
    auto d = std::make_unique<Data>();
    if (!d->open(path, error)) return false;
    std::string why;
    if (!d->validate(why)) return error = path + " is not a font that can be read (" + why + ")", false;
    d_ = std::move(d);
    return true;
}

namespace {
// A length in font units at `scale` pixels a unit, first rounded to 1/64 of a pixel and then to a whole pixel
// (up, or to the nearest), as a hinting rasteriser sizes its metrics and advances.
long sixtyFourths(int units, float scale) { return std::lround(double(units) * double(scale) * 64.0); }
int ceilPixels(int units, float scale) { return int((sixtyFourths(units, scale) + 63) >> 6); }
int roundPixels(int units, float scale) { return int((sixtyFourths(units, scale) + 32) >> 6); }
}  // namespace

Font::Metrics Font::metrics(int px) const {
    if (!d_) return {};
    const float scale = stbtt_ScaleForMappingEmToPixels(&d_->info, float(px));
    Metrics m;
    m.ascent = ceilPixels(d_->ascent, scale);
    m.height = ceilPixels(d_->ascent - d_->descent, scale);
    m.lineskip = ceilPixels(d_->ascent - d_->descent + d_->lineGap, scale);
    return m;
}

// A glyph's advance is rounded, as a hinted font has it; the kerning of a pair is added to the pen.
Font::Data::Layout Font::Data::layOut(const std::string& utf8, int px, float scale, const Metrics& m) const {
    Layout out;
    std::vector<Line>& lines = out.lines;
    lines.emplace_back();
    out.maxY = m.height;
    const int limit = 8 * px + 16;   // a glyph box beyond this is a damaged outline
    float pen = 0;
    int prev = -1;
    for (char32_t c : decodeUtf8(utf8)) {
        if (c == U'\n') {
            lines.back().maxX = std::max(lines.back().maxX, int(std::floor(pen)));
            lines.emplace_back();
            pen = 0;
            prev = -1;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == 0xFEFF) continue;   // controls and byte-order marks take no room
        int g = stbtt_FindGlyphIndex(&info, int(c));
        if (g < 0 || g >= numGlyphs) g = 0;                   // missing: the font's .notdef
        if (prev >= 0) pen += float(kerning(prev, g)) * scale;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, g, &advance, &bearing);
        Line& line = lines.back();
        Glyph gl{g, int(std::floor(pen)), 0, 0, 0, 0};
        if (glyphIntact(g, 0)) stbtt_GetGlyphBitmapBox(&info, g, scale, scale, &gl.x0, &gl.y0, &gl.x1, &gl.y1);
        if (gl.x1 > gl.x0 && gl.y1 > gl.y0 && gl.x1 - gl.x0 <= limit && gl.y1 - gl.y0 <= limit) {
            line.minX = std::min(line.minX, gl.x + gl.x0);
            line.maxX = std::max(line.maxX, gl.x + gl.x1);
            out.minY = std::min(out.minY, m.ascent + gl.y0);
            out.maxY = std::max(out.maxY, m.ascent + gl.y1);
            line.glyphs.push_back(gl);
        }
        pen += float(roundPixels(advance, scale));
        prev = g;
    }
    lines.back().maxX = std::max(lines.back().maxX, int(std::floor(pen)));
    return out;
}

Font::Coverage Font::render(const std::string& utf8, int px, int align) const {
    Coverage out;
    if (!d_ || utf8.empty() || px <= 0) return out;
    const Data& d = *d_;
    const float scale = stbtt_ScaleForMappingEmToPixels(&d.info, float(px));
    const Metrics m = metrics(px);
    const Data::Layout lay = d.layOut(utf8, px, scale, m);
    const std::vector<Data::Line>& lines = lay.lines;

    int width = 0;
    for (const Data::Line& l : lines) width = std::max(width, l.maxX - l.minX);
    const int rows = int(lines.size());
    const int height = std::max(lay.maxY - lay.minY, m.lineskip) + m.lineskip * (rows - 1);
    if (width <= 0 || width > 8192 || height > 8192) return out;
    out.w = width;
    out.h = height;
    out.a.assign(size_t(width) * size_t(height), 0);
    std::vector<unsigned char> glyph;
    for (int i = 0; i < rows; ++i) {
        const Data::Line& l = lines[size_t(i)];
        const int lineW = l.maxX - l.minX;
        const int offset = align == 2 ? width - lineW : align == 1 ? width / 2 - lineW / 2 : 0;
        const int originX = offset - l.minX, baseline = -lay.minY + i * m.lineskip + m.ascent;
        for (const Data::Glyph& gl : l.glyphs) {
            const int w = gl.x1 - gl.x0, h = gl.y1 - gl.y0;
            glyph.assign(size_t(w) * size_t(h), 0);
            stbtt_MakeGlyphBitmap(&d.info, glyph.data(), w, h, w, scale, scale, gl.index);
            // Where glyphs overlap, the greater coverage.
            const int ox = originX + gl.x + gl.x0, oy = baseline + gl.y0;
            for (int y = std::max(0, -oy); y < h && oy + y < height; ++y)
                for (int x = std::max(0, -ox); x < w && ox + x < width; ++x) {
                    unsigned char& to = out.a[size_t(oy + y) * size_t(width) + size_t(ox + x)];
                    to = std::max(to, glyph[size_t(y) * size_t(w) + size_t(x)]);
                }
        }
    }
    return out;
}

}  // namespace fe
