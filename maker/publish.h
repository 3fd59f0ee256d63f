// Publishing: a slide's level file, once proven, goes to the player's levels folder (the one My levels reads)
// under a name of its own, never over a file already there.
#pragma once
#include <string>

namespace maker {

// "big-dipper.json" from "Big Dipper": lower-case letters, digits and dashes, "slide.json" when none is left.
std::string fileNameFor(const std::string& title);
// Writes `levelText` to "<dataDir>/levels/<name>.json", or "<name>-2.json" and on when taken; returns the path,
// or "" with `why` set.
std::string publish(const std::string& dataDir, const std::string& title, const std::string& levelText, std::string& why);
// The name of the file in "<dataDir>/levels/" that holds exactly `levelText` ("" when none does): the same
// slide is listed once.
std::string alreadyPublished(const std::string& dataDir, const std::string& levelText);

}  // namespace maker
