// In a forked child of a test: replaces it with the game's executable run with `args` (the program's name is
// added in front); the child ends with status 127 when that cannot be done.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

namespace reliability {

[[noreturn]] inline void execGame(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(SPLASH_GAME_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(SPLASH_GAME_EXE, argv.data());
    ::_exit(127);
}

}  // namespace reliability
