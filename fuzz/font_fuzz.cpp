// The labels' font reader given a damaged font: DejaVu Sans with the input's bytes written over it. The first
// byte picks the labels' pixel size and alignment and whether the file is also cut short (at the first record's
// offset); then each four bytes are a record, three of offset and one of the value put there. Opening the font
// must refuse it with a message or lay the labels out; never crash, hang or read outside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/text_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<unsigned char> font = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    static const int fd = memfd_create("font", MFD_CLOEXEC);
    if (font.empty() || fd < 0 || size < 1) return 0;
    std::vector<unsigned char> bytes = font;
    size_t length = bytes.size();
    for (size_t i = 1; i + 4 <= size; i += 4) {
        const size_t at = (size_t(data[i]) << 16 | size_t(data[i + 1]) << 8 | data[i + 2]) % bytes.size();
        bytes[at] = data[i + 3];
        if (i == 1 && (data[0] & 0x80)) length = at;
    }
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), length, 0) != ssize_t(length)) return 0;
    fe::Font f;
    std::string error;
    if (!f.load("/proc/self/fd/" + std::to_string(fd), error)) return 0;
    const int px = 6 + (data[0] & 0x1F), align = (data[0] >> 5) % 3;
    std::string all;   // every printable ASCII and Latin-1 letter, on two lines
    for (int c = 0x20; c < 0x7F; ++c) all += char(c);
    all += '\n';
    for (int c = 0xA0; c < 0x100; ++c) all += char(0xC0 | (c >> 6)), all += char(0x80 | (c & 0x3F));
    (void)f.render(all, px, align);
    (void)f.render("\xE2\x82\xAC \xEF\xBF\xBD \xF3\xB0\x80\x80 \xFF", px, align);
    return 0;
}
