// Labels: UTF-8 decoding, the font's layout of a label, damaged font files, and the box a label is drawn over.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>

#include "frontend/text.h"
#include "frontend/text_font.h"

namespace {

// A well-formed start of a sequence that breaks off counts as one piece, so E2 82 before "A" gives
// one U+FFFD. A byte that cannot follow its lead ends the piece at once: in E0 80 AF the 80 is too
// low for E0, so the lead and both leftover continuation bytes give one each, and with C0 AF in
// front the row expects five.
TEST(Text, MalformedUtf8BecomesOneReplacementPerBrokenPieceAndNothingIsReadPastTheEnd) {
    const char32_t R = 0xFFFD;
    struct Case { const char* what; std::string bytes; std::u32string want; };
    // Some literals are split, as in "a\x80" "b", because a hex escape takes every hex digit after
    // it and would swallow the letter.
    const Case cases[] = {
        {"ASCII", "Ab 1", U"Ab 1"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"a stray continuation byte", "a\x80" "b", {U'a', R, U'b'}},
        {"cut short at the end", "A\xE2\x82", {U'A', R}},
        {"cut short before a letter", "\xE2\x82" "A", {R, U'A'}},
        {"a four-byte lead alone", "\xF0", {R}},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF", {R, R, R, R, R}},
        {"a surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"bytes that never occur", "\xFE\xFF", {R, R}},
    };
    for (const Case& c : cases) EXPECT_EQ(fe::decodeUtf8(c.bytes), c.want) << c.what;
}

// The installed DejaVu Sans, opened once for the layout tests.
const fe::Font* installedFont() {
    // Static, so the pointer handed to the tests stays valid for the whole run.
    static fe::Font font;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a font that is found but fails to load is reported once;
        // later callers just get null and skip. An empty path means no font is installed, which is
        // not a failure.
        tried = true;
        std::string looked, error;
        const std::string path = fe::findFont(looked);
        if (!path.empty() && !font.load(path, error)) ADD_FAILURE() << error;
    }
    return font.loaded() ? &font : nullptr;
}

// The leftmost and rightmost columns with any coverage in rows [y0, y1); {w, -1} when there is none.
std::pair<int, int> inkColumns(const fe::Font::Coverage& c, int y0, int y1) {
    int lo = c.w, hi = -1;
    // The rows are clamped to the picture, so a caller may ask for more than it has. A column
    // counts only where its coverage is above 64, which leaves out faint edge pixels.
    for (int y = std::max(0, y0); y < std::min(c.h, y1); ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.a[size_t(y) * size_t(c.w) + size_t(x)] > 64) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
}

TEST(Text, LinesBreakAtNewlinesAndAlignLeftCentreOrRight) {
    const fe::Font* font = installedFont();
    if (!font) GTEST_SKIP() << "no DejaVu Sans installed";
    const int px = 20;
    const fe::Font::Metrics m = font->metrics(px);
    ASSERT_GT(m.lineskip, px / 2);
    const fe::Font::Coverage one = font->render("WWWW", px, 0), two = font->render("i\nWWWW", px, 0);
    EXPECT_EQ(two.w, one.w) << "as wide as the widest line";
    EXPECT_EQ(two.h, one.h + m.lineskip) << "one more line";
    const fe::Font::Coverage three = font->render("a\n\nb", px, 1);
    EXPECT_EQ(three.h, one.h + 2 * m.lineskip) << "an empty line keeps its place";
    // 0 is left, 1 is centre and 2 is right. The wide second line fills the label, so only the
    // short first line can move.
    for (int align = 0; align < 3; ++align) {
        const fe::Font::Coverage c = font->render("i\nWWWW", px, align);
        ASSERT_EQ(c.w, one.w);
        const auto [lo, hi] = inkColumns(c, 0, m.lineskip);   // the short first line
        // Without ink inkColumns returns {w, -1}, and the comparisons below would mean nothing.
        ASSERT_GE(hi, lo);
        const auto [wideLo, wideHi] = inkColumns(c, m.lineskip, c.h);
        if (align == 0) {
            // Two pixels of slack, as "i" and "W" leave different gaps beside their strokes.
            EXPECT_LE(lo, wideLo + 2) << "left";
        } else if (align == 2) {
            EXPECT_GE(hi, wideHi - 2) << "right";
        } else {
            // Midpoints are compared, halved as doubles to keep the half pixel: columns 30 to 34
            // against 0 to 65 would be 32.0 against 32.5.
            EXPECT_NEAR((lo + hi) / 2.0, (wideLo + wideHi) / 2.0, 2.0) << "centre";
        }
    }
}

TEST(Text, BrokenBytesAndMissingGlyphsAreDrawnAndKernedPairsCloseUp) {
    const fe::Font* font = installedFont();
    if (!font) GTEST_SKIP() << "no DejaVu Sans installed";
    const int px = 24;
    auto same = [](const fe::Font::Coverage& a, const fe::Font::Coverage& b) {
        return a.w == b.w && a.h == b.h && a.a == b.a;
    };
    // EF BF BD is U+FFFD itself in UTF-8, the picture that broken input has to match.
    const fe::Font::Coverage replacement = font->render("A\xEF\xBF\xBD", px, 0), plain = font->render("A", px, 0);
    EXPECT_TRUE(same(font->render("A\xFF", px, 0), replacement)) << "a broken byte is the replacement glyph";
    EXPECT_TRUE(same(font->render("A\xE2\x82", px, 0), replacement)) << "so is a sequence cut short";
    // Shows that the replacement takes up room; if it were dropped, the two comparisons above
    // could pass with nothing drawn for it.
    EXPECT_GT(replacement.w, plain.w);
    // Two code points the font lacks are both its missing-glyph box: drawn, not skipped.
    const fe::Font::Coverage missing = font->render("\xF3\xB0\x80\x80", px, 0);   // U+F0000, private use
    EXPECT_TRUE(same(font->render("\xF4\x8F\xBF\xBD", px, 0), missing));        // U+10FFFD
    EXPECT_GT(inkColumns(missing, 0, missing.h).second, 0);
    // A kerned pair is narrower than its letters side by side.
    EXPECT_LT(font->render("AV", px, 0).w, font->render("A", px, 0).w + font->render("V", px, 0).w);
    EXPECT_EQ(font->render("", px, 0).w, 0);
}

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Calls fn(glyph, start, end) for each composite glyph's outline in the font's bytes.
void forEachComposite(const std::vector<unsigned char>& b, const std::function<void(unsigned, size_t, size_t)>& fn) {
    // Font files store numbers high byte first: 01 02 is 258. Nothing here checks bounds, so the
    // bytes must be those of an intact font.
    auto u16 = [&](size_t at) { return unsigned(b[at]) << 8 | b[at + 1]; };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
    // The table directory starts at byte 12 with 16-byte records: the tag comes first and the
    // table's offset is 8 bytes in. 0 can stand for "absent" because the file header lies there.
    auto table = [&](const char* tag) {
        for (unsigned i = 0, n = u16(4); i < n; ++i)
            if (std::equal(tag, tag + 4, &b[12 + 16 * i])) return size_t(u32(12 + 16 * i + 8));
        return size_t(0);
    };
    const size_t head = table("head"), maxp = table("maxp"), loca = table("loca"), glyf = table("glyf");
    // A failed assertion only leaves this function, with fn never called; the callers notice
    // through their count of patched glyphs.
    ASSERT_TRUE(head && maxp && loca && glyf);
    // The long form of loca holds 32-bit byte offsets, the short form 16-bit halves of them: a
    // short entry of 300 means byte 600.
    const bool longLoca = u16(head + 50) == 1;
    for (unsigned g = 0, n = u16(maxp + 4); g < n; ++g) {
        const size_t at = glyf + (longLoca ? u32(loca + 4 * g) : size_t(u16(loca + 2 * g)) * 2);
        // A glyph ends where the next one starts. loca has one entry more than there are glyphs,
        // so this also holds for the last.
        const size_t end = glyf + (longLoca ? u32(loca + 4 * g + 4) : size_t(u16(loca + 2 * g + 2)) * 2);
        // A negative contour count marks a composite glyph; equal offsets mean a glyph without an
        // outline, such as a space.
        if (end > at && int16_t(u16(at)) < 0) fn(g, at, end);
    }
}

std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = ::testing::TempDir() + name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(Text, AFileThatIsNotASoundFontIsRefusedWithItsNameAndNeverCrashes) {
    std::string looked;
    const std::string real = fe::findFont(looked);
    if (real.empty()) GTEST_SKIP() << "no DejaVu Sans installed";
    const std::vector<unsigned char> font = fileBytes(real);
    // Makes the 4096-byte cut below a valid range and a real shortening.
    ASSERT_GT(font.size(), 4096u);
    const std::string text = "pref PolicyAccepted 1\n";
    struct Case { const char* what; std::string path; };
    const Case cases[] = {
        {"no such file", ::testing::TempDir() + "no_such_font.ttf"},
        {"an empty file", writeFile("font_empty.ttf", {})},
        {"a text file", writeFile("font_text.ttf", {text.begin(), text.end()})},
        {"a font cut short", writeFile("font_cut.ttf", {font.begin(), font.begin() + 4096})},
        {"a folder", ::testing::TempDir()},
    };
    for (const Case& c : cases) {
        fe::Font f;
        std::string error;
        EXPECT_FALSE(f.load(c.path, error)) << c.what;
        EXPECT_FALSE(f.loaded()) << c.what;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
        // A font that failed to load must still accept a render call and give an empty picture.
        EXPECT_EQ(f.render("Play", 20, 1).w, 0) << c.what;
    }
}

// Every composite glyph (the accented letters) made to name itself as its first part: drawn as nothing, where
// following the parts would recurse without end.
TEST(Text, ACompositeGlyphThatNamesItselfIsDrawnAsNothing) {
    std::string looked;
    const std::string real = fe::findFont(looked);
    if (real.empty()) GTEST_SKIP() << "no DejaVu Sans installed";
    std::vector<unsigned char> b = fileBytes(real);
    int patched = 0;
    forEachComposite(b, [&](unsigned g, size_t at, size_t) {
        // The glyph header takes 10 bytes and the first part's flags 2, so its glyph number is at
        // 12, high byte first. Writing there leaves the tables and contour counts that the walk
        // reads untouched.
        b[at + 12] = uint8_t(g >> 8), b[at + 13] = uint8_t(g);
        ++patched;
    });
    // Guards against a pass in which hardly any glyph was changed.
    ASSERT_GT(patched, 10);
    fe::Font f;
    std::string error;
    ASSERT_TRUE(f.load(writeFile("font_loop.ttf", b), error)) << error;
    const fe::Font::Coverage c = f.render("\xC3\x84\xC3\xA9", 24, 0);   // Ä, é
    // The label keeps its width although its glyphs leave no ink.
    EXPECT_GT(c.w, 0);
    EXPECT_LT(inkColumns(c, 0, c.h).second, 0) << "no ink";
    EXPECT_GT(f.render("AB", 24, 0).w, 0) << "the simple glyphs still draw";
}

// A composite glyph whose part is moved to the edge of the 16-bit coordinates (one byte of the font changed:
// the offset's high byte) would overflow the reader's conversion of the moved points; it is drawn as nothing.
TEST(Text, ACompositeGlyphMovedBeyondTheCoordinatesIsDrawnAsNothing) {
    std::string looked;
    const std::string real = fe::findFont(looked);
    if (real.empty()) GTEST_SKIP() << "no DejaVu Sans installed";
    std::vector<unsigned char> b = fileBytes(real);
    int patched = 0;
    // Low flag bits 1 and 2 together say that the offsets are 16-bit words and are distances, not
    // point numbers. Header, flags, glyph number and two offsets make 18 bytes, which must fit
    // inside the glyph.
    forEachComposite(b, [&](unsigned, size_t at, size_t end) {
        // the first part's offsets are 16-bit words: x moved to about 32,600 units
        if (end > at + 18 && (b[at + 11] & 3) == 3) {
            // Whatever the low byte is, x becomes 0x7f00 to 0x7fff, that is 32512 to 32767.
            b[at + 14] = 0x7f;
            ++patched;
        }
    });
    ASSERT_GT(patched, 2);
    fe::Font f;
    std::string error;
    ASSERT_TRUE(f.load(writeFile("font_far.ttf", b), error)) << error;
    const fe::Font::Coverage c = f.render("\xC2\xBC\xC2\xBD\xC2\xBE", 24, 0);   // the vulgar fractions
    EXPECT_LT(inkColumns(c, 0, c.h).second, 0) << "no ink";
    EXPECT_GT(inkColumns(f.render("AB", 24, 0), 0, 20).second, 0) << "the simple glyphs still draw";
}

struct Texel { int x, y; unsigned char r, g, b, a; };

TEST(Text, TheInkBoxHoldsEveryTexelWithAGlyphOutlineOrShadowAndNoMore) {
    const int W = 7, H = 5;
    struct Case { const char* what; std::vector<Texel> texels; fe::TextCache::Box box; };
    // A box's right and bottom edges are exclusive: the single texel at (3, 2) gives {3, 2, 4, 3}.
    // Any non-zero colour counts as ink, even a value of 1, and a picture without ink gives all
    // zeros.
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
            // Rows follow one another, four bytes a texel: (6, 4) starts at byte 136, the last
            // texel of the 140 bytes.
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
