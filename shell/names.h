// Tags and well-known object names: the texts that the scene builders give objects and that the scripts and
// the bot look for. One place for them, as shell/keys.h is for the saved keys; the texts are the scene data's
// own (misspellings included) and stay as they are.
#pragma once

namespace shell {

namespace tags {
inline constexpr const char* Player = "Player";                  // the rider's root; the menu's showroom
inline constexpr const char* Slide = "slide";                    // the slide's bed
inline constexpr const char* Coin = "coin";                      // coins the rider counts (Classic 1 to 9)
inline constexpr const char* Coins = "coins";                    // coins the control-mode script counts
inline constexpr const char* Balloon = "baloon";
inline constexpr const char* Barrier = "barrier";
inline constexpr const char* SkateBoard = "SkateBoard";          // the skateboard pick-up
inline constexpr const char* Complete = "Complete";              // the level manager's finish
inline constexpr const char* LevelOne = "levelone";              // the level-one stop
inline constexpr const char* Football = "Football";
inline constexpr const char* EnemyAi = "EnemyAi";                // ducks and opponents
inline constexpr const char* Tutorials = "Tutorials";            // the tutorial stop
inline constexpr const char* TunnelLight = "tunnellight";        // the rider's tunnel sensor
inline constexpr const char* Boost = "boost";
inline constexpr const char* Duck = "duck";                      // the rubber duck toy
inline constexpr const char* ObjectFree = "objectfree";          // the floatie
inline constexpr const char* ObjectFreeLeft = "objectfreeleft";  // the beach ball
inline constexpr const char* SoundWaves = "soundwaves";
}  // namespace tags

// Objects the rider's triggers and the bot know by name.
namespace names {
inline constexpr const char* Hurdle = "hurdle";
inline constexpr const char* Checkpoint = "checkpoint";
inline constexpr const char* FinishLine = "finishLine";          // the rider's own finish
inline constexpr const char* Bucket = "backet";
inline constexpr const char* Bystander = "Cube Collider";
inline constexpr const char* Swap1 = "Transform1";
inline constexpr const char* Swap2 = "Transform2";
inline constexpr const char* Swap3 = "Transform3";
inline constexpr const char* BoostPad = "BoostPad";
inline constexpr const char* FastPad = "FastPad";
inline constexpr const char* Player = "Player";                  // the rider's root
inline constexpr const char* Model = "Model";                    // the rider's models under its root
inline constexpr const char* Start = "Start";                    // a level's start mark
}  // namespace names

}  // namespace shell
