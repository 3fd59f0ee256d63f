/*
 * Turns a player's slide into the points of a path, distances along it, the level JSON and the
 * draft JSON, and reads a draft back. One walk over the pieces supplies both the points and the
 * piece ends, so the distances that layout measures belong to the same rounded points that
 * levelJson writes. Items hold a piece and a fraction of it; levelJson resolves these through the
 * Layout, then clamps them against the path's end and the finish. readDraft stops at the first
 * fault by throwing. The functions keep no changing state between calls.
 */
#include "maker/slide.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/spline.h"

namespace maker {

using json = nlohmann::json;
using eng::vec3;

namespace {

struct NamedPiece {
    PieceKind kind;
    const char* name;
};
// draftJson writes these words and readDraft accepts no others, so changing one makes drafts
// already kept fail with "is not a piece".
constexpr NamedPiece kPieceNames[] = {
    {PieceKind::Straight, "straight"}, {PieceKind::CurveLeft, "curveleft"}, {PieceKind::CurveRight, "curveright"},
    {PieceKind::Drop, "drop"},         {PieceKind::Climb, "climb"},         {PieceKind::Tunnel, "tunnel"},
};

// Indexed by the value of RideMode, in both directions: the order must stay that of the enum, and
// a new mode also needs the loop bound in modeFromName raised.
constexpr const char* kModeNames[] = {"tube", "boat", "dolphin"};
constexpr float kPointStep = 5;   // control points at most this far apart along a piece

// Being noreturn, it lets callers use a value straight after the check that guards it.
[[noreturn]] void bad(const std::string& field, const std::string& why) {
    throw std::runtime_error("draft: " + field + ": " + why);
}

// Both bounds are inclusive. `where` is the prefix of the field's name, so a fault in the fourth
// piece reads "draft: pieces[3].length: is missing".
double number(const json& j, const char* key, double lo, double hi, const std::string& where) {
    if (!j.contains(key)) bad(where + key, "is missing");
    const json& v = j.at(key);
    if (!v.is_number() || !std::isfinite(v.get<double>())) bad(where + key, "must be a number");
    double d = v.get<double>();
    if (d < lo || d > hi) bad(where + key, "must lie within " + std::to_string(lo) + " to " + std::to_string(hi));
    return d;
}

std::string text(const json& j, const char* key, const std::string& where) {
    if (!j.contains(key) || !j.at(key).is_string()) bad(where + key, "must be a text");
    return j.at(key).get<std::string>();
}

}  // namespace

const char* pieceName(PieceKind k) {
    for (const NamedPiece& p : kPieceNames)
        if (p.kind == k) return p.name;
    return "straight";
}

// On an unknown name `out` keeps its old value.
bool pieceFromName(const std::string& name, PieceKind& out) {
    for (const NamedPiece& p : kPieceNames)
        if (name == p.name) {
            out = p.kind;
            return true;
        }
    return false;
}

// Defined by exclusion: a new kind of piece counts as sloped, with the slope's limits and step,
// until it is named here or in isTurn.
bool hasAngle(PieceKind k) { return k != PieceKind::Straight && k != PieceKind::Tunnel; }
static bool isTurn(PieceKind k) { return k == PieceKind::CurveLeft || k == PieceKind::CurveRight; }
float angleStep(PieceKind k) { return isTurn(k) ? kTurnStep : kSlopeStep; }
float minAngle(PieceKind k) { return hasAngle(k) ? (isTurn(k) ? kMinTurn : kMinSlope) : 0; }
float maxAngle(PieceKind k) { return hasAngle(k) ? (isTurn(k) ? kMaxTurn : kMaxSlope) : 0; }

// Gives the length and angle a kind starts with; a value outside the enum falls through to a plain
// straight of 30.
Piece defaultPiece(PieceKind k) {
    switch (k) {
    case PieceKind::Straight: return {k, 30, 0};
    case PieceKind::CurveLeft:
    case PieceKind::CurveRight: return {k, 40, 45};
    case PieceKind::Drop:
    case PieceKind::Climb: return {k, 30, 15};
    case PieceKind::Tunnel: return {k, 30, 0};
    }
    return {};
}

// Besides filling the palette, this is the list of kinds readDraft accepts, so dropping one makes
// drafts that hold it unreadable. The maker remembers its choice as an index into it. Built once,
// on the first call, so the reference stays valid.
const std::vector<std::string>& paletteKinds() {
    static const std::vector<std::string> kinds = {
        "coin",     "balloon",  "token",      "hurdle",      "barrier",    "boost",     "fastpad",    "skateboard",
        "checkpoint", "cameralift", "cutscene", "tutorial",  "bucket",     "bystander", "swap1",      "swap2",
        "swap3",    "floatie",  "beachball",  "rubberduck",  "duck",       "ball",      "sound",      "levelone",
        "cameraintro", "randomtubes", "fan",  "water",       "finish"};
    return kinds;
}

namespace {
struct KindWords {
    const char* kind;
    const char* label;
    const char* hint;
};
// Looked up by word, so the order need not follow paletteKinds. A kind without a row here is shown
// under its raw name with an empty hint.
constexpr KindWords kKindWords[] = {
    {"coin", "Gold coin", "Pays into the coins at the finish"},
    {"balloon", "Balloon", "Taken on the way, like a coin"},
    {"token", "Silver ring", "Counts towards the all-time rings"},
    {"hurdle", "Hurdle", "Costs health if the rider hits it"},
    {"barrier", "Barrier", "Blocks a lane: lean round it"},
    {"boost", "Boost pad", "Faster for 4 seconds"},
    {"fastpad", "Fast pad", "Much faster for 15 seconds"},
    {"skateboard", "Skateboard", "Picked up for the skate button"},
    {"checkpoint", "Checkpoint", "A spinning marker to pass"},
    {"cameralift", "Camera lift", "The view rises for 4 seconds"},
    {"cutscene", "Side camera", "Watches the rider from beside the slide"},
    {"tutorial", "Lean tip", "Time slows with a tip, once per player"},
    {"bucket", "Tipping bucket", "Splashes the rider, the crowd cheers"},
    {"bystander", "Bystander", "A figure appears beside the slide"},
    {"swap1", "Parasol 1", "Opens as the rider passes"},
    {"swap2", "Parasol 2", "Opens as the rider passes"},
    {"swap3", "Parasol 3", "Opens as the rider passes"},
    {"floatie", "Swim ring", "Spins when the rider touches it"},
    {"beachball", "Beach ball", "Bobs when the rider touches it"},
    {"rubberduck", "Rubber duck", "Knocked off the slide by the rider"},
    {"duck", "Waving duck", "Waves and dives as the rider meets it"},
    {"ball", "Football", "Bounces as the rider passes"},
    {"sound", "Splash sound", "A splash sounds as the rider passes"},
    {"levelone", "Tutorial stop", "The rider waits 5 seconds with the tutorial"},
    {"cameraintro", "Start camera", "Opens the ride with a view from above"},
    {"randomtubes", "Spare tubes", "Tubes standing beside the slide"},
    {"fan", "Fan", "A fan beside the slide"},
    {"water", "Pool", "A pool of water beside the slide"},
    {"finish", "Finish", "Where the ride ends; one per slide"},
};
const KindWords* wordsOf(const std::string& kind) {
    for (const KindWords& w : kKindWords)
        if (kind == w.kind) return &w;
    return nullptr;
}
}  // namespace

std::string kindLabel(const std::string& kind) {
    const KindWords* w = wordsOf(kind);
    return w ? w->label : kind;
}
std::string kindHint(const std::string& kind) {
    const KindWords* w = wordsOf(kind);
    return w ? w->hint : "";
}

bool isBeside(const std::string& kind) { return kind == "randomtubes" || kind == "fan" || kind == "water"; }

const char* modeName(RideMode m) { return kModeNames[int(m)]; }

bool modeFromName(const std::string& name, RideMode& out) {
    for (int i = 0; i < 3; ++i)
        if (name == kModeNames[i]) {
            out = RideMode(i);
            return true;
        }
    return false;
}

// Numbers are compared exactly, with no tolerance. The four-iterator form of std::equal also
// compares the sizes, so a list that is merely the beginning of the other does not count as equal.
bool Slide::operator==(const Slide& o) const {
    auto samePiece = [](const Piece& a, const Piece& b) { return a.kind == b.kind && a.length == b.length && a.angle == b.angle; };
    auto sameItem = [](const Item& a, const Item& b) {
        return a.kind == b.kind && a.piece == b.piece && a.along == b.along && a.side == b.side;
    };
    return name == o.name && scenery == o.scenery && mode == o.mode && width == o.width &&
           std::equal(pieces.begin(), pieces.end(), o.pieces.begin(), o.pieces.end(), samePiece) &&
           std::equal(items.begin(), items.end(), o.items.begin(), o.items.end(), sameItem);
}

// ---- the path ----

namespace {

// Walks the pieces: heading (degrees, 0 along +z, growing to the right) and pitch change piece by piece; calls
// `point` with each control point and `pieceEnd` after each piece with the polyline length so far.
template <class Point, class End>
void walk(const Slide& s, Point point, End pieceEnd) {
    vec3 at(0, 0, 0);
    // Heading carries over from piece to piece, but pitch is set anew for each: after a drop the
    // next straight runs level again, at the lower height.
    float heading = 0, walked = 0;
    point(at);
    for (const Piece& p : s.pieces) {
        // Rounding the count up keeps steps within kPointStep: a length of 12 gives 3 steps of 4.
        // The minimum of one step avoids dividing by zero for a piece without length.
        const int steps = std::max(1, int(std::ceil(p.length / kPointStep)));
        const float step = p.length / float(steps);
        float turn = 0, pitch = 0;
        if (p.kind == PieceKind::CurveLeft) turn = -p.angle;
        if (p.kind == PieceKind::CurveRight) turn = p.angle;
        if (p.kind == PieceKind::Drop) pitch = -p.angle;
        if (p.kind == PieceKind::Climb) pitch = p.angle;
        // A 90 degree curve of length 40 takes 8 steps of 5, with headings 5.625, 16.875 and so on
        // up to 84.375 degrees past the old heading.
        for (int i = 0; i < steps; ++i) {
            // A turn's heading changes evenly over its steps; each step runs along the middle of its share.
            float h = glm::radians(heading + turn * (float(i) + 0.5f) / float(steps));
            float pr = glm::radians(pitch);
            // The direction has length 1 whatever the heading and pitch, so each step adds exactly
            // `step` to the polyline and the sum of the piece lengths is its true length. Heading
            // 90 points along +x.
            at += vec3(std::sin(h) * std::cos(pr), std::sin(pr), std::cos(h) * std::cos(pr)) * step;
            point(at);
        }
        // Added after the loop, because the steps above work out their share of the turn from the
        // heading at the piece's start.
        heading += turn;
        walked += p.length;
        pieceEnd(walked);
    }
}

}  // namespace

// Control points are kept to a tenth: a short file, a short code. The path's length is measured on them.
static vec3 tenth(vec3 v) { return glm::round(v * 10.0f) / 10.0f; }

// Rounding is applied to the points handed out, while the walk goes on from its own unrounded
// position, so the errors of a tenth do not add up along the path.
std::vector<vec3> pathPoints(const Slide& s) {
    std::vector<vec3> pts;
    walk(s, [&](vec3 v) { pts.push_back(tenth(v)); }, [](float) {});
    return pts;
}

// Measures the spline through the same rounded points as pathPoints and spreads its length over
// the pieces in proportion. If the pieces add up to 100 and the curve measures 99.5, a piece
// ending at 40 is taken to end at 39.8.
Layout layout(const Slide& s) {
    Layout l;
    std::vector<vec3> pts;
    std::vector<float> ends;
    walk(s, [&](vec3 v) { pts.push_back(tenth(v)); }, [&](float w) { ends.push_back(w); });
    const float poly = ends.empty() ? 0 : ends.back();
    eng::SplinePath measure;
    measure.setPoints(pts);
    l.length = measure.length();
    // The curve through the points runs a hair shorter than the polyline in the bends: scale to it.
    const float k = poly > 0 ? l.length / poly : 1;
    l.pieceStart.push_back(0);
    for (float e : ends) l.pieceStart.push_back(e * k);
    // Sets the last end to the measured length itself, so float rounding in the product cannot
    // leave a gap between the last piece and the path's end.
    l.pieceStart.back() = l.length;
    return l;
}

// Out-of-range pieces and fractions are clamped, and a layout without pieces answers 0. A quarter
// along a piece running from 40 to 80 is 50.
float Layout::at(int piece, float along) const {
    if (pieceStart.size() < 2) return 0;
    piece = std::clamp(piece, 0, int(pieceStart.size()) - 2);
    float a = pieceStart[size_t(piece)], b = pieceStart[size_t(piece) + 1];
    return a + (b - a) * std::clamp(along, 0.0f, 1.0f);
}

// A distance on a border belongs to the later piece, and one past the end to the last piece. With
// starts 0 and 40 and the end at 80, 39 gives 0, 40 gives 1 and 100 gives 1.
int Layout::pieceAt(float distance) const {
    for (size_t i = 1; i + 1 < pieceStart.size(); ++i)
        if (distance < pieceStart[i]) return int(i) - 1;
    return std::max(0, int(pieceStart.size()) - 2);
}

// The inverse of at(). It indexes the starts directly, so the layout must have at least one piece.
// A piece without length gets the fraction 0 rather than a division by zero.
void Layout::put(float distance, Item& it) const {
    it.piece = pieceAt(distance);
    const float a = pieceStart[size_t(it.piece)], b = pieceStart[size_t(it.piece) + 1];
    it.along = b > a ? std::clamp((distance - a) / (b - a), 0.0f, 1.0f) : 0.0f;
}

// ---- the level file ----

namespace {
float round2(float v) { return std::round(v * 100.0f) / 100.0f; }
// Rounds down where rounding to the nearest could push a tunnel's end past the path.
float floor2(float v) { return std::floor(v * 100.0f) / 100.0f; }
}  // namespace

// The first finish in the list counts. One at or before the start is moved to 1 past it, so that
// there is something to ride, but not beyond half a unit before the path's end.
float finishAt(const Slide& s, const Layout& l, float start) {
    const float last = l.length - 0.5f;
    for (const Item& it : s.items)
        if (it.kind == "finish") {
            const float at = std::clamp(round2(l.at(it.piece, it.along)), 0.0f, last);
            return at <= start ? std::min(last, start + 1) : at;
        }
    // On a path of 100 ridden from 0 this gives 95. On a path of only 5 the second term takes over
    // and gives 1, keeping the finish ahead of the start.
    return round2(std::max(l.length - 5, std::min(last, start + 1)));
}

bool beforeFinish(const std::string& kind) { return kind != "finish" && !isBeside(kind); }

// Everything is placed against one Layout and one finish distance, both worked out first. The
// result holds exactly one finish, whatever the list holds, and tunnels come from the pieces
// rather than from the items.
json levelJson(const Slide& s, float start) {
    const Layout l = layout(s);
    const float half = s.width * 0.5f;
    const float last = l.length - 0.5f;   // items stay within the path's length
    const float end = finishAt(s, l, start);
    json pts = json::array();
    for (vec3 p : pathPoints(s)) pts.push_back({p.x, p.y, p.z});
    json items = json::array();
    // Tunnels first, from their pieces: one through the whole piece.
    for (size_t i = 0; i < s.pieces.size(); ++i) {
        if (s.pieces[i].kind != PieceKind::Tunnel) continue;
        float len = std::clamp(l.pieceStart[i + 1] - l.pieceStart[i], 4.0f, 200.0f);
        // A tunnel stretched to the minimum of 4 is moved back to fit before the path's end. The
        // inner max keeps the clamp's upper bound from falling below its lower one on a very short
        // path.
        float a = floor2(std::clamp(l.pieceStart[i], 0.0f, std::max(0.0f, l.length - len)));
        // The length is trimmed again because `a` was rounded down. A tunnel from 95.678 to 100 is
        // written at 95.67 with length 4.32, ending at 99.99.
        len = floor2(std::min(len, l.length - a));
        items.push_back({{"kind", "tunnel"}, {"at", a}, {"length", len}});
    }
    bool finish = false;
    for (const Item& it : s.items) {
        float at = std::clamp(round2(l.at(it.piece, it.along)), 0.0f, last);
        // With the finish at 95, an item that resolves to 97 is written at 94.5.
        if (beforeFinish(it.kind)) at = std::min(at, std::max(0.0f, end - 0.5f));   // a piece made shorter under it
        json j = {{"kind", it.kind}, {"at", at}};
        float side = it.side;
        // With a width of 6, scenery closer than 4 to the middle is moved out to 7 on its own
        // side, 0 counting as the right. Items on the slide are held within 2.7 of the middle.
        if (isBeside(it.kind)) {
            if (std::fabs(side) < half + 1) side = side < 0 ? -(half + 4) : half + 4;
            side = std::clamp(side, -60.0f, 60.0f);
        } else {
            side = std::clamp(side, -(half - 0.3f), half - 0.3f);
        }
        if (side != 0) j["side"] = round2(side);
        // The side camera runs for 30 or up to the last allowed distance: on a path of 100, one at
        // 90 gets `to` 99.5. With less than 1 left, `to` is left out.
        if (it.kind == "cutscene" && at + 1 < last) j["to"] = round2(std::min(at + 30, last));
        if (it.kind == "finish") {
            if (finish) continue;   // one finish
            finish = true;
            // Replaces the item's own distance with the one from finishAt, against which the other
            // items were clamped.
            j["at"] = end;
        }
        items.push_back(std::move(j));
    }
    if (!finish) items.push_back({{"kind", "finish"}, {"at", end}});
    json j = {{"name", s.name.empty() ? std::string("My slide") : s.name},
              {"path", {{"points", std::move(pts)}}},
              {"width", s.width},
              {"banking", 3},
              {"look", s.mode == RideMode::Tube ? "water" : "channel"},
              {"vehicle", modeName(s.mode)},
              {"scenery", s.scenery},
              {"items", std::move(items)}};
    if (start > 0) j["start"] = round2(start);
    return j;
}

std::string levelText(const Slide& s, float start) {
    // The replace handler writes a substitute character for bytes that are not valid UTF-8, where
    // the default handler would throw. The same slide and start give the same text, which the
    // maker relies on to find a slide already on My levels.
    return levelJson(s, start).dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

// ---- the draft ----

json draftJson(const Slide& s) {
    // Keeps each item's piece and fraction instead of a distance, so a draft can go on being
    // edited piece by piece. Nothing is clamped or rounded here.
    json pieces = json::array(), items = json::array();
    for (const Piece& p : s.pieces) pieces.push_back({{"kind", pieceName(p.kind)}, {"length", p.length}, {"angle", p.angle}});
    for (const Item& it : s.items)
        items.push_back({{"kind", it.kind}, {"piece", it.piece}, {"along", it.along}, {"side", it.side}});
    return {{"version", 1}, {"name", s.name},   {"scenery", s.scenery}, {"mode", modeName(s.mode)},
            {"width", s.width}, {"pieces", pieces}, {"items", items}};
}

// Checks in an order that later steps depend on: the pieces come before the items, whose piece
// index is checked against them. Throws at the first fault, so a Slide is returned only when the
// whole draft was read.
Slide readDraft(const json& j) {
    if (!j.is_object()) bad("(top)", "must be an object");
    if (number(j, "version", 1, 1, "") != 1) bad("version", "must be 1");
    Slide s;
    s.name = cleanName(text(j, "name", ""));
    s.scenery = text(j, "scenery", "");
    static const char* parks[] = {"day", "evening", "sunset", "tropical", "lagoon"};
    if (std::find(std::begin(parks), std::end(parks), s.scenery) == std::end(parks)) bad("scenery", "is not a park");
    if (!modeFromName(text(j, "mode", ""), s.mode)) bad("mode", "is not tube, boat or dolphin");
    s.width = float(number(j, "width", 3, 20, ""));
    if (!j.contains("pieces") || !j["pieces"].is_array() || j["pieces"].empty() || j["pieces"].size() > kMaxPieces)
        bad("pieces", "must be an array of 1 to " + std::to_string(kMaxPieces) + " pieces");
    // A new Slide already has one straight of 40. Left in, it would come before the draft's pieces
    // and shift the piece index of each item.
    s.pieces.clear();
    float total = 0;
    for (size_t i = 0; i < j["pieces"].size(); ++i) {
        const json& p = j["pieces"][i];
        std::string where = "pieces[" + std::to_string(i) + "].";
        if (!p.is_object()) bad(where, "must be an object");
        Piece piece;
        if (!pieceFromName(text(p, "kind", where), piece.kind)) bad(where + "kind", "is not a piece");
        piece.length = float(number(p, "length", kMinPieceLength, kMaxPieceLength, where));
        // For a straight or a tunnel the angle is set to 0, whatever the draft says, and may even
        // be missing.
        piece.angle = hasAngle(piece.kind) ? float(number(p, "angle", minAngle(piece.kind), maxAngle(piece.kind), where)) : 0;
        total += piece.length;
        s.pieces.push_back(piece);
    }
    // The limits on each piece alone would allow 300 pieces of 200, or 60000, so the sum needs its
    // own check.
    if (total > kMaxSlideLength) bad("pieces", "add up to more than " + std::to_string(int(kMaxSlideLength)));
    if (!j.contains("items") || !j["items"].is_array() || j["items"].size() > kMaxItems)
        bad("items", "must be an array of at most " + std::to_string(kMaxItems) + " items");
    for (size_t i = 0; i < j["items"].size(); ++i) {
        const json& it = j["items"][i];
        std::string where = "items[" + std::to_string(i) + "].";
        if (!it.is_object()) bad(where, "must be an object");
        Item item;
        item.kind = text(it, "kind", where);
        const auto& kinds = paletteKinds();
        if (std::find(kinds.begin(), kinds.end(), item.kind) == kinds.end()) bad(where + "kind", "is not a kind of item");
        // At least one piece was read above, so the subtraction cannot wrap below zero. A fraction
        // is cut off: 1.7 becomes piece 1.
        item.piece = int(number(it, "piece", 0, double(s.pieces.size() - 1), where));
        item.along = float(number(it, "along", 0, 1, where));
        item.side = float(number(it, "side", -60, 60, where));
        s.items.push_back(item);
    }
    return s;
}

std::string cleanName(const std::string& typed) {
    std::string out;
    // The bytes are read unsigned so that those of UTF-8 characters, 0x80 and up, pass; as
    // negative chars they would be dropped along with the control characters.
    for (unsigned char c : typed)
        if (c >= 0x20 && c != 0x7f) out += char(c);
    // Trimmed after the control characters are gone, so a space that stood behind a tab goes too.
    // A name of spaces alone becomes empty, and levelJson then writes "My slide".
    size_t a = out.find_first_not_of(' '), b = out.find_last_not_of(' ');
    out = a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
    if (out.size() > 60) {
        // If a two-byte character fills bytes 59 and 60, byte 60 is a continuation byte, so the
        // cut steps back to 59 and drops the character whole.
        size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;   // not inside a character
        out.resize(cut);
    }
    return out;
}

}  // namespace maker
