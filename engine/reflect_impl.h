// The templates that fill a script class's table (ENG_REFLECT) and turn field values into JSON. Include it in
// the source file that holds the class's ENG_REFLECT, and where field values are printed; script headers need
// only engine/reflect.h.
#pragma once
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/reflect.h"

namespace eng {

// JSON for field values; references print as the path of the object that carries them.
Json numberJson(double v);   // rounded to 6 significant digits so dumps read well
inline Json toJson(int v) { return v; }
inline Json toJson(bool v) { return v; }
inline Json toJson(float v) { return numberJson(v); }
inline Json toJson(double v) { return numberJson(v); }
inline Json toJson(const std::string& v) { return v; }
Json toJson(vec2 v);
Json toJson(vec3 v);
Json objectPathJson(const GameObject* o);
inline Json toJson(const Ref<GameObject>& r) { return objectPathJson(r.get()); }
inline Json toJson(const Ref<Transform>& r) { return objectPathJson(r ? &r->gameObject() : nullptr); }
template <class T>
Json toJson(const Ref<T>& r) { return objectPathJson(r ? &r->gameObject() : nullptr); }
template <class T>
Json toJson(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(toJson(e));
    return a;
}

template <class T>
class Reflector {
public:
    explicit Reflector(ClassInfo& info) : info_(info) {}
    template <class M>
    Reflector& field(const char* name, M T::*member) {
        info_.fields.push_back(FieldInfo{
            name,
            [member](const Script& s) { return toJson(static_cast<const T&>(s).*member); },
            [member](const Script& s) -> const void* { return &(static_cast<const T&>(s).*member); }});
        return *this;
    }
    Reflector& op(const char* name, void (T::*fn)()) {
        info_.ops.push_back(OpInfo{name, ArgKind::None, [fn](Script& s, const OpArg&) { (static_cast<T&>(s).*fn)(); }});
        return *this;
    }
    Reflector& op(const char* name, void (T::*fn)(int)) {
        info_.ops.push_back(OpInfo{name, ArgKind::Int, [fn](Script& s, const OpArg& a) { (static_cast<T&>(s).*fn)(a.i); }});
        return *this;
    }
    Reflector& op(const char* name, void (T::*fn)(GameObject*)) {
        info_.ops.push_back(OpInfo{name, ArgKind::Object,
                                   [fn](Script& s, const OpArg& a) { (static_cast<T&>(s).*fn)(a.obj.get()); }});
        return *this;
    }

private:
    ClassInfo& info_;
};

template <class T>
const ClassInfo* buildClassInfo(const char* name, void (*declare)(Reflector<T>&)) {
    static ClassInfo info;
    info.name = name;
    Reflector<T> r(info);
    declare(r);
    registerClass(&info);
    return &info;
}

}  // namespace eng

#define ENG_REFLECT(Cls, r)                                                                \
    const ::eng::ClassInfo& Cls::classInfo() {                                             \
        static const ::eng::ClassInfo* info = ::eng::buildClassInfo<Cls>(#Cls, &Cls::reflect); \
        return *info;                                                                      \
    }                                                                                      \
    [[maybe_unused]] static const ::eng::ClassInfo& eng_registered_##Cls = Cls::classInfo(); \
    void Cls::reflect([[maybe_unused]] ::eng::Reflector<Cls>& r)
