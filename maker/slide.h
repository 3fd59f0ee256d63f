// The slide a player builds in the maker: a path of pieces, items anchored on them, the park, the ride's mode
// and a name. A Slide turns into exactly the level file the loader reads (levelJson), so every check of the
// loader applies to what the maker makes; it is also kept on its own as the maker's draft (draftJson), which
// holds the pieces the level file flattens into points.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"

namespace maker {

enum class PieceKind { Straight, CurveLeft, CurveRight, Drop, Climb, Tunnel };
const char* pieceName(PieceKind k);             // "straight", "curveleft", ...
bool pieceFromName(const std::string& name, PieceKind& out);

struct Piece {
    PieceKind kind = PieceKind::Straight;
    float length = 30;   // along the path
    float angle = 0;     // a curve's turn or a drop's and a climb's slope, degrees; 0 for the others
};

// What a piece may be: lengths, angles and their steps, and a new piece's defaults.
inline constexpr float kMinPieceLength = 5, kMaxPieceLength = 200, kLengthStep = 5;
inline constexpr float kMinTurn = 15, kMaxTurn = 180, kTurnStep = 15;
inline constexpr float kMinSlope = 5, kMaxSlope = 40, kSlopeStep = 5;
inline constexpr float kMaxSlideLength = 5800;   // under the level format's 6000 with room for the curve's spline
inline constexpr size_t kMaxPieces = 300;
inline constexpr size_t kMaxItems = 2000;
Piece defaultPiece(PieceKind k);
bool hasAngle(PieceKind k);
float angleStep(PieceKind k);
float minAngle(PieceKind k);
float maxAngle(PieceKind k);

// An item on the slide: its kind (a level file's kind name), where along its piece (0 at the piece's start, 1
// at its end) and how far across (to the rider's right; beside the slide for the scenery kinds).
struct Item {
    std::string kind;
    int piece = 0;
    float along = 0.5f;
    float side = 0;
};

// The kinds the palette offers: every kind of item a level file has, the tunnel aside (a piece here).
const std::vector<std::string>& paletteKinds();
bool isBeside(const std::string& kind);   // scenery beside the slide (random tubes, fans, water)
// What the maker calls a kind on screen ("Silver ring" for "token"), and one short line on what it does; the
// kind's own name for one the palette does not have.
std::string kindLabel(const std::string& kind);
std::string kindHint(const std::string& kind);

enum class RideMode { Tube, Boat, Dolphin };
const char* modeName(RideMode m);
bool modeFromName(const std::string& name, RideMode& out);

struct Slide {
    std::string name = "My slide";
    std::string scenery = "day";
    RideMode mode = RideMode::Tube;
    float width = 6;
    std::vector<Piece> pieces{Piece{PieceKind::Straight, 40, 0}};
    std::vector<Item> items;   // at most one "finish": without one, the finish stands near the path's end
    bool operator==(const Slide&) const;
};

// The path as the level file holds it: control points every few units, starting at the origin, heading +z.
std::vector<eng::vec3> pathPoints(const Slide& s);
// Where each piece starts and the whole length, measured on the loader's curve through the points.
struct Layout {
    std::vector<float> pieceStart;   // one per piece, then the path's length
    float length = 0;
    float at(int piece, float along) const;     // the distance along the path of a place on a piece
    int pieceAt(float distance) const;          // the piece a distance lies on
    void put(float distance, Item& it) const;   // the item's piece and place on it for a distance along the path
};
Layout layout(const Slide& s);
// Where the ride ends along the path: the slide's finish, or without one 5 before the path's end. Nothing on
// the slide lies past it (the scenery beside it aside); `start` as for levelJson.
float finishAt(const Slide& s, const Layout& l, float start = 0);
// Whether an item of that kind must lie before the finish: everything on the slide, not the scenery beside it
// nor the finish itself.
bool beforeFinish(const std::string& kind);

// The level file of the slide (`start`: where the ride starts along the path, 0 for its start).
nlohmann::json levelJson(const Slide& s, float start = 0);
std::string levelText(const Slide& s, float start = 0);

// The draft: the slide with its pieces. readDraft throws std::runtime_error naming what is wrong.
nlohmann::json draftJson(const Slide& s);
Slide readDraft(const nlohmann::json& j);

// A name as typed: control characters dropped, surrounding spaces trimmed, cut to 60 bytes on a character.
std::string cleanName(const std::string& typed);

}  // namespace maker
