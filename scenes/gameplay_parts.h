// The small builders the gameplay scene's files share (gameplay_common.cpp and gameplay_finish.cpp).
#pragma once
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"

#include "scenes/widgets.h"
#include "shell/names.h"

namespace eng { class Runtime; class Script; class AudioSource; }
namespace ride {}

// The names the gameplay scene's files use unqualified.
namespace tags = shell::tags;
namespace names = shell::names;

namespace scenes {

using namespace ride;   // the ride's scripts that these scenes carry

using eng::GameObject;
using eng::vec2;
using eng::vec3;
using eng::vec4;
using widgets::flatButton;
using widgets::rect;

}  // namespace scenes

namespace scenes::gameplay {

// The ride's text: white at half the rectangle's height.
eng::Text& label(eng::Runtime& rt, const std::string& name, GameObject& parent, vec2 mn, vec2 mx, const std::string& text);
// A full-screen panel, hidden until a script shows it.
GameObject& panel(eng::Runtime& rt, const std::string& name, GameObject& canvas, const std::string& title);
// A loading screen over the panel for 2.5 real seconds each time it is shown (after the panel's buttons).
void cover(eng::Runtime& rt, GameObject& panel);

// The pause, completion and failure panels of one finish path, each button bound to that path's script.
struct PanelNames { const char* pause; const char* complete; const char* fail; const char* completeTitle; };
struct PanelOps { const char* resume; const char* restart; const char* home; const char* next; };
struct EndPanels { GameObject* pause; GameObject* complete; GameObject* fail; };
EndPanels endPanels(eng::Runtime& rt, GameObject& canvas, eng::Script& s, PanelNames names, PanelOps ops);

GameObject& model(eng::Runtime& rt, const std::string& name, GameObject& parent, const char* mesh, int variant, vec3 size,
                  vec3 at = vec3(0.0f));
eng::AudioSource& sound(eng::Runtime& rt, const std::string& name, GameObject& parent, const std::string& clip,
                        bool loop = false);
GameObject& opponent(eng::Runtime& rt, const std::string& name, float side, int look);
std::vector<int> complement(const std::vector<int>& modes);   // the modes 0..6 not in `modes`

}  // namespace scenes::gameplay
