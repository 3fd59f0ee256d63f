/*
 * Writes the state of the interface components as JSON and wires buttons to script operations. The
 * click overloads pack their argument and go through bind(), which checks it against the class's
 * operation table before storing it. Bindings hold their script weakly, so a button does not keep
 * a script alive, and readers must lock the pointer first.
 */
#include "engine/ui.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/reflect_impl.h"
#include "engine/script.h"

namespace eng {

using nlohmann::json;

void Canvas::inspect(json& c) const {
    c["Canvas"] = {{"renderMode", renderMode == RenderMode::Overlay ? "overlay" : "camera"}};
}
void Text::inspect(json& c) const { c["Text"] = {{"text", text}}; }
void Image::inspect(json& c) const { c["Image"] = {{"fill", numberJson(fillAmount)}}; }
void Slider::inspect(json& c) const { c["Slider"] = {{"value", numberJson(value)}}; }

std::string Binding::describe() const {
    auto s = script.lock();
    // A script that has been destroyed shows as "?", so the binding still appears in the output.
    std::string d = std::string(s ? s->typeName() : "?") + "." + op;
    if (arg.kind == ArgKind::Int) d += "(" + std::to_string(arg.i) + ")";
    if (arg.kind == ArgKind::Object) d += "(" + (arg.obj ? arg.obj->path() : std::string("null")) + ")";
    return d;
}

void Button::inspect(json& c) const {
    auto list = [](const std::vector<Binding>& v) {
        json a = json::array();
        for (auto& b : v) a.push_back(b.describe());
        return a;
    };
    c["Button"] = {{"interactable", interactable}, {"onClick", list(onClick)}, {"onDown", list(onDown)}, {"onUp", list(onUp)}};
}

Button& Button::click(Script& s, const std::string& op, int arg) {
    OpArg a;
    a.kind = ArgKind::Int;
    a.i = arg;
    return bind(onClick, s, op, a);
}

Button& Button::click(Script& s, const std::string& op, GameObject& arg) {
    OpArg a;
    a.kind = ArgKind::Object;
    a.obj = &arg;
    return bind(onClick, s, op, a);
}

Button& Button::bind(std::vector<Binding>& list, Script& s, const std::string& op, OpArg arg) {
    // Both checks run before the push, so a bad name or argument kind throws while the button is
    // being wired and leaves the list unchanged.
    const OpInfo* info = s.info().op(op);
    if (!info) throw std::logic_error(std::string(s.typeName()) + " has no operation named \"" + op + "\" to bind");
    if (info->arg != arg.kind)
        throw std::logic_error(std::string(s.typeName()) + "." + op + " is bound with the wrong kind of argument");
    list.push_back(Binding{s.weak_from_this(), op, std::move(arg)});
    return *this;
}

// Searches all three lists. A null arg accepts the operation with whatever argument it was bound;
// otherwise the kind and value must match too. Bindings whose script is gone never match.
bool Button::boundTo(const std::string& cls, const std::string& op, const OpArg* arg) const {
    for (auto* list : {&onClick, &onDown, &onUp})
        for (auto& b : *list) {
            auto s = b.script.lock();
            if (!s || cls != s->typeName() || b.op != op) continue;
            if (!arg) return true;
            if (arg->kind == b.arg.kind && arg->i == b.arg.i && (arg->kind != ArgKind::Object || arg->obj == b.arg.obj))
                return true;
        }
    return false;
}

}  // namespace eng
