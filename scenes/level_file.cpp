/*
 * Turns the JSON of a level file into a LevelData, or refuses it by throwing a LevelError that
 * says which label, which field and why. parseLevel runs the stages in a fixed order: top-level
 * fields, path, items, run-out; each stage uses what the earlier ones left in the LevelData, such
 * as the width and the measured length. Values are read through Fields, which checks type and
 * range on the way. The kind table and the table of bounds drive the item reader, and also the
 * list of bounds and the builder of the largest level of one kind.
 */
#include "scenes/level_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/spline.h"
#include "scenes/game_data.h"

namespace scenes {

using nlohmann::json;
namespace fs = std::filesystem;

// Makes text fit for a one-line message: ordinary characters pass through, and control bytes and
// broken sequences become \x and two hex digits. A newline comes out as the four characters \x0a.
// The loop moves on by one byte after a broken sequence, so a good character right behind it is
// still read as one.
std::string printable(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char b) { out += {'\\', 'x', hex[b >> 4], hex[b & 15]}; };
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x20 || b == 0x7f) {
            escape(b);
            ++i;
            continue;
        }
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        // A whole UTF-8 character, or each byte of a broken one escaped.
        const size_t len = b >= 0xf0 && b <= 0xf4 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 && b < 0xe0 ? 2 : 0;
        // The length test has to come first: it keeps s[i + k] inside the text when a character is
        // cut off at its end.
        bool whole = len != 0 && i + len <= n;
        for (size_t k = 1; whole && k < len; ++k) whole = (s[i + k] & 0xc0) == 0x80;
        if (!whole) {
            escape(b);
            ++i;
            continue;
        }
        // The first byte gives its low 5, 4 or 3 bits, each following byte 6 more. The number is
        // needed only for the checks below; the output copies the original bytes.
        uint32_t cp = len == 2 ? b & 0x1f : len == 3 ? b & 0x0f : b & 0x07;
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
        // Overlong means more bytes than the number needs: e0 80 af decodes to 0x2f, below 0x800,
        // and is escaped. Two-byte forms need no test here, because the lead bytes c0 and c1
        // already got length 0.
        const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff));
        // C1 controls, and the marks that reorder a line's text behind the reader's back
        const bool control = (cp >= 0x80 && cp < 0xa0) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069) ||
                             (cp >= 0xd800 && cp <= 0xdfff);
        if (overlong || control) {
            // The character is refused as a whole, so all its bytes are escaped: U+202E shows as
            // \xe2\x80\xae.
            for (size_t k = 0; k < len; ++k) escape(s[i + k]);
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

// Counts characters, not bytes, by skipping UTF-8 continuation bytes, and cuts where character
// number chars + 1 would start. With a limit of 3, "abc" stays as it is and "abcd" becomes
// "abc...", so the dots come on top of the limit.
std::string cutText(std::string text, size_t chars) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;   // inside a character
        if (count++ == chars) {
            text.resize(i);
            return text + "...";
        }
    }
    return text;
}

// Each part is escaped before it is cut, so an escaped byte counts as four characters towards the
// limit and a part full of control bytes cannot grow past it.
std::string levelMessage(const std::string& label, const std::string& field, const std::string& why) {
    return cutText(printable(label), kMaxReasonChars) + ": " + cutText(printable(field), kMaxFieldChars) + ": " +
           cutText(printable(why), kMaxReasonChars);
}

// Does not return. The readers below use it as a guard and carry on after a check without an else,
// so it must keep throwing.
void failLevel(const std::string& label, const std::string& field, const std::string& why) {
    throw LevelError(levelMessage(label, field, why));
}

namespace {

constexpr float kMaxPathLength = 6000;   // about nine minutes at riding speed
// Holds for the entries of the "items" array and again for the single items those entries expand
// to.
constexpr size_t kMaxItems = 5000;

// Uses the stream's default of six significant digits, so 2.50 prints as 2.5 and 1234567 as
// 1.23457e+06. Meant for messages, as digits can be lost.
std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}


// A longer text is refused, while a title over its own bound is only shortened.
constexpr size_t kMaxTextBytes = 200;
constexpr size_t kMaxTitleBytes = 60;   // what a level button can show

// A title longer than a button can show, cut after its last whole UTF-8 character that fits.
std::string cutTitle(std::string t) {
    if (t.size() <= kMaxTitleBytes) return t;
    // t[60] exists here, as the text is longer than 60 bytes. If a two-byte character fills bytes
    // 59 and 60, t[60] is its second half, so the cut moves back to 59 and drops the character
    // whole.
    size_t end = kMaxTitleBytes;
    while (end > 0 && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) --end;   // t[end] starts a character
    t.resize(end);
    return t;
}

// The library keeps signed, unsigned and floating numbers as separate types; all three end in the
// default.
std::string kindOf(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a number";
    }
}

// Reads checked values out of one JSON object and reports fields it does not know.
struct Fields {
    // Both references must outlive the Fields object, which copies neither the JSON nor the label.
    const json& obj;
    const std::string& label;
    std::string where;   // "items[3]" or "" for the top level

    // Gives the path a message shows: "at" within "items[3]" becomes "items[3].at".
    std::string name(const std::string& key) const { return where.empty() ? key : where + "." + key; }
    bool has(const std::string& key) const { return obj.contains(key); }

    // The fallback is returned without a range check, so a caller may pass a value outside lo to
    // hi to mean "not given", as the cut-scene's return point does with -1.
    double number(const std::string& key, double lo, double hi, double fallback, bool required = false) const {
        if (!obj.contains(key)) {
            if (required) failLevel(label, name(key), "is missing");
            return fallback;
        }
        const json& v = obj.at(key);
        if (!v.is_number()) failLevel(label, name(key), "must be a number, not " + kindOf(v));
        double d = v.get<double>();
        // Needed before the range test: a NaN is neither below lo nor above hi and would pass it.
        if (!std::isfinite(d)) failLevel(label, name(key), "must be a finite number");
        if (d < lo || d > hi) failLevel(label, name(key), num(d) + " is outside " + num(lo) + " to " + num(hi));
        return d;
    }
    // A count or a seed: a whole number (2.0 is 2; 2.5 is refused).
    double whole(const std::string& key, double lo, double hi, double fallback) const {
        const double d = number(key, lo, hi, fallback);
        if (d != std::floor(d)) failLevel(label, name(key), num(d) + " is not a whole number");
        return d;
    }
    std::string text(const std::string& key, const std::string& fallback, bool required = false) const {
        if (!obj.contains(key)) {
            if (required) failLevel(label, name(key), "is missing");
            return fallback;
        }
        const json& v = obj.at(key);
        if (!v.is_string()) failLevel(label, name(key), "must be a string, not " + kindOf(v));
        std::string s = v.get<std::string>();
        if (s.size() > kMaxTextBytes) failLevel(label, name(key), "is longer than " + std::to_string(kMaxTextBytes) + " bytes");
        return s;
    }
    // Refusing unknown names means a misspelt optional field is reported instead of quietly
    // leaving its default in place.
    void only(std::initializer_list<const char*> known) const {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
                failLevel(label, name(it.key()), "is not a field of " + (where.empty() ? std::string("a level") : "an item"));
        }
    }
};

// ---- item kinds ----
// Each kind a file may name: where it is built (the Course's own items or the track pieces) and whether its
// `side` places something beside the slide (scenery, or the figures a trigger across the slide shows).
enum class Placed { Course, Track };
// `placed` tells which of the two kinds counts. The other one is just the enum's zero value, which
// may equal a real kind, so test `placed` before comparing `course` or `track`.
struct KindInfo {
    Placed placed;
    CourseItem::Kind course;
    TrackItem::Kind track;
    // When set, an item may lie up to 60 from the middle instead of half the slide's width, and
    // its default side is 4 beyond the edge.
    bool beside = false;
};

// The most of each kind one level holds. Each kind's share of what a ride can carry in all is its count over
// this bound; the shares add up to at most 1. The figures come from riding the largest file of each kind
// (bench/level_limits_bench.cpp; what each bound costs a frame is in docs/performance.md).
int mostOf(const std::string& kind) {
    static const std::map<std::string, int> most = {
        {"ball", 1500},      {"balloon", 2000},    {"barrier", 1000},    {"beachball", 1000}, {"boost", 1000},
        {"bucket", 300},     {"bystander", 1500},  {"cameraintro", 500}, {"cameralift", 500}, {"checkpoint", 80},
        {"coin", 1000},      {"cutscene", 250},    {"duck", 800},        {"fan", 1200},       {"fastpad", 1200},
        {"finish", 1},       {"floatie", 600},     {"hurdle", 2000},     {"levelone", 2000},  {"randomtubes", 2000},
        {"rubberduck", 150}, {"skateboard", 1500}, {"sound", 2000},      {"swap1", 1000},     {"swap2", 1000},
        {"swap3", 1000},     {"token", 1000},      {"tunnel", 120},      {"tutorial", 2000},   {"water", 2000},
    };
    // An unknown name gives 0, and readItem then refuses the first item of that kind. That also
    // keeps the division by this bound in readItems away from zero, so a kind added to kinds()
    // needs an entry here too.
    const auto it = most.find(kind);
    return it == most.end() ? 0 : it->second;
}

// The one list of names a file may use. The map is sorted, so kindList and kindBounds give the
// names in alphabetical order.
const std::map<std::string, KindInfo>& kinds() {
    using C = CourseItem::Kind;
    using T = TrackItem::Kind;
    static const std::map<std::string, KindInfo> k = {
        {"coin", {Placed::Course, C::Coin, {}}},
        {"token", {Placed::Course, C::Token, {}}},
        {"balloon", {Placed::Course, C::Balloon, {}}},
        {"hurdle", {Placed::Course, C::Hurdle, {}}},
        {"barrier", {Placed::Course, C::Barrier, {}}},
        {"skateboard", {Placed::Course, C::SkateBoard, {}}},
        {"checkpoint", {Placed::Course, C::Checkpoint, {}}},
        {"finish", {Placed::Course, C::Finish, {}}},
        {"boost", {Placed::Track, {}, T::BoostPad}},
        {"fastpad", {Placed::Track, {}, T::FastPad}},
        {"cameralift", {Placed::Track, {}, T::CameraLift}},
        {"cutscene", {Placed::Track, {}, T::CutScene}},
        {"tunnel", {Placed::Track, {}, T::Tunnel}},
        {"tutorial", {Placed::Track, {}, T::Tutorial}},
        {"levelone", {Placed::Track, {}, T::LevelOne}},
        {"sound", {Placed::Track, {}, T::Sound}},
        {"duck", {Placed::Track, {}, T::Duck}},
        {"ball", {Placed::Track, {}, T::Ball}},
        {"randomtubes", {Placed::Track, {}, T::RandomTubes, true}},
        {"fan", {Placed::Track, {}, T::Fan, true}},
        {"water", {Placed::Track, {}, T::Water, true}},
        {"cameraintro", {Placed::Track, {}, T::CameraIntro}},
        {"bucket", {Placed::Track, {}, T::Bucket}},
        {"bystander", {Placed::Track, {}, T::Bystander, true}},
        {"swap1", {Placed::Track, {}, T::Swap1, true}},
        {"swap2", {Placed::Track, {}, T::Swap2, true}},
        {"swap3", {Placed::Track, {}, T::Swap3, true}},
        {"floatie", {Placed::Track, {}, T::Floatie}},
        {"beachball", {Placed::Track, {}, T::BeachBall}},
        {"rubberduck", {Placed::Track, {}, T::RubberDuck}},
    };
    return k;
}

}  // namespace

// Built on the first call and kept, so the returned reference stays valid for later callers.
const std::vector<KindBound>& kindBounds() {
    static const std::vector<KindBound> b = [] {
        std::vector<KindBound> v;
        for (auto& [name, info] : kinds()) v.push_back({name, mostOf(name)});
        return v;
    }();
    return b;
}

// Builds a level that holds as many items of one kind as mostOf allows, plus a finish. It works in
// two steps: a first parse with only a finish tells how long the generated path really is, then
// the finish and the rows are placed by that length. An unknown kind gives a null JSON value.
json largestLevelOf(const std::string& kind) {
    const auto k = kinds().find(kind);
    if (k == kinds().end()) return json();
    const KindInfo& info = k->second;
    json j = {{"name", "Most " + kind}, {"width", 20}, {"path", {{"generate", {{"seed", 11}, {"length", 5000}, {"drop", 300}, {"bend", 30}}}}}};
    j["items"] = json::array({{{"kind", "finish"}, {"at", 10}}});
    const float length = parseLevel(j, "largest.json").length;
    const bool finish = kind == "finish";
    j["items"][0]["at"] = length - 5;
    // For "finish" the loop below adds nothing, since the level already has the single one it may
    // hold.
    const int most = finish ? 0 : mostOf(kind);
    const bool tunnel = info.track == TrackItem::Kind::Tunnel && info.placed == Placed::Track;
    const bool cut = info.track == TrackItem::Kind::CutScene && info.placed == Placed::Track;
    // Tunnels here are 200 long, so their positions stop 210 before the end; other kinds stop 20
    // before it.
    const double from = 30, to = length - (tunnel ? 210 : 20);
    // The largest "count" that readRow accepts, so bigger bounds are split: 1200 fans become rows
    // of 500, 500 and 200.
    constexpr int kRow = 500;
    for (int done = 0; done < most; done += kRow) {
        const int n = std::min(kRow, most - done);
        // rows side by side along the whole path, each a little further on
        const double a = from + (to - from) * done / most, b = from + (to - from) * (done + n) / most - 1;
        json row = {{"kind", kind}, {"at", a}};
        // A single item goes without both fields, as "count" defaults to 1 and "until" to "at".
        if (n > 1) row.update({{"until", b}, {"count", n}});
        if (tunnel) row["length"] = 200;
        // One "to" serves the whole row, so it is set past the row's last item.
        if (cut) row["to"] = std::min<double>(b + 10, length - 1);
        j["items"].push_back(row);
    }
    return j;
}

namespace {

std::string kindList() {
    std::string s;
    for (auto& [name, info] : kinds()) s += (s.empty() ? "" : ", ") + name;
    return s;
}

// ---- the path ----
std::vector<eng::vec3> readPoints(const json& pts, const std::string& label) {
    // The checks run from the array inwards, so each value is known to have the right type before
    // it is read, and a message names the exact point.
    if (!pts.is_array()) failLevel(label, "path.points", "must be an array of [x, y, z] points, not " + kindOf(pts));
    if (pts.size() < 2) failLevel(label, "path.points", "needs at least 2 points");
    if (pts.size() > 2000) failLevel(label, "path.points", "has more than 2000 points");
    std::vector<eng::vec3> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        const json& p = pts[i];
        std::string f = "path.points[" + std::to_string(i) + "]";
        if (!p.is_array() || p.size() != 3) failLevel(label, f, "must be an array of three numbers");
        eng::vec3 v;
        for (int a = 0; a < 3; ++a) {
            if (!p[size_t(a)].is_number()) failLevel(label, f, "must be an array of three numbers");
            double d = p[size_t(a)].get<double>();
            if (!std::isfinite(d) || std::fabs(d) > 100000) failLevel(label, f, "coordinates must lie within -100000 to 100000");
            v[a] = float(d);
        }
        // Only neighbours are compared, so a path may pass near an earlier point again.
        if (!out.empty() && glm::length(v - out.back()) < 0.5f)
            failLevel(label, f, "is closer than 0.5 to the point before it");
        out.push_back(v);
    }
    return out;
}

// The width comes from the level's top-level field; "path.generate" has none of its own, and one
// given there is refused as unknown.
std::vector<eng::vec3> generatedPoints(const json& g, const std::string& label, float width) {
    if (!g.is_object()) failLevel(label, "path.generate", "must be an object");
    Fields gf{g, label, "path.generate"};
    gf.only({"seed", "length", "drop", "bend"});
    CourseParams p;
    // The upper limit is the largest 32-bit unsigned number. A double holds all whole numbers up
    // to it exactly, so the seed arrives unchanged.
    p.seed = unsigned(gf.whole("seed", 0, 4294967295.0, 1));
    p.length = float(gf.number("length", 40, 5000, 0, true));
    p.drop = float(gf.number("drop", 0, 2000, 45));
    p.bend = float(gf.number("bend", 0, 90, 28));
    p.width = width;
    return generateCourse(p).points;
}

// The top-level fields other than the path and the items.
LevelData readLevelFields(const json& j, const std::string& label) {
    if (!j.is_object()) failLevel(label, "(top)", "a level file holds one JSON object, not " + kindOf(j));
    Fields top{j, label, ""};
    top.only({"name", "path", "width", "banking", "look", "vehicle", "scenery", "start", "items"});
    LevelData d;
    d.file = label;
    // Without a "name" the title is the file's stem: "levels/river.json" gives "river". Escaping
    // comes before the cut, because it can make the text longer.
    d.title = cutTitle(printable(top.text("name", fs::path(label).stem().string())));
    d.course.name = "Slide";
    // Read before the path and the items: the generator takes this width, and half of it limits
    // how far to the side an item may lie.
    d.course.width = float(top.number("width", 3, 20, 6));
    d.banking = float(top.number("banking", 0, 8, 0));
    d.look = top.text("look", "water");
    if (d.look != "water" && d.look != "channel") failLevel(label, "look", "\"" + d.look + "\" is not \"water\" or \"channel\"");
    // The ride scene acts on "boat" and "dolphin"; "tube" leaves the rider as built.
    d.vehicle = top.text("vehicle", "tube");
    if (d.vehicle != "tube" && d.vehicle != "boat" && d.vehicle != "dolphin")
        failLevel(label, "vehicle", "\"" + d.vehicle + "\" is not \"tube\", \"boat\" or \"dolphin\"");
    d.scenery = top.text("scenery", "day");
    // The message below spells the names out, so a name added to sceneryNames() must be added
    // there as well.
    const auto& parks = sceneryNames();
    if (std::find(parks.begin(), parks.end(), d.scenery) == parks.end())
        failLevel(label, "scenery", "\"" + d.scenery + "\" is not one of day, evening, sunset, tropical, lagoon");
    return d;
}

// Reads the path's points, checks its length and the start on it.
void readPath(const json& j, const std::string& label, LevelData& d) {
    if (!j.contains("path")) failLevel(label, "path", "is missing");
    const json& path = j.at("path");
    if (!path.is_object()) failLevel(label, "path", "must be an object with \"points\" or \"generate\"");
    Fields{path, label, "path"}.only({"points", "generate"});
    // Two equal answers mean both are present or neither is, and one test refuses either case.
    if (path.contains("points") == path.contains("generate"))
        failLevel(label, "path", "needs exactly one of \"points\" and \"generate\"");
    d.course.points = path.contains("points") ? readPoints(path.at("points"), label)
                                              : generatedPoints(path.at("generate"), label, d.course.width);
    // The polyline through the points bounds the work of measuring the curve: check it before sampling.
    float chord = 0;
    for (size_t i = 1; i < d.course.points.size(); ++i) chord += glm::length(d.course.points[i] - d.course.points[i - 1]);
    // The limits on points do not bound the length: 2000 points, each with coordinates up to
    // 100000, can add up to far more than a slide may have.
    if (chord > kMaxPathLength)
        failLevel(label, "path", "is " + num(std::round(chord)) + " long; a slide is at most " + num(kMaxPathLength));
    eng::SplinePath measure;
    measure.setPoints(d.course.points);
    d.length = measure.length();
    // Written as a negated >= so that a length that is NaN is refused too; "length < 20" would let
    // it through.
    if (!(d.length >= 20)) failLevel(label, "path", "is " + num(d.length) + " long; a slide needs at least 20");
    if (d.length > kMaxPathLength)
        failLevel(label, "path", "is " + num(std::round(d.length)) + " long; a slide is at most " + num(kMaxPathLength));
    d.start = float(Fields{j, label, ""}.number("start", 0, d.length, 0));
    // On a path 240 long a start at 220 is accepted and one at 221 is refused. With no "start" the
    // ride begins at 0, which the minimum length above already allows.
    if (d.start > d.length - 20) failLevel(label, "start", num(d.start) + " leaves less than 20 of the path's length " + num(d.length));
}

// ---- one item ----
// Where an item (or a row of them) lies: from `at` to `until`, `count` of them, offsets cycling through `sides`.
struct Row {
    double at = 0, until = 0;
    int count = 1;
    // Not empty once readRow returns; readItem takes a remainder by its size.
    std::vector<float> sides;
};

Row readRow(const Fields& f, const KindInfo& info, const LevelData& d) {
    const std::string& label = f.label;
    const std::string& where = f.where;
    const float half = d.course.width * 0.5f;
    Row r;
    // The limit of 1e9 is wide on purpose: a position past the end then reaches the next check,
    // whose message names the path's length. "side" and "until" work the same way.
    r.at = f.number("at", 0, 1e9, 0, true);
    if (r.at > d.length) failLevel(label, where + ".at", num(r.at) + " is beyond the path's length " + num(d.length));
    double sideLimit = info.beside ? 60.0 : half;
    auto offSlide = [&](double v) { return num(v) + (info.beside ? " is more than 60 from the slide" : " is off the slide (half width " + num(half) + ")"); };
    // On a slide 6 wide, half is 3, so a beside kind stands at 7 by default and the others in the
    // middle.
    double side = f.number("side", -1e9, 1e9, info.beside ? half + 4 : 0);
    if (std::fabs(side) > sideLimit) failLevel(label, where + ".side", offSlide(side));
    r.sides = {float(side)};
    if (f.has("sides")) {
        const json& s = f.obj.at("sides");
        if (!s.is_array() || s.empty() || s.size() > 100) failLevel(label, where + ".sides", "must be an array of 1 to 100 numbers");
        // "sides" replaces "side", though a "side" given with it has still been checked.
        r.sides.clear();
        for (size_t n = 0; n < s.size(); ++n) {
            std::string at = where + ".sides[" + std::to_string(n) + "]";
            if (!s[n].is_number() || !std::isfinite(s[n].get<double>())) failLevel(label, at, "must be a number");
            double v = s[n].get<double>();
            if (std::fabs(v) > sideLimit) failLevel(label, at, offSlide(v));
            r.sides.push_back(float(v));
        }
    }
    r.count = int(f.whole("count", 1, 500, 1));
    r.until = f.number("until", 0, 1e9, r.at);
    if (f.has("until") && r.until > d.length) failLevel(label, where + ".until", num(r.until) + " is beyond the path's length " + num(d.length));
    if (r.until < r.at) failLevel(label, where + ".until", num(r.until) + " is before \"at\" " + num(r.at));
    // Without "until" the whole row would lie on one spot. The reverse is allowed: a single item
    // with "until" is placed at "at".
    if (r.count > 1 && !f.has("until")) failLevel(label, where + ".count", "a row of items needs \"until\"");
    return r;
}

// The fields only some track pieces have: a cut-scene's return point and a tunnel's length.
TrackItem readTrackExtras(const Fields& f, const KindInfo& info, double at, const LevelData& d) {
    const std::string& label = f.label;
    const std::string& where = f.where;
    TrackItem proto;
    if (info.placed != Placed::Track) {
        if (f.has("to") || f.has("length"))
            failLevel(label, where + (f.has("to") ? ".to" : ".length"), "only a cut-scene has a return point and only a tunnel a length");
        return proto;
    }
    proto.kind = info.track;
    if (info.track == TrackItem::Kind::CutScene) {
        // The fallback -1 means no return point: placeTrackItems passes one on only when `to` is 0
        // or more.
        proto.to = float(f.number("to", 0, 1e9, -1));
        if (f.has("to") && (proto.to > d.length || proto.to <= at))
            failLevel(label, where + ".to", num(proto.to) + " must lie after \"at\" and within the path's length " + num(d.length));
    } else if (f.has("to")) {
        failLevel(label, where + ".to", "only a cut-scene has a return point");
    }
    // Other track kinds read the field too and keep the default 12, because the next line refuses
    // a "length" given to them.
    proto.length = float(f.number("length", 4, 200, 12));
    if (info.track != TrackItem::Kind::Tunnel && f.has("length")) failLevel(label, where + ".length", "only a tunnel has a length");
    if (info.track == TrackItem::Kind::Tunnel && at + proto.length > d.length)
        failLevel(label, where + ".length", "the tunnel ends at " + num(at + proto.length) + ", beyond the path's length " + num(d.length));
    return proto;
}

// Reads items[i] and adds what it places to the level; returns whether it was the finish.
bool readItem(const json& it, size_t i, const std::string& label, LevelData& d, std::map<std::string, int>& counts) {
    std::string where = "items[" + std::to_string(i) + "]";
    if (!it.is_object()) failLevel(label, where, "must be an object, not " + kindOf(it));
    Fields f{it, label, where};
    f.only({"kind", "at", "side", "until", "count", "sides", "to", "length"});
    std::string kind = f.text("kind", "", true);
    auto k = kinds().find(kind);
    if (k == kinds().end()) failLevel(label, where + ".kind", "\"" + kind + "\" is not one of " + kindList());
    const KindInfo& info = k->second;
    Row row = readRow(f, info, d);
    // Both halves are needed: a track piece carries a zero value in `course` that may equal a real
    // kind.
    bool finish = info.placed == Placed::Course && info.course == CourseItem::Kind::Finish;
    if (finish && row.count != 1) failLevel(label, where + ".count", "there is one finish");
    TrackItem proto = readTrackExtras(f, info, row.at, d);
    // Counts what the rows expand to, before anything is added. 5000 entries of 500 each would
    // otherwise ask for 2500000 items.
    if (d.course.items.size() + d.track.size() + size_t(row.count) > kMaxItems)
        failLevel(label, where, "the level would hold more than " + std::to_string(kMaxItems) + " items");
    int& held = counts[kind];
    // The finish is exempt, so that a second one gets the clearer message in readItems, which says
    // how many there are.
    if (!finish && held + row.count > mostOf(kind))
        failLevel(label, where + (row.count > 1 ? ".count" : ""),
             "the level would hold more than " + std::to_string(mostOf(kind)) + " of kind \"" + kind + "\"");
    held += row.count;
    for (int n = 0; n < row.count; ++n) {
        // Both ends are included: "at" 100, "until" 200 and "count" 5 give 100, 125, 150, 175 and
        // 200. A count of 1 is kept apart because the division would be by zero.
        float a = row.count == 1 ? float(row.at) : float(row.at + (row.until - row.at) * double(n) / double(row.count - 1));
        // With sides -1 and 1, five items lie at -1, 1, -1, 1, -1.
        float s = row.sides[size_t(n) % row.sides.size()];
        if (info.placed == Placed::Course) {
            d.course.items.push_back({info.course, a, s});
        } else {
            TrackItem t = proto;
            t.at = a;
            t.side = s;
            d.track.push_back(t);
        }
    }
    return finish;
}

// ---- the items ----
void readItems(const json& j, const std::string& label, LevelData& d) {
    if (!j.contains("items")) failLevel(label, "items", "is missing");
    const json& items = j.at("items");
    if (!items.is_array()) failLevel(label, "items", "must be an array, not " + kindOf(items));
    if (items.size() > kMaxItems) failLevel(label, "items", "has more than " + std::to_string(kMaxItems) + " entries");
    int finishes = 0;
    // Kept for the last message only, which is reached with exactly one finish, so it is the index
    // of that one.
    size_t finishAt = 0;
    std::map<std::string, int> counts;
    for (size_t i = 0; i < items.size(); ++i)
        if (readItem(items[i], i, label, d, counts)) {
            ++finishes;
            finishAt = i;
        }
    if (finishes == 0) failLevel(label, "items", "the level has no finish");
    if (finishes > 1) failLevel(label, "items", "the level has " + std::to_string(finishes) + " finishes; it needs one");
    // What a ride can carry in all: each kind takes its count's share of its bound.
    double load = 0;
    // 500 coins of 1000 and 1000 hurdles of 2000 take half each and just fit; one more coin makes
    // 1.001 and the level is refused.
    for (const auto& [kind, n] : counts)
        if (kind != "finish") load += double(n) / mostOf(kind);
    // The small margin keeps rounding in the summed fractions from refusing a level that is
    // exactly full.
    if (load > 1 + 1e-9) {
        std::vector<std::pair<double, std::string>> shares;
        for (const auto& [kind, n] : counts)
            if (kind != "finish") shares.push_back({double(n) / mostOf(kind), kind});
        // Sorting through reverse iterators puts the largest share first; the message names at
        // most three, such as "600 coin (60% of 1000)".
        std::sort(shares.rbegin(), shares.rend());
        std::string most;
        for (size_t k = 0; k < shares.size() && k < 3; ++k)
            most += (k ? ", " : "") + std::to_string(counts[shares[k].second]) + " " + shares[k].second + " (" +
                    num(std::round(shares[k].first * 100)) + "% of " + std::to_string(mostOf(shares[k].second)) + ")";
        failLevel(label, "items", "the level holds more than a ride can carry: its kinds take " + num(std::round(load * 100)) +
                                 "% of it, at most 100%; most: " + most);
    }
    // The rider only moves forward from the start: a finish there or behind it is never crossed.
    for (const CourseItem& c : d.course.items)
        if (c.kind == CourseItem::Kind::Finish && c.at <= d.start)
            failLevel(label, "items[" + std::to_string(finishAt) + "].at",
                 "the finish at " + num(c.at) + " is not ahead of the start " + num(d.start) + "; the ride would never end");
}

}  // namespace

// The order matters: the path needs the width, the items need the path's length, and the finish is
// compared with the start. A failed check throws out of here, so a caller gets a complete level or
// none.
LevelData parseLevel(const json& j, const std::string& label) {
    LevelData d = readLevelFields(j, label);
    readPath(j, label, d);
    readItems(j, label, d);
    addRunOut(d.course);   // `length` stays the file's own path length, as its checks and messages use it
    return d;
}

}  // namespace scenes
