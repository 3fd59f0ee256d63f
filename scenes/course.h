// Level courses: a small description of a slide (its path, its width and the items along it) and the builder
// that turns one into scene objects under a level root. The same description can come from a level file.
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"

namespace scenes {

struct CourseItem {
    enum class Kind { Coin, Balloon, Hurdle, Barrier, SkateBoard, Checkpoint, Finish, Token };
    Kind kind = Kind::Coin;
    float at = 0;     // distance along the path from its start, world units
    float side = 0;   // sideways offset from the centre line, to the rider's right
};

struct Course {
    std::string name = "Slide";
    std::vector<eng::vec3> points;   // control points, in the level root's space; the ride starts at the first
    float width = 6;
    std::vector<CourseItem> items;
    bool bed = true;                 // the chain of "slide" colliders (a lane nobody's volumes touch needs none)
};

// Generator parameters: a descending slide with alternating bends and a spread of items.
struct CourseParams {
    unsigned seed = 1;
    float length = 220;       // approximate length along the path
    float drop = 45;          // height lost from start to end
    float bend = 28;          // heading change per bend, degrees
    float width = 6;
    int coins = 24, balloons = 4, hurdles = 2, barriers = 3;
    bool skateboard = true;
    bool checkpoint = true;
};
Course generateCourse(const CourseParams& p);

// The stretch of slide a ride runs on past its finish: the end panels come up to 5 s after the finish is
// crossed, and the rider rides on until then. A course whose path ends sooner gets a straight run-out
// continuing its last stretch.
inline constexpr float kRunOut = 60;
void addRunOut(Course& c);

// Where the slide's walls open (SlideWalls, on the slide object): the outer side of every sharp bend, and
// walls cut down on short stretches by turns on either side, so that a rider leaning the same way from the
// start goes over within its first seconds wherever the ride starts (`startAt` along the path, or further on
// where a race script puts the riders). Everywhere else both walls hold a leaning rider in the trough.
void planWalls(eng::SlideWalls& walls, const eng::SplinePath& path, float width, float startAt);
inline constexpr float kHeld = 50;         // the least length of wall between two openings on the same side
inline constexpr float kSharpBend = 1.5f;   // degrees of heading per unit of path, over 20 units: a sharp bend

// Where the builder put things, for the scene to wire.
struct BuiltCourse {
    eng::GameObject* slide = nullptr;        // carries the SplinePath and the "slide" mesh
    eng::SplinePath* path = nullptr;
    eng::GameObject* start = nullptr;        // on the path's start, facing along it
    eng::GameObject* finishLine = nullptr;   // named "finishLine": the rider's own finish
    eng::GameObject* complete = nullptr;     // tagged "Complete": the level manager's finish
    std::vector<eng::GameObject*> coins;
    float length = 0;
};

struct FinishKinds {
    bool finishLine = false;   // build the object named "finishLine"
    bool complete = true;      // build the object tagged "Complete"
};

// Builds the course under `parent` (slide, slide colliders tagged "slide", items, start and finish).
// Coins are tagged `coinTag` ("coin": the ride's count, paid into the balance at the finish); tokens are tagged
// "coins" (they only raise the running total of pick-ups, and are drawn silver, with a hole).
BuiltCourse buildCourse(eng::Runtime& rt, const Course& c, eng::GameObject& parent, FinishKinds finish,
                        const std::string& coinTag);

}  // namespace scenes
