#include "frontend/text_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// stb_truetype trusts the offsets inside a font; Font::load checks the tables it follows first (see validate()), and
// reads the kerning itself (Data::kerning), so stb's asserts (on a cmap format or a composite glyph it does not
// handle) are never reached.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STBTT_assert(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace fe {

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            out += char32_t(c);
            ++i;
            continue;
        }
        // The length a lead byte announces and the range its first continuation byte must lie in (which rules
        // out overlong forms, surrogates and values above U+10FFFF).
        size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        size_t k = 1;
        for (; k < len && i + k < n; ++k) {
            const unsigned b = p[i + k];
            if (b < lo || b > hi) break;
            cp = (cp << 6) | (b & 0x3F);
            lo = 0x80, hi = 0xBF;
        }
        out += len && k == len ? cp : char32_t(0xFFFD);
        i += k;
    }
    return out;
}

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
};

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

// Kerning as stb_truetype reads it (a GPOS pair adjustment of the first glyph's advance alone, in formats 1 and
// 2, the first that holds the pair; else a kern table of format 0), here through reads that stop at the file's
// end, since the offsets inside those tables are not checked.
int Font::Data::kerning(int first, int second) const {
    if (!pairTables.empty()) {
        for (uint64_t t : pairTables) {
            const int index = coverageIndex(t + u16(t + 2), first);
            if (index < 0) continue;
            const unsigned format = u16(t), value1 = u16(t + 4), value2 = u16(t + 6);
            if ((format != 1 && format != 2) || value1 != 4 || value2 != 0) return 0;
            if (format == 1) {
                if (unsigned(index) >= u16(t + 8)) return 0;
                const uint64_t set = t + u16(t + 10 + 2 * uint64_t(index));
                for (int lo = 0, hi = int(u16(set)) - 1; lo <= hi;) {
                    const int mid = (lo + hi) / 2;
                    const int g = int(u16(set + 2 + 4 * uint64_t(mid)));
                    if (second < g) hi = mid - 1;
                    else if (second > g) lo = mid + 1;
                    else return s16(set + 4 + 4 * uint64_t(mid));
                }
            } else {
                const int c1 = glyphClass(t + u16(t + 8), first), c2 = glyphClass(t + u16(t + 10), second);
                const unsigned n1 = u16(t + 12), n2 = u16(t + 14);
                if (c1 < 0 || unsigned(c1) >= n1 || c2 < 0 || unsigned(c2) >= n2) return 0;
                return s16(t + 16 + 2 * (uint64_t(c1) * n2 + uint64_t(c2)));
            }
        }
        return 0;
    }
    if (!kern || u16(kern + 2) < 1 || u16(kern + 8) != 1) return 0;
    const uint32_t pair = uint32_t(first) << 16 | uint32_t(second);
    for (int lo = 0, hi = int(u16(kern + 10)) - 1; lo <= hi;) {
        const int mid = (lo + hi) / 2;
        const uint32_t at = u32(kern + 18 + 6 * uint64_t(mid));
        if (pair < at) hi = mid - 1;
        else if (pair > at) lo = mid + 1;
        else return s16(kern + 22 + 6 * uint64_t(mid));
    }
    return 0;
}

// A glyph's index in a coverage table; -1 when it is not covered.
int Font::Data::coverageIndex(uint64_t c, int glyph) const {
    const unsigned format = u16(c);
    for (int lo = 0, hi = int(u16(c + 2)) - 1; (format == 1 || format == 2) && lo <= hi;) {
        const int mid = (lo + hi) / 2;
        if (format == 1) {
            const int g = int(u16(c + 4 + 2 * uint64_t(mid)));
            if (glyph < g) hi = mid - 1;
            else if (glyph > g) lo = mid + 1;
            else return mid;
        } else {
            const uint64_t r = c + 4 + 6 * uint64_t(mid);
            const int start = int(u16(r)), end = int(u16(r + 2));
            if (glyph < start) hi = mid - 1;
            else if (glyph > end) lo = mid + 1;
            else return int(u16(r + 4)) + glyph - start;
        }
    }
    return -1;
}

// A glyph's class in a class definition table (0 for a glyph it does not list, -1 for a format not read).
int Font::Data::glyphClass(uint64_t c, int glyph) const {
    const unsigned format = u16(c);
    if (format == 1) {
        const int start = int(u16(c + 2)), count = int(u16(c + 4));
        return glyph >= start && glyph < start + count ? int(u16(c + 6 + 2 * uint64_t(glyph - start))) : 0;
    }
    if (format != 2) return -1;
    for (int lo = 0, hi = int(u16(c + 2)) - 1; lo <= hi;) {
        const int mid = (lo + hi) / 2;
        const uint64_t r = c + 4 + 6 * uint64_t(mid);
        const int start = int(u16(r)), end = int(u16(r + 2));
        if (glyph < start) hi = mid - 1;
        else if (glyph > end) lo = mid + 1;
        else return int(u16(r + 4));
    }
    return 0;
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

Font::Coverage Font::render(const std::string& utf8, int px, int align) const {
    Coverage out;
    if (!d_ || utf8.empty() || px <= 0) return out;
    const Data& d = *d_;
    const float scale = stbtt_ScaleForMappingEmToPixels(&d.info, float(px));
    const Metrics m = metrics(px);

    // Lay the lines out: whole-pixel pen positions (a glyph's advance rounded, as a hinted font has it; the
    // kerning of a pair added to the pen), each glyph's box relative to its line's origin on the baseline.
    struct Glyph { int index, x, x0, y0, x1, y1; };
    struct Line { std::vector<Glyph> glyphs; int minX = 0, maxX = 0; };
    std::vector<Line> lines(1);
    int minY = 0, maxY = m.height;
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
        int g = stbtt_FindGlyphIndex(&d.info, int(c));
        if (g < 0 || g >= d.numGlyphs) g = 0;                 // missing: the font's .notdef
        if (prev >= 0) pen += float(d.kerning(prev, g)) * scale;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&d.info, g, &advance, &bearing);
        Line& line = lines.back();
        Glyph gl{g, int(std::floor(pen)), 0, 0, 0, 0};
        if (d.glyphIntact(g, 0)) stbtt_GetGlyphBitmapBox(&d.info, g, scale, scale, &gl.x0, &gl.y0, &gl.x1, &gl.y1);
        if (gl.x1 > gl.x0 && gl.y1 > gl.y0 && gl.x1 - gl.x0 <= limit && gl.y1 - gl.y0 <= limit) {
            line.minX = std::min(line.minX, gl.x + gl.x0);
            line.maxX = std::max(line.maxX, gl.x + gl.x1);
            minY = std::min(minY, m.ascent + gl.y0);
            maxY = std::max(maxY, m.ascent + gl.y1);
            line.glyphs.push_back(gl);
        }
        pen += float(roundPixels(advance, scale));
        prev = g;
    }
    lines.back().maxX = std::max(lines.back().maxX, int(std::floor(pen)));

    int width = 0;
    for (const Line& l : lines) width = std::max(width, l.maxX - l.minX);
    const int rows = int(lines.size());
    const int height = std::max(maxY - minY, m.lineskip) + m.lineskip * (rows - 1);
    if (width <= 0 || width > 8192 || height > 8192) return out;
    out.w = width;
    out.h = height;
    out.a.assign(size_t(width) * size_t(height), 0);
    std::vector<unsigned char> glyph;
    for (int i = 0; i < rows; ++i) {
        const Line& l = lines[size_t(i)];
        const int lineW = l.maxX - l.minX;
        const int offset = align == 2 ? width - lineW : align == 1 ? width / 2 - lineW / 2 : 0;
        const int originX = offset - l.minX, baseline = -minY + i * m.lineskip + m.ascent;
        for (const Glyph& gl : l.glyphs) {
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
