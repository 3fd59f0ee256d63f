// Share codes as a player pastes them: any bytes must end in a level file's text or one line saying why not,
// never a crash, a hang or more than a level file's bytes; what decodes encodes again to a code that decodes
// to the same text. The decompressor is also fed the raw bytes, with a size taken from the first two.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "maker/share.h"
#include "scenes/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::string text = maker::decodeShare(input, why);
    if (text.empty() == why.empty()) std::abort();   // exactly one of a text and a reason
    if (text.size() > scenes::kMaxLevelFileBytes) std::abort();
    if (why.find('\n') != std::string::npos) std::abort();
    if (!text.empty()) {
        std::string again;
        if (maker::decodeShare(maker::encodeShare(text), again) != text) std::abort();
    }
    if (size >= 2) {
        std::string out;
        const size_t want = size_t(data[0]) | size_t(data[1]) << 8;
        if (maker::decompress(input.substr(2), want, out) && out.size() != want) std::abort();
        if (out.size() > want) std::abort();
    }
    return 0;
}
