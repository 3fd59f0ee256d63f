// The runtime: owns the objects, runs the frame, keeps time, scheduled calls, sequences, scenes, input,
// the preference store and the platform services.
//
// One frame, in this order (step(), or runFrame() and endFrame() with the drawing between them):
//   1. time: dt (fixed headless, measured windowed, capped at 1/3 s); scaled dt = dt x time scale
//   2. input: key edges and tilt for this frame (button bindings run when a press arrives, between frames)
//   3. physics: trigger and collision events
//   4. start() for every enabled, active script that has not had it
//   5. built-in components' frame update (followers, vehicle controllers, bodies), then update() in creation order
//   6. scheduled calls that have come due, in due order; then sequences whose wait has ended
//   7. built-in late updates (chase cameras), then lateUpdate(); components removed during the frame are dropped
//   8. (the front end draws the frame)
//   9. a scene load requested during the frame takes effect; the preference store commits
// A new scene's first drawn frame is thus the one after its load, drawn once its start() hooks have run.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/coro.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/script.h"
#include "engine/ui.h"

namespace eng {

class Runtime;
// The current runtime: the one made last of those alive (a runtime made while another lives is current until
// it ends, then the previous one is again). Throws std::logic_error when there is none. Scripts reach their
// own through Script::rt(), which is the runtime of their object.
Runtime& rt();
// Makes `rt` the current runtime for the guard's scope, and the previous order again after it: a second world
// that lives across the frames of the first (the maker's proof ride, stepped a little each frame) is current
// only while it runs.
// standBack(rt) puts it behind every other live runtime: a second world made while the first runs is then
// current only under a UseRuntime.
void standBack(Runtime& rt);
class UseRuntime {
public:
    explicit UseRuntime(Runtime& rt);
    ~UseRuntime();
    UseRuntime(const UseRuntime&) = delete;
    UseRuntime& operator=(const UseRuntime&) = delete;
private:
    Runtime* rt_;
    size_t was_;
};

struct Time {
    float timeScale = 1.0f;
    float deltaTime = 0;            // scaled frame time
    float unscaledDeltaTime = 0;    // real frame time
    double time = 0;                // scaled game time since the scene started
    double realtime = 0;            // real time since launch
    double gameClock = 0;           // scaled time since launch (scheduled calls and waits use it)
    uint64_t frame = 0;
};

enum class Key { Escape, Left, Right, Up, Down, Enter, Space, A, D, Backspace, Count };

// A pointer on the scene itself, not on a control (a finger or the mouse dragging over the 3D view): where it
// is, from 0 to 1 across and up the screen, whether it is held, and the screen's width over its height. The
// front end sets it; a scenario's `point`, `drag` and `release` do the same.
struct ScenePointer {
    bool held = false;
    vec2 at{0.5f};
    float aspect = 16.0f / 9.0f;
};

class Input {
public:
    ScenePointer scene;
    bool keyDown(Key k) const { return down_[idx(k)]; }   // went down this frame
    bool key(Key k) const { return held_[idx(k)]; }       // held
    bool keyUp(Key k) const { return up_[idx(k)]; }       // went up this frame
    vec3 acceleration{0.0f};                              // device tilt; X is sideways
    // Sources: the front end sets held keys as events come; tap() makes a one-frame press (down, then up).
    void setKey(Key k, bool down) { want_[idx(k)] = down; }
    void tap(Key k) { tap_[idx(k)] = true; }
    void beginFrame();                                    // step 2: turn the wanted state into edges
    // Text typed on a real keyboard (UTF-8): what came since the last frame, for a text field that is open. The
    // front end adds it as its events come (at most kMaxTyped bytes a frame; the rest is dropped).
    const std::string& typed() const { return typed_; }
    void type(const std::string& text);
    static constexpr size_t kMaxTyped = 256;

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t N = static_cast<size_t>(Key::Count);
    bool held_[N] = {}, down_[N] = {}, up_[N] = {}, want_[N] = {}, tap_[N] = {}, tapRelease_[N] = {};
    std::string typed_, typing_;
};

class Random {
public:
    void seed(uint32_t s) { gen_.seed(s); }
    int range(int minInclusive, int maxExclusive);   // minInclusive when the range is empty
    float range(float minInclusive, float maxInclusive);
    float value();                                   // 0..1
    vec3 insideUnitSphere();
private:
    std::mt19937 gen_{1};
};

// Opens store pages. Only http and https addresses are accepted; they are recorded, and in windowed play
// handed to `handler` (the front end's, which opens the system browser without a shell).
class UrlOpener {
public:
    bool open(const std::string& url);
    const std::vector<std::string>& opened() const { return opened_; }
    std::function<void(const std::string&)> handler;
    Log* log = nullptr;   // where refusals are written (the owning runtime's log)
private:
    std::vector<std::string> opened_;
};

// What the advertising service stand-in reports (the service's script keeps it up to date).
struct AdsState {
    int interstitials = 0;      // requests since launch
    bool consentShown = false;  // the consent panel is on screen
    bool exists = false;        // the service object is alive
};

class SplineFollower;

// What the renderer draws, kept by the runtime: every component of these kinds, shown or not, in the order
// findAll() gives (depth-first, child-index order). `generation` is the scene generation the lists were made
// at: it changes whenever they may have changed (a component added or removed, an object moved in the tree,
// a scene loaded), never on a frame that only moves or shows and hides things.
struct RenderLists {
    std::vector<MeshRenderer*> meshes;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<ParticleEffect*> particles;
    std::vector<Canvas*> canvases;
    std::vector<SplineFollower*> followers;
    uint64_t generation = 0;
};

struct SceneInfo {
    int index = -1;
    std::string name;
    std::function<void(Runtime&)> build;
};

class Runtime {
public:
    explicit Runtime(const std::string& prefsPath = "");
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- the frame
    void step();                          // one frame with the fixed dt
    void step(float realDt);              // one frame of the given real length: runFrame(), then endFrame()
    void runFrame(float realDt);          // steps 1 to 7, up to the frame's drawing
    void endFrame();                      // step 9: a requested scene load, the preference store's commit
    float fixedDt = 1.0f / 60.0f;

    Time time;
    Input input;
    Random random;
    Log log;
    PrefStore& prefs() { return *prefs_; }
    UrlOpener urls;
    AdsState ads;
    Physics physics;
    AudioBackend* audio = nullptr;        // null: sounds are only counted
    bool audioMuted = false;              // the game's sound switch
    int screenSleepTimeout = 0;           // -1: never sleep
    bool quitRequested = false;
    void quit() { quitRequested = true; }
    void setTimeScale(float s) { time.timeScale = s < 0 ? 0 : s; }

    // --- objects
    GameObject& create(const std::string& name, GameObject* parent = nullptr);
    void dontDestroyOnLoad(GameObject& root);
    // Builds objects with fn, then runs the hooks of those that are active (like a scene build): use it to
    // create objects at run time so that scripts are wired before they wake.
    void build(const std::function<void()>& fn);
    std::vector<GameObject*> roots() const;                 // scene roots, then surviving ones, in creation order
    GameObject* find(const std::string& path) const;        // "Root/Child/..." from a root
    std::vector<GameObject*> allObjects() const;            // depth-first, child-index order
    uint64_t treeWalks() const { return treeWalks_; }       // whole-tree walks so far (allObjects(), findAll())
    // The renderer's lists, made again (one walk) only when the scene generation has changed since.
    const RenderLists& renderLists() const;
    uint64_t sceneGeneration() const { return generation_; }
    template <class T>
    std::vector<T*> findAll() const {                       // every component of that type, shown or not
        std::vector<T*> out;
        for (auto* o : allObjects())
            for (auto* c : o->getAll<T>()) out.push_back(c);
        return out;
    }
    std::vector<Script*> scriptsOf(const std::string& className) const;
    std::vector<Collider*> colliders() const;               // every collider, shown or not, in creation order
    size_t colliderCount() const { return colliders_.size(); }   // changes when colliders come or go
    std::vector<Rigidbody*> rigidbodies() const;            // every rigid body, shown or not, in creation order

    // --- scenes
    void registerScene(int index, const std::string& name, std::function<void(Runtime&)> build);
    void loadScene(int index);                 // takes effect at the end of the frame
    void loadScene(const std::string& name);
    bool loadSceneNow(int index);              // between frames (scenario runner, launch)
    bool loadSceneNow(const std::string& name);
    const SceneInfo* findScene(int index) const;
    const SceneInfo* findScene(const std::string& name) const;
    int sceneIndex() const { return scene_.index; }
    const std::string& sceneName() const { return scene_.name; }
    bool loadPending() const { return pendingLoad_.has_value(); }
    int sceneLoads() const { return sceneLoads_; }

    // The game's launch services (the advertising service's object): created once, survive every load.
    std::function<void(Runtime&)> startServices;
    void ensureServices();
    bool servicesStarted() const { return servicesStarted_; }

    // Named class-wide values shown in the state dump (the ride's shared flags).
    void addStatic(const std::string& name, std::function<nlohmann::json()> read);
    const std::map<std::string, std::function<nlohmann::json()>>& statics() const { return statics_; }

    // --- handlers: runs f; a MissingRef (or an index out of range, or a scheduled name the script's class does
    // not have) ends it with one log line
    template <class F>
    void guard(Component* who, const char* handler, F&& f) {
        try {
            f();
        } catch (const MissingRef& e) {
            reportMissing(who, handler, e.where, e.what());
        } catch (const std::out_of_range& e) {
            reportMissing(who, handler, nullptr, e.what());
        } catch (const UnknownOperation& e) {
            reportUnknown(who, handler, e.op);
        }
    }
    void reportMissing(Component* who, const std::string& handler, const void* where, const std::string& what);
    void reportUnknown(Component* who, const std::string& handler, const std::string& op);
    bool callOp(Script& s, const std::string& op, const OpArg& arg);   // guarded; false if no such op
    // Told the script and the operation before every operation run by name (bound controls, scheduled
    // calls, the scenario runner's call); for checks and tools, empty by default.
    std::function<void(const Script&, const std::string&)> onOperation;
    void runBindings(const std::vector<Binding>& list);

    // --- scheduled calls and sequences (used through Script)
    void schedule(Script& s, const std::string& op, double delay);
    void cancel(const Script& s, const std::string* op);
    bool pending(const Script& s, const std::string& op) const;
    size_t pendingCalls() const { return calls_.size(); }
    size_t runningSequences() const;
    // Read-only views for checks: the script each pending call and each running sequence belongs to
    // (null where that script is already gone).
    std::vector<const Component*> pendingCallOwners() const;
    std::vector<const Component*> sequenceOwners() const;
    void startSequence(Script& s, const char* name, Task task);
    void endSequences(const GameObject& o);         // deactivation
    void endSequences(const Script& s);

    bool building() const { return building_; }    // inside a scene build or build(): hooks wait for its end

private:
    // Told by GameObject.
    friend class GameObject;
    void onActivated(GameObject& o);                // o became active in the hierarchy
    void onDeactivated(GameObject& o);              // o left the active hierarchy
    void onComponentAdded(GameObject& o, const std::shared_ptr<Component>& c);
    void markRemoved() { removalsPending_ = true; ++generation_; }
    void treeChanged() { ++generation_; }           // an object moved to another parent or place among siblings

    void runStarts();
    void runScheduled();
    void runSequences();
    void applySceneLoad();
    void buildScene(const SceneInfo& s);
    void destroyObject(GameObject* o);
    void sweepDead();
    void runUpdates(bool late);

    struct Call { std::weak_ptr<Component> script; std::string op; double due; uint64_t order; };
    struct Sequence {
        std::weak_ptr<Component> script;
        uint64_t objectId;
        std::string name;
        Task::Handle h;
        bool ended = false;
    };

    std::unique_ptr<PrefStore> prefs_;
    int redirects_ = 0;   // scene loads asked for while a scene was being built, being applied now
    std::vector<std::shared_ptr<GameObject>> objects_;      // creation order; owns every object
    std::vector<std::weak_ptr<Component>> scripts_;         // scripts in creation order
    std::vector<std::weak_ptr<Component>> tickers_;         // built-in components that tick
    std::vector<std::weak_ptr<Component>> colliders_;       // for the physics step, without a walk of the tree
    std::vector<std::weak_ptr<Component>> bodies_;
    std::vector<Call> calls_;
    std::vector<std::unique_ptr<Sequence>> sequences_;
    // The frame's copies of the lists it walks (hooks may change the lists), kept to be reused: a frame of the
    // runtime itself allocates nothing. Frame phases never run inside one another.
    std::vector<std::weak_ptr<Component>> scratch_;
    std::vector<Sequence*> sequenceScratch_;
    std::vector<SceneInfo> scenes_;
    SceneInfo scene_;
    std::optional<SceneInfo> pendingLoad_;
    std::map<std::string, std::function<nlohmann::json()>> statics_;
    std::set<std::string> reported_;
    uint64_t nextId_ = 1, callOrder_ = 0;
    mutable uint64_t treeWalks_ = 0;
    uint64_t generation_ = 1;
    mutable RenderLists lists_;   // generation 0: not made yet
    int sceneLoads_ = 0;
    bool building_ = false, servicesStarted_ = false, removalsPending_ = false;
};

}  // namespace eng
