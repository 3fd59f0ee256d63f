/*
 * Builds the JSON state dump by walking the runtime's objects and asking each component to
 * describe itself. dumpObject() covers a single object through the components' inspect(), while
 * dumpState() adds the runtime's own values and lists scripts separately with their reflected
 * fields. Values are read at the moment of the call.
 */
#include "engine/inspect.h"

#include "engine/reflect_impl.h"
#include "engine/runtime.h"
#include "engine/script.h"

namespace eng {

using nlohmann::json;

json dumpObject(const GameObject& o) {
    json comps = json::object();
    for (auto& c : o.components())
        if (!c->removed()) c->inspect(comps);
    return json{{"path", o.path()},
                {"name", o.name},
                {"tag", o.tag},
                {"active", o.activeSelf()},
                {"visible", o.activeInHierarchy()},
                {"position", toJson(o.transform.position())},
                {"euler", toJson(o.transform.eulerAngles())},
                {"localPosition", toJson(o.transform.localPosition)},
                {"localEuler", toJson(o.transform.localEulerAngles())},
                {"components", comps}};
}

json dumpState(Runtime& rt) {
    json prefs = json::object();
    for (auto& [k, v] : rt.prefs().all()) {
        // A value that is not an int must hold a string, or std::get throws.
        if (auto* i = std::get_if<int>(&v)) prefs[k] = *i;
        else prefs[k] = std::get<std::string>(v);
    }
    json statics = json::object();
    for (auto& [name, read] : rt.statics()) statics[name] = read();

    json objects = json::array(), scripts = json::array();
    for (GameObject* o : rt.allObjects()) {
        objects.push_back(dumpObject(*o));
        for (auto& c : o->components()) {
            // Each script instance gets its own array element, so two of the same class on one
            // object both appear.
            auto* s = dynamic_cast<Script*>(c.get());
            if (!s || s->removed()) continue;
            json fields = json::object();
            for (auto& f : s->info().fields) fields[f.name] = f.dump(*s);
            scripts.push_back({{"class", s->typeName()}, {"path", o->path()}, {"enabled", s->enabled()}, {"fields", fields}});
        }
    }
    // Taking the log empties it, so a second dump straight after this one gets no earlier lines.
    return json{{"frame", rt.time.frame},
                {"timeScale", numberJson(rt.time.timeScale)},
                {"time", numberJson(rt.time.time)},
                {"realtime", numberJson(rt.time.realtime)},
                {"scene", {{"name", rt.sceneName()}, {"index", rt.sceneIndex()}}},
                {"prefs", prefs},
                {"statics", statics},
                {"objects", objects},
                {"scripts", scripts},
                {"log", rt.log.take()},
                {"ads", {{"interstitials", rt.ads.interstitials}, {"consentShown", rt.ads.consentShown}}},
                {"urls", rt.urls.opened()},
                {"quit", rt.quitRequested}};
}

}  // namespace eng
