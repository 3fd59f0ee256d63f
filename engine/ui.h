// The user-interface toolkit: canvases, rectangles, labels, images, buttons and sliders.
// Layout is relative: a UiRect places its object inside the parent's rectangle (or the canvas's screen)
// by anchors from 0 to 1, so it scales with the window. The front end draws and hit-tests; the runtime only
// keeps the state and runs button bindings.
#pragma once
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/reflect.h"

namespace eng {

class Script;

class Canvas : public Component {
public:
    const char* typeName() const override { return "Canvas"; }
    void inspect(nlohmann::json& c) const override;
    enum class RenderMode { Overlay, Camera } renderMode = RenderMode::Overlay;
    int sortOrder = 0;   // among overlay canvases, higher draws on top
};

class UiRect : public Component {
public:
    const char* typeName() const override { return "UiRect"; }
    vec2 anchorMin{0.0f};          // lower-left corner, fraction of the parent rectangle
    vec2 anchorMax{1.0f};          // upper-right corner
    vec4 color{1, 1, 1, 0};        // background fill; alpha 0 draws nothing
    float corner = 0.0f;           // rounded corner radius, fraction of the smaller side
    UiRect() = default;
    UiRect(vec2 mn, vec2 mx, vec4 col = {1, 1, 1, 0}) : anchorMin(mn), anchorMax(mx), color(col) {}
};

class Text : public Component {
public:
    const char* typeName() const override { return "Text"; }
    void inspect(nlohmann::json& c) const override;
    std::string text;
    float size = 0.5f;             // glyph height as a fraction of the rectangle's height
    vec4 color{1, 1, 1, 1};
    enum class Align { Left, Center, Right } align = Align::Center;
    void setText(const std::string& t) { text = t; }
};

class Image : public Component {
public:
    const char* typeName() const override { return "Image"; }
    void inspect(nlohmann::json& c) const override;
    vec4 color{1, 1, 1, 1};
    std::string sprite;            // procedural picture name ("coin", "tube7", ...), "" for a plain fill
    float fillAmount = 1.0f;       // 0..1, filled from the left
    void setFill(float f) { fillAmount = f; }
};

// One bound operation of a button: (script, operation, argument), as the scene wires it.
struct Binding {
    std::weak_ptr<Component> script;
    std::string op;
    OpArg arg;
    std::string describe() const;  // "CLASS.OP" or "CLASS.OP(ARG)"
};

class Button : public Component {
public:
    const char* typeName() const override { return "Button"; }
    void inspect(nlohmann::json& c) const override;
    bool interactable = true;
    std::vector<Binding> onClick, onDown, onUp;
    bool pressed = false;          // held by a pointer (drawn pressed)

    // Bind an operation of a script; throws std::logic_error for an unknown operation.
    Button& click(Script& s, const std::string& op) { return bind(onClick, s, op, {}); }
    Button& click(Script& s, const std::string& op, int arg);
    Button& click(Script& s, const std::string& op, GameObject& arg);
    Button& down(Script& s, const std::string& op) { return bind(onDown, s, op, {}); }
    Button& up(Script& s, const std::string& op) { return bind(onUp, s, op, {}); }
    Button& bind(std::vector<Binding>& list, Script& s, const std::string& op, OpArg arg);
    bool boundTo(const std::string& cls, const std::string& op, const OpArg* arg) const;
};

class Slider : public Component {
public:
    const char* typeName() const override { return "Slider"; }
    void inspect(nlohmann::json& c) const override;
    float value = 0, minValue = 0, maxValue = 1;
    void setValue(float v) { value = v < minValue ? minValue : (v > maxValue ? maxValue : v); }
};

}  // namespace eng
