// Inspection: every script class declares its fields and public operations by name, once.
// The same table serves scheduled calls (an operation named as text), button bindings, the state dump,
// the scenario runner's `call` and the names in error messages.
//
//   // in the header:              class Foo : public eng::Script { ENG_SCRIPT(Foo) ... };
//   // in the source file:         #include "engine/reflect_impl.h"
//   //                             ENG_REFLECT(Foo, r) { r.field("speed", &Foo::speed); r.op("go", &Foo::go); }
//
// This header is what every script header sees: the tables and ENG_SCRIPT, with the JSON library only
// declared. The templates that fill the tables (and need the whole library) are in engine/reflect_impl.h.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

class Script;
using Json = nlohmann::json;
template <class T>
class Reflector;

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

}  // namespace eng

#define ENG_SCRIPT(Cls)                                                                    \
public:                                                                                    \
    static const ::eng::ClassInfo& classInfo();                                            \
    const ::eng::ClassInfo& info() const override { return classInfo(); }                  \
    const char* typeName() const override { return #Cls; }                                 \
    static void reflect(::eng::Reflector<Cls>& r);                                         \
                                                                                           \
private:
