// The parts every gameplay scene shares: the level manager, the rider with its models and volumes, the chase
// camera rig, the opponents, the in-ride interface and the end panels. A scene builder calls
// beginGameplay(), adds its level roots with addLevel(), and then finishGameplay() wires what depends on them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/spline.h"
#include "scenes/course.h"
#include "scenes/level_file.h"

namespace ride {
class GameManagerSlide;
class PlayerController;
class ChangeControl;
class ModeOnly;
class FinishPlace;
}  // namespace ride

namespace scenes {

struct GameplayOptions {
    bool riderFinish = false;          // Classic levels may finish through the rider's own "finishLine"
    bool analytics = false;            // the per-level analytics objects (Classic, Race, Boat, Dolphin)
    bool boatAndDolphin = false;       // boat and dolphin vehicles are used here; the tubes are hidden in those modes
    bool introCamera = false;          // the Modern race's intro camera
    bool randomTube = false;           // the level manager draws the tube; the rider's own six-tube list is
                                       // pointed at spare models so that exactly one tube shows
    bool startController = false;      // the start button goes to the level's start controller (Classic's
                                       // gamecontroller), which starts the rider when it shows the gameplay
                                       // interface; otherwise the start button starts the rider itself
};

struct Rider {
    eng::GameObject* root = nullptr;   // spline follower, rigid body, trigger tagged "Player", ChangeControl
    eng::GameObject* body = nullptr;   // PlayerController (turned so that its Z axis points to the rider's left)
    eng::SplineFollower* follower = nullptr;
    ride::PlayerController* pc = nullptr;
    ride::ChangeControl* cc = nullptr;
    std::vector<eng::GameObject*> tubes;     // 25, tube number n at n - 1
    std::vector<eng::GameObject*> lying;     // characters 1..3 lying in the tube
    std::vector<eng::GameObject*> standing;  // characters 1..3 standing on the skateboard
    eng::GameObject* skateboard = nullptr;
    eng::GameObject* boat = nullptr;
    eng::GameObject* dolphin = nullptr;
};

struct Gameplay {
    eng::Runtime& rt;
    GameplayOptions opt;
    eng::GameObject* composition = nullptr;   // the scene-composition scripts
    eng::GameObject* manager = nullptr;
    ride::GameManagerSlide* gm = nullptr;
    Rider rider;
    eng::GameObject* cameraRig = nullptr;     // ChaseCamera; its child "Main Camera" carries the Camera
    eng::GameObject* mainCamera = nullptr;
    eng::GameObject* introCamera = nullptr;
    eng::GameObject* enemy = nullptr;
    eng::GameObject* enemy2 = nullptr;
    ride::FinishPlace* finishPlace = nullptr;   // on the rider: its place among the riders at its finish (races tell it)
    eng::GameObject* poolBoat = nullptr;
    eng::GameObject* posture = nullptr;
    eng::GameObject* levels = nullptr;        // holder of the level roots
    eng::GameObject* canvas = nullptr;
    std::vector<eng::GameObject*> riderOnly, managerOnly;   // shown only where that completion path is used
    std::vector<eng::GameObject*> riderLooks;                // the two looks a tunnel swaps (playerchange)
    eng::GameObject* challengePath = nullptr;                // the slide the level 11 to 14 racers ride
    eng::GameObject* bystander = nullptr;                    // a level's Dummybanda, else the scene makes one
    std::array<eng::GameObject*, 6> swaps{};                 // a level's Transforma..f, else the scene's
    explicit Gameplay(eng::Runtime& r) : rt(r) {}
};

Gameplay beginGameplay(eng::Runtime& rt, const GameplayOptions& opt);

// A level root under `holder` with a course, a LevelsScripts placing the rider and opponents on it.
struct LevelSetup {
    std::string name;
    CourseParams params;
    FinishKinds finish;
    bool levelScript = true;        // a LevelsScripts on the root
    const LevelData* data = nullptr;   // the level file's course and track pieces (else `params` is generated)
};
eng::GameObject& addLevel(Gameplay& g, eng::GameObject& holder, const LevelSetup& setup, BuiltCourse* out = nullptr);

// The Modern race level: three slides side by side and the race script.
eng::GameObject& addRaceLevel(Gameplay& g, eng::GameObject& holder, const std::string& name, const CourseParams& p);
eng::GameObject& addRaceLevel(Gameplay& g, eng::GameObject& holder, const std::string& name, const LevelData& data);

// The track pieces of a level file along a built course (scenes/level_build.cpp).
void placeTrackItems(Gameplay& g, eng::GameObject& root, const BuiltCourse& built, const LevelData& data);
// A level root for a file that failed to load: a short plain slide to the finish, so that the scene still
// plays; the message is logged once.
LevelData fallbackLevel(eng::Runtime& rt, const std::string& message);

void finishGameplay(Gameplay& g, const std::vector<int>& riderFinishModes);

}  // namespace scenes
