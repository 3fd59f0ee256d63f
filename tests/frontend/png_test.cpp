/*
 * Checks the PNG code in memory: generated pictures must survive encoding and decoding byte for
 * byte, and damaged copies of a good file must be refused with a message. The last test needs a
 * directory that does not exist.
 */
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include "frontend/png.h"

namespace {

// Every channel follows its own formula, so swapped channels, rows or columns would show. The
// casts wrap: at x = 37 red is 259 - 256 = 3.
fe::Image8 gradient(int w, int h) {
    fe::Image8 img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.rgba.insert(img.rgba.end(), {uint8_t(x * 7), uint8_t(y * 11), uint8_t(x ^ y), uint8_t(255 - x)});
    return img;
}

TEST(Png, WhatIsWrittenReadsBackExactly) {
    for (auto [w, h] : {std::pair{1, 1}, {37, 5}, {300, 260}}) {   // 300x260 spans several stored blocks
        fe::Image8 in = gradient(w, h), out;
        std::string err;
        ASSERT_TRUE(fe::decodePng(fe::encodePng(in), out, err)) << err;
        EXPECT_EQ(out.width, w);
        EXPECT_EQ(out.height, h);
        EXPECT_EQ(out.rgba, in.rgba);
    }
}

TEST(Png, DamagedFilesAreRefusedWithAReason) {
    std::vector<uint8_t> good = fe::encodePng(gradient(8, 8));
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    std::vector<uint8_t> badSig = good, badCrc = good, cut(good.begin(), good.begin() + good.size() / 2);
    badSig[1] = 'X';
    // The signature takes 8 bytes and the header chunk 25, so byte 40 is the last letter of the
    // next chunk's type, which that chunk's checksum covers.
    badCrc[40] ^= 0xFF;
    for (const Case& c : {Case{"signature", badSig}, Case{"checksum", badCrc}, Case{"truncated", cut}, Case{"empty", {}}}) {
        fe::Image8 out;
        std::string err;
        EXPECT_FALSE(fe::decodePng(c.bytes, out, err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

TEST(Png, AFileThatCannotBeWrittenIsReported) {
    std::string err;
    EXPECT_FALSE(fe::writePng("/nonexistent-dir/x.png", gradient(2, 2), err));
    EXPECT_NE(err.find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace
#endif
