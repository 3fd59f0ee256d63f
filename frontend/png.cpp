#include "frontend/png.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fe {
namespace {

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
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[start], out.size() - start));
}

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

}  // namespace

std::vector<uint8_t> encodePng(const Image8& img) {
    std::vector<uint8_t> raw;   // filter byte 0, then the row
    size_t row = static_cast<size_t>(img.width) * 4;
    raw.reserve((row + 1) * img.height);
    for (int y = 0; y < img.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), img.rgba.begin() + y * row, img.rgba.begin() + (y + 1) * row);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back(n >> 8);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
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
        if (n > b.size() - p - 12) { error = "truncated chunk"; return false; }
        std::string type(reinterpret_cast<const char*>(&b[p + 4]), 4);
        const uint8_t* d = &b[p + 8];
        if (get32(d + n) != crc32(&b[p + 4], n + 4)) { error = "bad checksum in " + type; return false; }
        if (type == "IHDR") {
            if (n != 13) { error = "bad header"; return false; }
            w = static_cast<int>(get32(d));
            h = static_cast<int>(get32(d + 4));
            if (d[8] != 8 || d[9] != 6 || d[12] != 0) { error = "only 8-bit RGBA without interlace is read"; return false; }
            if (w <= 0 || h <= 0 || w > 16384 || h > 16384) { error = "bad image size"; return false; }
        } else if (type == "IDAT") {
            z.insert(z.end(), d, d + n);
        } else if (type == "IEND") {
            break;
        }
        p += 12 + n;
    }
    if (!w) { error = "no header"; return false; }
    std::vector<uint8_t> raw;
    size_t q = 2;
    bool last = false;
    while (!last) {
        if (q + 5 > z.size()) { error = "truncated data"; return false; }
        last = z[q] & 1;
        if ((z[q] >> 1) & 3) { error = "compressed blocks are not read"; return false; }
        size_t n = z[q + 1] | (z[q + 2] << 8);
        q += 5;
        if (q + n > z.size()) { error = "truncated data"; return false; }
        raw.insert(raw.end(), z.begin() + q, z.begin() + q + n);
        q += n;
    }
    size_t row = static_cast<size_t>(w) * 4;
    if (raw.size() != (row + 1) * h) { error = "wrong amount of pixel data"; return false; }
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
