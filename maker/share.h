// Share codes: a level file as a short text to paste or put in a link. The code is "SR" and its version
// digit, then the URL-safe base64 (no padding) of: the file's length (4 bytes), its CRC-32 (4 bytes) and the
// file compressed by a small LZ77 (a byte below 0x80 starts a run of that many plus one literal bytes; one
// from 0x80 copies its low bits plus 3 bytes from the 16-bit distance that follows, little-endian).
// decodeShare takes the code alone or a link holding it after "#slide=", and refuses a damaged, foreign or
// oversized code with one line, never producing more than kMaxLevelFileBytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace maker {

inline constexpr const char* kSharePrefix = "SR1";
inline constexpr size_t kMaxShareChars = 1 << 21;   // a pasted code longer than this is refused unread

std::string encodeShare(std::string_view levelText);
// The level file's text, or "" with `why` set.
std::string decodeShare(std::string_view codeOrLink, std::string& why);
// The link of a code for a page at `pageUrl` (its own fragment replaced).
std::string shareLink(const std::string& pageUrl, const std::string& code);

// The parts, for the tests and the fuzz target.
std::string compress(std::string_view raw);
bool decompress(std::string_view packed, size_t rawSize, std::string& out);   // false: damaged
uint32_t crc32(std::string_view bytes);

}  // namespace maker
