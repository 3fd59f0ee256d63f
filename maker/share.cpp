/*
 * Turns a level file's text into a code of plain characters that can be pasted, and back.
 * encodeShare() puts the size and the CRC-32 in front of the compressed text, writes it all in
 * base64url and adds the prefix. decodeShare() undoes these steps in reverse and checks at each
 * one, since pasted text may be cut or altered; a refusal returns "" with the reason in `why`.
 * compress() and decompress() must agree on the token format, and codes already handed out depend
 * on it.
 */
#include "maker/share.h"

#include <array>
#include <vector>

#include "scenes/level_file.h"

namespace maker {

namespace {

// A character's position is its 6-bit value, so the order is part of the format. The decoder's
// table is built from the same string.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The limits follow from the token bytes: 7 bits hold a match length less 3, so 3 to 130, or a
// literal count less 1, so 1 to 128. Two bytes hold a distance of up to 65535.
constexpr size_t kMinMatch = 3, kMaxMatch = 0x7f + kMinMatch, kMaxLiterals = 0x80, kWindow = 0xffff;
constexpr size_t kHashBits = 15;

std::string base64url(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    // Without padding, one byte left over gives two characters and two bytes give three. The
    // single byte 0x41 becomes 16 and 16, so "QQ".
    if (size_t left = in.size() - i) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16 | (left > 1 ? uint32_t(uint8_t(in[i + 1])) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        if (left > 1) out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

bool unbase64url(std::string_view in, std::string& out) {
    static const std::array<int8_t, 256> value = [] {
        std::array<int8_t, 256> v{};
        v.fill(-1);
        for (int i = 0; i < 64; ++i) v[uint8_t(kAlphabet[i])] = int8_t(i);
        return v;
    }();
    if (in.size() % 4 == 1) return false;   // no whole byte ends there
    out.clear();
    out.reserve(in.size() / 4 * 3 + 2);
    // acc gathers 6 bits per character and gives up a byte once 8 are there. "QQ" makes 1040 with
    // 12 bits: 1040 >> 4 is 0x41, and the 4 bits left are zero. "QR" would leave a 1 and be
    // refused. Older bits shift out at the top without harm.
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int8_t d = value[uint8_t(c)];
        if (d < 0) return false;
        acc = (acc << 6) | uint32_t(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xff);
        }
    }
    return (acc & ((1u << bits) - 1)) == 0;   // the unused bits of the last character are zero
}

// Lowest byte first, whatever the machine's own order. get32() reads the same order and needs four
// bytes from `at` on.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
}
uint32_t get32(std::string_view s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[at + size_t(i)])) << (8 * i);
    return v;
}

}  // namespace

// The common CRC-32 with the reflected polynomial, as zip and PNG use it; the table is built on
// the first call.
uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

std::string compress(std::string_view raw) {
    std::string out;
    // head holds the newest position for each hash, and prev links a position to the one before it
    // with the same hash; -1 ends a chain.
    std::vector<int64_t> head(size_t(1) << kHashBits, -1), prev(raw.size(), -1);
    auto hash = [&](size_t i) {
        uint32_t v = uint32_t(uint8_t(raw[i])) | uint32_t(uint8_t(raw[i + 1])) << 8 | uint32_t(uint8_t(raw[i + 2])) << 16;
        // Reads three bytes from i, so both users first check that kMinMatch bytes remain. The
        // product's top 15 bits index head.
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t i) {
        if (i + kMinMatch > raw.size()) return;
        uint32_t h = hash(i);
        prev[i] = head[h];
        head[h] = int64_t(i);
    };
    size_t literalsFrom = 0;
    auto flushLiterals = [&](size_t upTo) {
        while (literalsFrom < upTo) {
            size_t n = std::min(kMaxLiterals, upTo - literalsFrom);
            out += char(n - 1);
            out.append(raw.substr(literalsFrom, n));
            literalsFrom += n;
        }
    };
    size_t i = 0;
    while (i < raw.size()) {
        size_t bestLen = 0, bestDist = 0;
        if (i + kMinMatch <= raw.size()) {
            int64_t cand = head[hash(i)];
            // Candidates come newest first, so once one lies beyond the window, the rest do too.
            // The limit of 64 bounds the work on repetitive text. Positions that share a hash by
            // chance do no harm, since the bytes are compared.
            for (int tries = 0; cand >= 0 && tries < 64 && i - size_t(cand) <= kWindow; ++tries, cand = prev[size_t(cand)]) {
                size_t c = size_t(cand), len = 0;
                while (len < kMaxMatch && i + len < raw.size() && raw[c + len] == raw[i + len]) ++len;
                // Strictly longer, so among equal lengths the nearest match stays.
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = i - c;
                    if (len == kMaxMatch) break;
                }
            }
        }
        if (bestLen >= kMinMatch) {
            // Pending literals come before the match in the text, so they must be written first.
            flushLiterals(i);
            // Length 10 at distance 300 becomes 0x87, 0x2c, 0x01: 0x80 plus 7, then the distance,
            // low byte first.
            out += char(0x80 | (bestLen - kMinMatch));
            out += char(bestDist & 0xff);
            out += char(bestDist >> 8);
            // Positions inside the match are entered too, so that later text can match from the
            // middle of it.
            for (size_t k = 0; k < bestLen; ++k) insert(i + k);
            i += bestLen;
            literalsFrom = i;
        } else {
            insert(i);
            ++i;
        }
    }
    flushLiterals(raw.size());
    return out;
}

bool decompress(std::string_view packed, size_t rawSize, std::string& out) {
    out.clear();
    out.reserve(rawSize);
    size_t i = 0;
    while (i < packed.size()) {
        const uint8_t c = uint8_t(packed[i++]);
        if (c < 0x80) {
            const size_t n = size_t(c) + 1;
            // i never passes the end, so the subtraction cannot wrap. Output beyond rawSize is
            // refused before it is appended.
            if (packed.size() - i < n || out.size() + n > rawSize) return false;
            out.append(packed.substr(i, n));
            i += n;
        } else {
            if (packed.size() - i < 2) return false;
            const size_t len = size_t(c & 0x7f) + kMinMatch;
            const size_t dist = size_t(uint8_t(packed[i])) | size_t(uint8_t(packed[i + 1])) << 8;
            i += 2;
            // A distance must point into what has already been written: 0 or a place before the
            // start is damage.
            if (dist == 0 || dist > out.size() || out.size() + len > rawSize) return false;
            const size_t from = out.size() - dist;
            // Byte by byte, because the source may still be growing: after "ab", distance 2 and
            // length 6 give "abababab".
            for (size_t k = 0; k < len; ++k) out += out[from + k];   // may overlap what it writes
        }
    }
    return out.size() == rawSize;
}

std::string encodeShare(std::string_view levelText) {
    std::string body;
    put32(body, uint32_t(levelText.size()));
    put32(body, crc32(levelText));
    body += compress(levelText);
    return kSharePrefix + base64url(body);
}

std::string decodeShare(std::string_view text, std::string& why) {
    why.clear();
    auto refuse = [&](const std::string& reason) {
        why = "This is not a slide code that can be added: " + reason;
        return std::string();
    };
    if (text.size() > kMaxShareChars) return refuse("it is longer than any slide's code");
    // A link: the code follows "#slide=" in its fragment.
    if (size_t at = text.find("#slide="); at != std::string_view::npos) text = text.substr(at + 7);
    std::string code;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') code += c;   // a code pasted across lines
    const std::string_view prefix = kSharePrefix;
    // Two checks, so that text which is no code at all gets a different answer from a code with
    // another prefix.
    if (code.size() < 2 || code.compare(0, 2, "SR") != 0) return refuse("it does not start with \"SR\"");
    if (code.size() < prefix.size() || code.compare(0, prefix.size(), prefix) != 0)
        return refuse("it was made by another version of the game (\"" + scenes::printable(scenes::cutText(code.substr(0, 3), 3)) + "\")");
    std::string body;
    const std::string_view coded = std::string_view(code).substr(prefix.size());
    if (coded.find_first_not_of(kAlphabet) != std::string_view::npos) return refuse("it holds characters a code does not have");
    if (!unbase64url(coded, body)) return refuse("it is damaged or cut short; ask for it again");
    if (body.size() < 8) return refuse("it is cut short");
    const uint32_t size = get32(body, 0), sum = get32(body, 4);
    // Checked before decompress(), which reserves as much memory as the size in the code says.
    if (size > scenes::kMaxLevelFileBytes) return refuse("its slide would be larger than a level file may be");
    if (size == 0) return refuse("its slide is empty");
    std::string raw;
    // The text must come out at exactly the stated size before its checksum is compared.
    if (!decompress(std::string_view(body).substr(8), size, raw) || crc32(raw) != sum)
        return refuse("it is damaged (its checksum does not match); ask for it again");
    return raw;
}

// Cuts an old fragment off the page's address. Without a '#', find() gives npos and substr() keeps
// the whole address.
std::string shareLink(const std::string& pageUrl, const std::string& code) {
    return pageUrl.substr(0, pageUrl.find('#')) + "#slide=" + code;
}

}  // namespace maker
