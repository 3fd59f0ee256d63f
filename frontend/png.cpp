/*
 * Turns 8-bit RGBA images into PNG bytes and back, with its own checksums and deflate code.
 * Encoding puts a zero filter byte before each row, packs the rows into a single fixed-code block
 * through BitWriter, and wraps header, pixels and end mark in chunks. Decoding walks the chunks,
 * checks each CRC, joins the pixel data and inflates it through BitReader into a buffer whose
 * exact size follows from the header. Both directions share the length and distance tables, so a
 * change to those affects writer and reader alike. Failures come back as false with a reason in
 * error.
 */
#include "frontend/png.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fe {
namespace {

// The inversions on entry and exit cancel out between calls, so passing an earlier result as crc
// continues that checksum over further bytes; 0 starts a new one.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reducing at every byte keeps both sums below 65521, so neither can overflow. The single byte 1
// gives a = 2 and b = 2, hence 0x00020002; empty input gives 1.
uint32_t adler32(const uint8_t* p, size_t n) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

uint32_t get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so the start is taken after
    // the length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[start], out.size() - start));
}

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Entry i belongs to length symbol 257 + i: the base plus the value of kLenExtra[i] further bits.
// Entry 12 has base 19 and 2 bits, so it covers 19 to 22.
const uint16_t kLenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
                               131, 163, 195, 227, 258};
const uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Same scheme for distances, indexed by the 5-bit distance code: code 10 has base 33 and 4 extra
// bits, covering 33 to 48.
const uint16_t kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025,
                                1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct BitWriter {
    std::vector<uint8_t>& out;
    uint32_t acc = 0;
    int n = 0;
    void bits(uint32_t v, int count) {   // least significant bit first
        // At most 7 bits wait here between calls and the longest field is 13 bits, so the 32-bit
        // accumulator never overflows.
        acc |= v << n;
        n += count;
        while (n >= 8) { out.push_back(static_cast<uint8_t>(acc)); acc >>= 8; n -= 8; }
    }
    void code(uint32_t c, int len) {     // Huffman codes go most significant bit first
        uint32_t r = 0;
        // Reverses the code, because bits() sends the low bit first.
        for (int i = 0; i < len; ++i) r |= ((c >> i) & 1) << (len - 1 - i);
        bits(r, len);
    }
    // Pads the last byte with zero bits, so that what follows the block starts on a whole byte.
    void flush() { if (n) { out.push_back(static_cast<uint8_t>(acc)); acc = 0; n = 0; } }
};

void literal(BitWriter& w, int sym) {   // the fixed literal/length code of sym (0..287)
    if (sym < 144) w.code(0x30 + sym, 8);
    else if (sym < 256) w.code(0x190 + sym - 144, 9);
    else if (sym < 280) w.code(sym - 256, 7);
    else w.code(0xC0 + sym - 280, 8);
}

// One deflate block with the fixed codes, matches found through a hash of three bytes.
void deflateFixed(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    BitWriter w{out};
    w.bits(1, 1);   // last block
    w.bits(1, 2);   // fixed codes
    // Latest position seen for each 15-bit hash, -1 for none. Different byte triples may share a
    // slot; that only costs compression, since candidates are compared byte by byte.
    std::vector<int32_t> head(1 << 15, -1);
    size_t i = 0, n = in.size();
    while (i < n) {
        int best = 0, dist = 0;
        if (i + 3 <= n) {
            uint32_t h = ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & 0x7FFF;
            int32_t cand = head[h];
            head[h] = static_cast<int32_t>(i);
            for (int32_t c : {cand, static_cast<int32_t>(i) - 4}) {   // the hashed one and the previous pixel
                // 32768 is the farthest the distance codes reach: 24577 plus 13 extra bits (8191).
                // The sign test also drops the pixel candidate during the first four bytes.
                if (c < 0 || i - c > 32768 || static_cast<size_t>(c) >= i) continue;
                // A match may run past i into the bytes it is itself producing, so a row of equal
                // pixels becomes long copies at distance 4.
                int len = 0, maxLen = static_cast<int>(std::min<size_t>(258, n - i));
                while (len < maxLen && in[c + len] == in[i + len]) ++len;
                if (len > best) { best = len; dist = static_cast<int>(i - c); }
            }
        }
        // Three is the shortest length that has a symbol. A match of 20 at distance 4 gives lc =
        // 12, so symbol 269 with extra value 1, then distance code 3 without extra bits.
        if (best >= 3) {
            int lc = 28;
            while (kLenBase[lc] > best) --lc;
            literal(w, 257 + lc);
            w.bits(best - kLenBase[lc], kLenExtra[lc]);
            int dc = 29;
            while (kDistBase[dc] > dist) --dc;
            w.code(dc, 5);
            w.bits(dist - kDistBase[dc], kDistExtra[dc]);
            // Enters the positions the match skips, so that later data can refer to them; i itself
            // was entered above.
            for (size_t k = i + 1; k < i + best && k + 3 <= n; ++k)
                head[((in[k] << 10) ^ (in[k + 1] << 5) ^ in[k + 2]) & 0x7FFF] = static_cast<int32_t>(k);
            i += best;
        } else {
            literal(w, in[i]);
            ++i;
        }
    }
    literal(w, 256);
    w.flush();
}

struct BitReader {
    const std::vector<uint8_t>& in;
    size_t pos;
    int bit = 0;
    bool bad = false;
    uint32_t bits(int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            // Past the end the result is 0 and bad stays set, so callers may read several fields
            // before testing it once.
            if (pos >= in.size()) { bad = true; return 0; }
            v |= ((in[pos] >> bit) & 1u) << i;
            if (++bit == 8) { bit = 0; ++pos; }
        }
        return v;
    }
    // Grows the code one bit at a time, high bit first, and tests the ranges that literal() writes
    // at lengths 7, 8 and 9. The 8 bits 0x71 give 0x71 - 0x30 = 65.
    int fixedLiteral() {
        uint32_t c = 0;
        for (int len = 1; len <= 9 && !bad; ++len) {
            c = (c << 1) | bits(1);
            if (len == 7 && c <= 23) return 256 + static_cast<int>(c);
            if (len == 8 && c >= 0x30 && c <= 0xBF) return static_cast<int>(c - 0x30);
            if (len == 8 && c >= 0xC0 && c <= 0xC7) return 280 + static_cast<int>(c - 0xC0);
            if (len == 9 && c >= 0x190) return 144 + static_cast<int>(c - 0x190);
        }
        bad = true;
        return -1;
    }
};

// Inflates stored and fixed-code blocks (what deflateFixed and stored writers make).
bool inflate(const std::vector<uint8_t>& z, std::vector<uint8_t>& raw, size_t limit, std::string& error) {
    // The two header bytes, read as one big-endian number, must divide by 31: encodePng's 0x78
    // 0x01 is 30721 = 31 * 991.
    if (z.size() < 2 || (z[0] & 0x0F) != 8 || ((z[0] << 8) | z[1]) % 31 != 0) { error = "bad compressed data header"; return false; }
    BitReader r{z, 2};
    bool last = false;
    while (!last) {
        last = r.bits(1);
        uint32_t type = r.bits(2);
        if (r.bad) break;
        if (type == 0) {
            // Stored data begins on a byte boundary, so the rest of a partly read byte is dropped.
            if (r.bit) { r.bit = 0; ++r.pos; }
            if (r.pos + 4 > z.size()) { r.bad = true; break; }
            size_t n = z[r.pos] | (z[r.pos + 1] << 8);
            r.pos += 4;
            if (r.pos + n > z.size() || raw.size() + n > limit) { r.bad = true; break; }
            raw.insert(raw.end(), z.begin() + r.pos, z.begin() + r.pos + n);
            r.pos += n;
        } else if (type == 1) {
            for (;;) {
                int sym = r.fixedLiteral();
                if (r.bad || sym == 256) break;
                if (sym < 256) {
                    if (raw.size() >= limit) { r.bad = true; break; }
                    raw.push_back(static_cast<uint8_t>(sym));
                    continue;
                }
                if (sym > 285) { r.bad = true; break; }
                int len = kLenBase[sym - 257] + static_cast<int>(r.bits(kLenExtra[sym - 257]));
                uint32_t dc = 0;
                for (int i = 0; i < 5; ++i) dc = (dc << 1) | r.bits(1);
                if (dc > 29) { r.bad = true; break; }
                size_t dist = kDistBase[dc] + r.bits(kDistExtra[dc]);
                // Refuses copies that reach back before the first output byte, and checks the
                // limit before anything is appended.
                if (r.bad || dist > raw.size() || raw.size() + len > limit) { r.bad = true; break; }
                // Goes byte by byte because source and target may overlap: distance 1 with length
                // 5 repeats the last byte five times.
                for (int k = 0; k < len; ++k) raw.push_back(raw[raw.size() - dist]);
            }
        } else {
            error = "compressed with dynamic codes, which are not read";
            return false;
        }
        // The breaks in the symbol loop leave only that loop; this one carries the failure out of
        // the block loop.
        if (r.bad) break;
    }
    if (r.bad) { error = "truncated or damaged pixel data"; return false; }
    return true;
}

}  // namespace

// Expects rgba to hold width * height * 4 bytes, since the rows are copied by offset without a
// check.
std::vector<uint8_t> encodePng(const Image8& img) {
    std::vector<uint8_t> raw;   // filter byte 0, then the row
    size_t row = static_cast<size_t>(img.width) * 4;
    raw.reserve((row + 1) * img.height);
    for (int y = 0; y < img.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), img.rgba.begin() + y * row, img.rgba.begin() + (y + 1) * row);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    deflateFixed(raw, z);
    // This checksum is taken over the rows before compression, filter bytes included.
    put32(z, adler32(raw.data(), raw.size()));

    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> ihdr;
    put32(ihdr, img.width);
    put32(ihdr, img.height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});   // 8-bit RGBA, deflate, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// Writes to a ".part" file beside the target and renames it at the end, so a failed write leaves
// whatever stood at path untouched. The inner block closes the stream before the rename.
bool writePng(const std::string& path, const Image8& img, std::string& error) {
    std::vector<uint8_t> bytes = encodePng(img);
    std::string tmp = path + ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) { error = "cannot write " + path; return false; }
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f.flush()) { error = "cannot write " + path; std::remove(tmp.c_str()); return false; }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool decodePng(const std::vector<uint8_t>& b, Image8& out, std::string& error) {
    if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) { error = "not a PNG file"; return false; }
    size_t p = 8;
    std::vector<uint8_t> z;
    int w = 0, h = 0;
    while (p + 12 <= b.size()) {
        uint32_t n = get32(&b[p]);
        // The loop condition guarantees 12 bytes for length, type and checksum, so the subtraction
        // cannot wrap; adding to n instead could overflow for huge lengths.
        if (n > b.size() - p - 12) { error = "truncated chunk"; return false; }
        std::string type(reinterpret_cast<const char*>(&b[p + 4]), 4);
        const uint8_t* d = &b[p + 8];
        if (get32(d + n) != crc32(&b[p + 4], n + 4)) { error = "bad checksum in " + type; return false; }
        if (type == "IHDR") {
            if (n != 13) { error = "bad header"; return false; }
            w = static_cast<int>(get32(d));
            h = static_cast<int>(get32(d + 4));
            if (d[8] != 8 || d[9] != 6 || d[12] != 0) { error = "only 8-bit RGBA without interlace is read"; return false; }
            // The cap keeps the inflate limit at no more than (16384 * 4 + 1) * 16384 = 1073758208
            // bytes.
            if (w <= 0 || h <= 0 || w > 16384 || h > 16384) { error = "bad image size"; return false; }
        } else if (type == "IDAT") {
            // Pixel data may be split over several chunks; they form one compressed stream.
            z.insert(z.end(), d, d + n);
        } else if (type == "IEND") {
            break;
        }
        p += 12 + n;
    }
    if (!w) { error = "no header"; return false; }
    std::vector<uint8_t> raw;
    if (!inflate(z, raw, (static_cast<size_t>(w) * 4 + 1) * h, error)) return false;
    size_t row = static_cast<size_t>(w) * 4;
    if (raw.size() != (row + 1) * h) { error = "wrong amount of pixel data"; return false; }
    // Up to here no failure has changed out.
    out.width = w;
    out.height = h;
    out.rgba.resize(row * h);
    for (int y = 0; y < h; ++y) {
        if (raw[y * (row + 1)] != 0) { error = "filtered rows are not read"; return false; }
        std::memcpy(&out.rgba[y * row], &raw[y * (row + 1) + 1], row);
    }
    return true;
}

bool readPng(const std::string& path, Image8& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) { error = "cannot read " + path; return false; }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return decodePng(bytes, out, error);
}

}  // namespace fe
