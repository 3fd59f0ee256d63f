// Share codes: a level file round-trips byte for byte through its code and its link; damaged, foreign,
// hostile and oversized codes are refused with one line; a published slide takes a free name in levels/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "maker/publish.h"
#include "maker/share.h"
#include "maker/slide.h"
#include "scenes/level_file.h"

namespace {

using namespace maker;
namespace fs = std::filesystem;

// Builds one slide with varied pieces and items and passes its level text through encoding,
// decoding and publishing. The round-trip test compares each decoded text with its input in full.
// The refusal test derives most bad codes from one good code and matches a phrase in the reason
// given. The publishing test points the process-wide user data folder at a temporary one just long
// enough to list the levels.
Slide sample() {
    Slide s;
    s.name = "Über Loop \xF0\x9F\x8C\x8A";
    s.pieces = {{PieceKind::Straight, 40, 0}, {PieceKind::CurveRight, 80, 90}, {PieceKind::Drop, 40, 20},
                {PieceKind::Tunnel, 30, 0},  {PieceKind::CurveLeft, 120, 180}, {PieceKind::Straight, 40, 0}};
    // Odd i gives a coin and even i a balloon; i % 6 stays within the six pieces above. For i = 7
    // this is a coin with 1, 0.7 and 0. Forty similar entries also give the encoder the repetition
    // that the size check below relies on.
    for (int i = 0; i < 40; ++i) s.items.push_back({i % 2 ? "coin" : "balloon", i % 6, (i % 10) / 10.0f, float(i % 3 - 1)});
    return s;
}

TEST(MakerShare, ACodeAndItsLinkRoundTripByteForByte) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 gen(5);
    std::string noise(5000, 0);
    for (char& c : noise) c = char(gen());
    // The inputs cover structured text, a single byte, a long run that packs very well and noise
    // that hardly packs at all.
    for (const std::string& text : {levelText(sample()), std::string("x"), std::string(300000, 'a'), noise}) {
        const std::string code = encodeShare(text);
        EXPECT_EQ(code.rfind("SR1", 0), 0u);
        EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
        std::string why;
        EXPECT_EQ(decodeShare(code, why), text) << why;
        EXPECT_EQ(decodeShare(shareLink("https://splashride.com/play/#old", code), why), text) << why;
        // Pasted across lines, with spaces around.
        EXPECT_EQ(decodeShare("  " + code.substr(0, 10) + "\n" + code.substr(10) + " \n", why), text) << why;
    }
    const std::string text = levelText(sample());
    EXPECT_LT(encodeShare(text).size(), text.size() / 2) << "the code is shorter than the file";
}

TEST(MakerShare, DamagedForeignHostileAndOversizedCodesAreRefusedWithOneLine) {
    const std::string good = encodeShare(levelText(sample()));
    // The replacement always differs from the old character yet stays in the code alphabet, so
    // length and character checks pass and only a check of the content can catch it.
    auto flip = [&](size_t at) {
        std::string c = good;
        c[at] = c[at] == 'A' ? 'B' : 'A';
        return c;
    };
    // A length of 1 MiB and one byte, its checksum and a bomb of copies that would unpack past it.
    std::string bomb;
    for (uint32_t v : {uint32_t(scenes::kMaxLevelFileBytes + 1), 0u})
        for (int i = 0; i < 4; ++i) bomb += char((v >> (8 * i)) & 0xff);
    // The zero byte is added as a counted string, because a literal starting with it would be
    // taken as empty.
    bomb += std::string(1, '\0') + "a";
    for (int i = 0; i < 20000; ++i) bomb += "\xff\x01\x00";
    static const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string bombCode = "SR1";
    for (size_t i = 0; i + 2 < bomb.size(); i += 3) {
        // Each byte goes through uint8_t first, since a signed char such as 0xff would otherwise
        // spread its sign into the upper bits. The length's first bytes 01 00 10 become the four
        // values 0, 16, 0, 16, written "AQAQ".
        uint32_t v = uint32_t(uint8_t(bomb[i])) << 16 | uint32_t(uint8_t(bomb[i + 1])) << 8 | uint8_t(bomb[i + 2]);
        for (int s = 18; s >= 0; s -= 6) bombCode += kB64[(v >> s) & 63];
    }
    // Eight characters of a good code leave five after the prefix, at most three whole bytes, so
    // even the length and checksum are incomplete. That is why this case expects "cut short" while
    // the half-length one expects "damaged".
    struct Case {
        std::string code, says;
    } cases[] = {
        {"", "does not start"},
        {"hello there", "does not start"},
        {"SR2" + good.substr(3), "another version"},
        {good.substr(0, good.size() / 2), "damaged"},
        {good.substr(0, 8), "cut short"},
        {flip(good.size() / 2), "damaged"},
        {flip(5), "damaged"},
        {good + "!", "characters a code does not have"},
        {good.substr(0, 20) + "\x1b[2J" + good.substr(20), "characters a code does not have"},
        {bombCode, "larger than a level file"},
        {"SR1" + std::string(kMaxShareChars, 'A'), "longer than any"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(decodeShare(c.code, why), "") << c.says;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
        EXPECT_EQ(why.find('\x1b'), std::string::npos);
    }
}

TEST(MakerPublish, APublishedSlideTakesAFreeNameAndListsAfterTheBundledOnes) {
    char tmpl[] = "/tmp/maker_publish_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const std::string text = levelText(sample());
    std::string why;
    const std::string first = publish(dir.string(), "Über Loop!", text, why);
    const std::string second = publish(dir.string(), "Über Loop!", text, why);
    EXPECT_EQ(fs::path(first).filename(), "ber-loop.json") << why;
    EXPECT_EQ(fs::path(second).filename(), "ber-loop-2.json") << why;
    EXPECT_EQ(fileNameFor("../../etc/passwd"), "etc-passwd.json");
    EXPECT_EQ(fileNameFor("\xF0\x9F\x8C\x8A"), "slide.json");
    // The old folder is put back before the first ASSERT, which would leave the test early and let
    // the temporary folder leak into later tests.
    const std::string before = scenes::userDataDir();
    scenes::setUserDataDir(dir.string());
    scenes::MyLevelCatalogue cat = scenes::myLevels();
    scenes::setUserDataDir(before);
    ASSERT_GE(cat.levels.size(), 2u);
    EXPECT_TRUE(cat.errors.empty()) << cat.errors.front();
    // By file name, after the bundled ones.
    EXPECT_EQ(cat.levels[cat.levels.size() - 2].path, second);
    EXPECT_EQ(cat.levels.back().path, first);
    EXPECT_EQ(cat.levels.back().title, sample().name);
    EXPECT_TRUE(cat.levels[cat.levels.size() - 2].custom);
    EXPECT_FALSE(cat.levels.front().custom);
    fs::remove_all(dir);
}

}  // namespace
