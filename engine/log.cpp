/*
 * Buffers log lines in order and hands them over as one batch, leaving the buffer empty.
 */
#include "engine/log.h"

#include <cstdio>

namespace eng {

void Log::write(const std::string& line) {
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    lines_.push_back(line);
}

std::vector<std::string> Log::take() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

}  // namespace eng
