// UTF-8 decoding and the font's kerning: GPOS pair adjustments, or else the kern table.
#include <algorithm>

#include "frontend/text_font_data.h"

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

}  // namespace fe
