// The game as the runtime sees it: its scenes by build index and name, its launch services and the
// class-wide values shown in the state dump.
#pragma once

namespace eng { class Runtime; }

namespace scenes {

void registerGame(eng::Runtime& rt);

}  // namespace scenes
