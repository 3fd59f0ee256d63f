// A minimal PNG codec: 8-bit RGBA images, compressed with deflate's fixed codes (no zlib needed).
// The reader accepts what the writer makes: unfiltered rows in stored or fixed-code deflate blocks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fe {

struct Image8 {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;   // rows top to bottom, 4 bytes a pixel
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

std::vector<uint8_t> encodePng(const Image8& img);
bool writePng(const std::string& path, const Image8& img, std::string& error);
// Decodes what encodePng produces; false with a reason for anything else.
bool decodePng(const std::vector<uint8_t>& bytes, Image8& out, std::string& error);
bool readPng(const std::string& path, Image8& out, std::string& error);

}  // namespace fe
