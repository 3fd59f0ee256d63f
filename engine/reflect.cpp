/*
 * Keeps the table that finds a script class's fields and operations by name, and rounds numbers
 * and vectors for JSON dumps.
 */
#include "engine/reflect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/reflect_impl.h"
#include "engine/script.h"

namespace eng {

namespace {
// Function-local, so the map exists by the time the first class registers, which ENG_REFLECT does
// during static initialization in other source files.
std::map<std::string, const ClassInfo*>& registry() {
    static std::map<std::string, const ClassInfo*> r;
    return r;
}
}  // namespace

const ClassInfo* findClass(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

void registerClass(const ClassInfo* info) { registry()[info->name] = info; }

const FieldInfo* ClassInfo::fieldAt(const Script& s, const void* addr) const {
    for (auto& f : fields)
        if (f.address(s) == addr) return &f;
    return nullptr;
}

Json numberJson(double v) {
    if (!std::isfinite(v)) return nullptr;
    if (v == std::floor(v) && std::fabs(v) < 1e15) return Json(static_cast<long long>(v));
    char buf[32];
    // A float 0.1 widened to double is 0.100000001490116; six digits print as "0.1", which strtod
    // reads back as 0.1.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return std::strtod(buf, nullptr);
}

Json toJson(vec2 v) { return Json::array({numberJson(v.x), numberJson(v.y)}); }
Json toJson(vec3 v) { return Json::array({numberJson(v.x), numberJson(v.y), numberJson(v.z)}); }

Json objectPathJson(const GameObject* o) {
    if (!o) return nullptr;
    return o->path();
}

}  // namespace eng
