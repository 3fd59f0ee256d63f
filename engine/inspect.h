// The state dump: everything a test or a tool may want to read, as one JSON object.
// Members: frame, timeScale, time, realtime, scene, prefs, statics, objects, scripts, log, ads, urls, quit.
#pragma once
#include <nlohmann/json.hpp>

namespace eng {

class Runtime;
class GameObject;

nlohmann::json dumpState(Runtime& rt);            // takes the log lines written since the previous dump
nlohmann::json dumpObject(const GameObject& o);

}  // namespace eng
