// Inspection: every script class declares its fields and public operations by name, once.
// The same table serves scheduled calls (an operation named as text), button bindings, the state dump,
// the scenario runner's `call` and the names in error messages.
//
//   // in the header:              class Foo : public eng::Script { ENG_SCRIPT(Foo) ... };
//   // in the source file:         ENG_REFLECT(Foo, r) { r.field("speed", &Foo::speed); r.op("go", &Foo::go); }
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

class Script;
using Json = nlohmann::json;

enum class ArgKind { None, Int, Object };

struct OpArg {
    ArgKind kind = ArgKind::None;
    int i = 0;
    Ref<GameObject> obj;
};

struct FieldInfo {
    std::string name;
    std::function<Json(const Script&)> dump;
    std::function<const void*(const Script&)> address;    // where the member lives in an instance
};

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Script&, const OpArg&)> call;
};

struct ClassInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    const OpInfo* op(const std::string& n) const {
        for (auto& o : ops)
            if (o.name == n) return &o;
        return nullptr;
    }
    const FieldInfo* fieldAt(const Script& s, const void* addr) const;
};

// Registry of script classes by name (filled as classes declare themselves).
const ClassInfo* findClass(const std::string& name);
void registerClass(const ClassInfo* info);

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

#define ENG_SCRIPT(Cls)                                                                    \
public:                                                                                    \
    static const ::eng::ClassInfo& classInfo();                                            \
    const ::eng::ClassInfo& info() const override { return classInfo(); }                  \
    const char* typeName() const override { return #Cls; }                                 \
    static void reflect(::eng::Reflector<Cls>& r);                                         \
                                                                                           \
private:

#define ENG_REFLECT(Cls, r)                                                                \
    const ::eng::ClassInfo& Cls::classInfo() {                                             \
        static const ::eng::ClassInfo* info = ::eng::buildClassInfo<Cls>(#Cls, &Cls::reflect); \
        return *info;                                                                      \
    }                                                                                      \
    [[maybe_unused]] static const ::eng::ClassInfo& eng_registered_##Cls = Cls::classInfo(); \
    void Cls::reflect([[maybe_unused]] ::eng::Reflector<Cls>& r)
