// Headless component models: what a scene object can carry besides scripts. The front end reads them to
// draw and play; the engine never calls the front end.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/object.h"

namespace eng {

class Camera : public Component {
public:
    const char* typeName() const override { return "Camera"; }
    void inspect(nlohmann::json& c) const override;
    float fov = 60.0f;       // vertical, degrees
    float nearClip = 0.1f, farClip = 500.0f;
    int depth = 0;           // among enabled cameras the highest depth draws
    vec4 clearColor{0.55f, 0.8f, 1.0f, 1.0f};
};

class Light : public Component {
public:
    const char* typeName() const override { return "Light"; }
    void inspect(nlohmann::json& c) const override;
    enum class Kind { Directional, Point } kind = Kind::Point;
    vec3 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
};

class Animator : public Component {
public:
    const char* typeName() const override { return "Animator"; }
    void inspect(nlohmann::json& c) const override;
    void setFloat(const std::string& name, float v) { floats[name] = v; }
    float getFloat(const std::string& name) const;   // 0 for an unknown parameter
    void rebind();                                  // back to the initial parameters; the clip restarts
    std::string clip;                               // what the front end animates ("spin", "wave", ...)
    std::map<std::string, float> floats;
    std::map<std::string, float> initial;           // parameters rebind() restores
    int rebinds = 0;
    float clipTime = 0;                             // seconds since the clip (re)started
    bool ticks() const override { return true; }
    void frameUpdate(float dt) override { clipTime += dt; }
};

class AudioSource;
// Where sounds go. The headless backend records; the front end's backend plays.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(const AudioSource& s) {}
    virtual void stop(const AudioSource& s) {}
    virtual void volumeChanged(const AudioSource& s) {}
};

class AudioSource : public Component {
public:
    const char* typeName() const override { return "AudioSource"; }
    void inspect(nlohmann::json& c) const override;
    void play();
    void stop();
    void setVolume(float v);
    float volume() const { return volume_; }
    bool playing() const { return playing_; }
    int plays() const { return plays_; }
    std::string clip;          // the generated sound's name ("coin", "music_menu", ...)
    bool loop = false;
    bool playOnAwake = false;
    float clipLength = 1.0f;   // seconds; a one-shot stops playing after it (real time)
    bool ticks() const override { return true; }
    void frameUpdate(float) override;
    void setEnabled(bool on) override;

private:
    float volume_ = 1.0f;
    bool playing_ = false;
    int plays_ = 0;
    double startedAt_ = 0;
};

// What the front end draws for this object, with its material.
class MeshRenderer : public Component {
public:
    const char* typeName() const override { return "Material"; }
    void inspect(nlohmann::json& c) const override;
    std::string mesh;                 // procedural mesh name ("box", "tube", "coin", "slide", ...)
    vec4 color{1.0f};
    std::string texture;              // procedural texture name ("water", "stripes", ...), "" for none
    vec2 textureOffset{0.0f};         // the material's main texture offset
    vec2 textureScale{1.0f};
    bool unlit = false;
    void setTextureOffset(vec2 o) { textureOffset = o; }
};

// A particle effect object: the front end draws sparkles or splashes while it is shown.
class ParticleEffect : public Component {
public:
    const char* typeName() const override { return "ParticleEffect"; }
    std::string kind = "sparkle";
    vec4 color{1.0f};
};

class VehicleController : public Component {
public:
    const char* typeName() const override { return "VehicleController"; }
    void inspect(nlohmann::json& c) const override;
    bool steerByTilt = false;
    float steer = 0;            // -1 (left) to 1 (right): the sideways input while steer-by-tilt is off
    float sideSpeed = 3.0f;     // world units per scaled second at full steer
    bool ticks() const override { return true; }
    void frameUpdate(float dt) override;
};

// The on-screen pedal of the vehicle package.
class PedalControl : public Component {
public:
    const char* typeName() const override { return "PedalControl"; }
    void inspect(nlohmann::json& c) const override;
    float inputValue = 0;
    float sensitivity = 1;
    bool pressing = false;
};

// Follows a target from behind at a height and distance (world units), after every frame.
class ChaseCamera : public Component {
public:
    const char* typeName() const override { return "ChaseCamera"; }
    void inspect(nlohmann::json& c) const override;
    Ref<GameObject> target;
    float height = 4.0f;
    float distance = 6.0f;
    float damping = 8.0f;       // how fast the camera closes in on its place, per second; 0 snaps
    bool ticks() const override { return true; }
    void frameLate(float dt) override;
};

}  // namespace eng
