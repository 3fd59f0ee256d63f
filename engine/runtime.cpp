#include "engine/runtime.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/spline.h"
#include "engine/ui.h"

namespace eng {

namespace {
// The live runtimes in creation order; the current one is the last. A runtime made while another lives (the
// bot's scratch ride inside a game, a test's second world) is current until it ends, then the previous one is.
std::vector<Runtime*> g_runtimes;
// Longest step one frame may take: a frame that really took 2 seconds advances the clocks by 1/3
// second at a time scale of 1.
constexpr float kMaxDt = 1.0f / 3.0f;
// Slack for clocks that are sums of many small steps: a call due at 1.0 runs when the clock reads
// 0.9999999995 instead of waiting one more frame.
constexpr double kEps = 1e-9;

// Only the root's flag counts, because dontDestroyOnLoad() sets it there; a child is kept or
// dropped with its whole tree.
bool isPersistent(const GameObject* o) {
    while (o->parent()) o = o->parent();
    return o->persistent();
}
}  // namespace

Runtime& rt() {
    if (g_runtimes.empty()) throw std::logic_error("no runtime");
    return *g_runtimes.back();
}

void standBack(Runtime& rt) {
    auto at = std::find(g_runtimes.begin(), g_runtimes.end(), &rt);
    if (at == g_runtimes.end()) return;
    g_runtimes.erase(at);
    g_runtimes.insert(g_runtimes.begin(), &rt);
}

UseRuntime::UseRuntime(Runtime& rt) : rt_(&rt) {
    auto at = std::find(g_runtimes.begin(), g_runtimes.end(), rt_);
    if (at == g_runtimes.end()) throw std::logic_error("UseRuntime: no such runtime");
    was_ = size_t(at - g_runtimes.begin());
    g_runtimes.erase(at);
    g_runtimes.push_back(rt_);
}

UseRuntime::~UseRuntime() {
    auto at = std::find(g_runtimes.begin(), g_runtimes.end(), rt_);
    if (at == g_runtimes.end()) return;
    g_runtimes.erase(at);
    g_runtimes.insert(g_runtimes.begin() + long(std::min(was_, g_runtimes.size())), rt_);
}

double sequenceClock(const Runtime& owner, bool real) {
    return real ? owner.time.realtime : owner.time.gameClock;
}

// ---- Input, Random, UrlOpener

void Input::beginFrame() {
    for (size_t i = 0; i < N; ++i) {
        bool want = want_[i] || tap_[i];
        if (tapRelease_[i]) { want = want_[i]; tapRelease_[i] = false; }
        if (tap_[i]) { tap_[i] = false; tapRelease_[i] = true; }
        down_[i] = want && !held_[i];
        up_[i] = !want && held_[i];
        held_[i] = want;
    }
    typed_ = std::exchange(typing_, std::string());
}

void Input::type(const std::string& text) {
    typing_.append(text, 0, kMaxTyped - std::min(kMaxTyped, typing_.size()));
}

// The upper bound is exclusive: range(0, 3) gives 0, 1 or 2. An empty or reversed range returns lo
// without drawing from the generator, so it does not shift the random sequence.
int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}
float Random::range(float lo, float hi) {
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(gen_);
}
float Random::value() { return range(0.0f, 1.0f); }
// Draws points in the cube from -1 to 1 and rejects those outside the ball, which keeps the
// density even throughout the ball. About half the draws pass, so the number of values taken from
// the generator varies between calls.
vec3 Random::insideUnitSphere() {
    for (;;) {
        vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

bool UrlOpener::open(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    bool ok = (starts("https://") || starts("http://")) &&
              url.find_first_of(" \t\r\n\"'`<>\\") == std::string::npos;
    if (!ok) {
        if (log) log->write("Refused to open a store address that is not http or https: " + url);
        return false;
    }
    opened_.push_back(url);
    if (handler) handler(url);
    return true;
}

// ---- Runtime

Runtime::Runtime(const std::string& prefsPath) : prefs_(std::make_unique<PrefStore>(prefsPath, &log)) {
    urls.log = &log;
    g_runtimes.push_back(this);
}

// Coroutine frames go first, while the objects their locals may refer to still exist. The runtime
// stays in g_runtimes until its objects are gone, so code run by their destruction can still reach
// it through rt().
Runtime::~Runtime() {
    for (auto& s : sequences_)
        if (s->h) s->h.destroy();
    sequences_.clear();
    calls_.clear();
    prefs_->commit();
    objects_.clear();
    // Searches for its own entry instead of popping the last one, because runtimes need not end in
    // reverse order of creation.
    g_runtimes.erase(std::find(g_runtimes.begin(), g_runtimes.end(), this));
}

// The runtime owns the object; callers get a reference only. Ids rise in creation order, which
// build() relies on to tell new objects from old ones.
GameObject& Runtime::create(const std::string& name, GameObject* parent) {
    auto o = std::make_shared<GameObject>(*this, name, nextId_++);
    objects_.push_back(o);
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o.get());
    }
    if (!building_ && o->activeInHierarchy()) onActivated(*o);
    return *o;
}

void Runtime::dontDestroyOnLoad(GameObject& root) {
    GameObject* r = &root;
    while (r->parent()) r = r->parent();
    r->persistent_ = true;
    ++generation_;   // the survivors' roots come after the scene's
}

// Holds back awake and onEnable until fn has made all its objects, so hooks can find siblings
// created after their own. In nested builds only the outermost one wakes objects. With nextId_ at
// 40 and five objects made, ids 40 to 44 are visited.
void Runtime::build(const std::function<void()>& fn) {
    bool was = building_;
    uint64_t first = nextId_;
    building_ = true;
    fn();
    building_ = was;
    if (was) return;
    // Weak pointers, since a hook of an early object may destroy a later one before its turn.
    std::vector<std::weak_ptr<GameObject>> fresh;
    for (auto& o : objects_)
        if (o->id() >= first) fresh.push_back(o);
    for (auto& w : fresh)
        if (auto o = w.lock())
            if (o->activeInHierarchy()) onActivated(*o);
}

// Scene roots come before the kept ones, so find() prefers a scene object when a persistent root
// has the same name.
std::vector<GameObject*> Runtime::roots() const {
    std::vector<GameObject*> scene, kept;
    for (auto& o : objects_)
        if (!o->parent()) (o->persistent() ? kept : scene).push_back(o.get());
    scene.insert(scene.end(), kept.begin(), kept.end());
    return scene;
}

GameObject* Runtime::find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (GameObject* r : roots()) {
        if (r->name != head) continue;
        if (slash == std::string::npos) return r;
        // Roots may share a name; when the rest of the path fails under one, the search goes on
        // with the next.
        if (GameObject* f = r->find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

std::vector<GameObject*> Runtime::allObjects() const {
    ++treeWalks_;
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack;
    auto rs = roots();
    for (auto it = rs.rbegin(); it != rs.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return out;
}

const RenderLists& Runtime::renderLists() const {
    if (lists_.generation == generation_) return lists_;
    lists_.meshes.clear();
    lists_.cameras.clear();
    lists_.lights.clear();
    lists_.particles.clear();
    lists_.canvases.clear();
    lists_.followers.clear();
    for (GameObject* o : allObjects())
        for (const auto& c : o->components()) {
            if (c->removed()) continue;
            Component* p = c.get();
            if (auto* m = dynamic_cast<MeshRenderer*>(p)) lists_.meshes.push_back(m);
            else if (auto* cam = dynamic_cast<Camera*>(p)) lists_.cameras.push_back(cam);
            else if (auto* l = dynamic_cast<Light*>(p)) lists_.lights.push_back(l);
            else if (auto* e = dynamic_cast<ParticleEffect*>(p)) lists_.particles.push_back(e);
            else if (auto* cv = dynamic_cast<Canvas*>(p)) lists_.canvases.push_back(cv);
            else if (auto* f = dynamic_cast<SplineFollower*>(p)) lists_.followers.push_back(f);
        }
    lists_.generation = generation_;
    return lists_;
}

std::vector<Script*> Runtime::scriptsOf(const std::string& cls) const {
    std::vector<Script*> out;
    // The cast below relies on onComponentAdded() putting nothing but Script instances in
    // scripts_. The class name must match exactly; derived classes are not included.
    for (auto& w : scripts_)
        if (auto c = w.lock())
            if (!c->removed() && cls == c->typeName()) out.push_back(static_cast<Script*>(c.get()));
    return out;
}

void Runtime::onComponentAdded(GameObject& o, const std::shared_ptr<Component>& c) {
    ++generation_;
    if (auto s = std::dynamic_pointer_cast<Script>(c)) {
        scripts_.push_back(c);
        if (!building_ && o.activeInHierarchy()) onActivated(o);   // wakes the new script at once
    } else {
        if (c->ticks()) tickers_.push_back(c);
        if (dynamic_cast<Collider*>(c.get())) colliders_.push_back(c);
        if (dynamic_cast<Rigidbody*>(c.get())) bodies_.push_back(c);
    }
}

std::vector<Rigidbody*> Runtime::rigidbodies() const {
    std::vector<Rigidbody*> out;
    for (auto& w : bodies_)
        if (auto c = w.lock())
            if (!c->removed()) out.push_back(static_cast<Rigidbody*>(c.get()));
    return out;
}

std::vector<Collider*> Runtime::colliders() const {
    std::vector<Collider*> out;
    out.reserve(colliders_.size());
    for (auto& w : colliders_)
        if (auto c = w.lock())
            if (!c->removed()) out.push_back(static_cast<Collider*>(c.get()));
    return out;
}

void Runtime::onActivated(GameObject& o) {
    auto comps = o.components();   // a hook may add components; iterate a snapshot
    for (auto& c : comps) {
        auto* s = dynamic_cast<Script*>(c.get());
        if (!s || s->removed() || !o.activeInHierarchy()) continue;
        // awake runs once in a script's life, onEnable at each activation. Both flags are set
        // before the hook is called, so a hook that causes another activation does not run itself
        // again. Activity and enabled() are read again after awake, which may have changed them.
        if (!s->awoken_) {
            s->awoken_ = true;
            guard(s, "awake", [&] { s->awake(); });
        }
        if (s->enabled() && !s->enabledHooked_ && o.activeInHierarchy()) {
            s->enabledHooked_ = true;
            guard(s, "onEnable", [&] { s->onEnable(); });
        }
    }
}

// Sequences end for good here and do not resume on reactivation. Scheduled calls stay in calls_
// and still run while the object is inactive. onDisable reaches only scripts whose onEnable was
// called.
void Runtime::onDeactivated(GameObject& o) {
    endSequences(o);
    auto comps = o.components();
    for (auto& c : comps) {
        auto* s = dynamic_cast<Script*>(c.get());
        if (!s || !s->enabledHooked_) continue;
        s->enabledHooked_ = false;
        guard(s, "onDisable", [&] { s->onDisable(); });
    }
}

// ---- errors

void Runtime::reportMissing(Component* who, const std::string& handler, const void* where, const std::string& what) {
    std::string cls = who ? who->typeName() : "?";
    std::string field = "?";
    if (auto* s = dynamic_cast<Script*>(who))
        if (where)
            if (const FieldInfo* f = s->info().fieldAt(*s, where)) field = f->name;
    // One log line per class, field and handler for the life of the runtime, so an update that
    // fails every frame does not flood the log.
    std::string key = cls + "." + field + "@" + handler;
    if (!reported_.insert(key).second) return;
    std::string objPath = who ? who->gameObject().path() : "?";
    log.write("MissingReference: " + cls + "." + field + " (" + what + ") ended " + handler + " on " + objPath);
}

// Once per class, name and handler, like a missing reference:
//   UnknownOperation: PlayerController has no operation named "levelfial" to schedule; ended update on Player/Rider
void Runtime::reportUnknown(Component* who, const std::string& handler, const std::string& op) {
    std::string cls = who ? who->typeName() : "?";
    if (!reported_.insert(cls + ".\"" + op + "\"@" + handler).second) return;
    log.write("UnknownOperation: " + cls + " has no operation named \"" + op + "\" to schedule; ended " + handler +
              " on " + (who ? who->gameObject().path() : std::string("?")));
}

// False means that the class has no such operation, and nothing has run. The operation's name also
// serves as the handler name in error lines.
bool Runtime::callOp(Script& s, const std::string& op, const OpArg& arg) {
    const OpInfo* info = s.info().op(op);
    if (!info) return false;
    if (onOperation) onOperation(s, op);
    guard(&s, op.c_str(), [&] { info->call(s, arg); });
    return true;
}

void Runtime::runBindings(const std::vector<Binding>& list) {
    std::vector<Binding> copy = list;   // a bound operation may rebind the button
    for (auto& b : copy)
        if (auto c = b.script.lock())
            if (!c->removed()) callOp(static_cast<Script&>(*c), b.op, b.arg);
}

// ---- scheduled calls

void Runtime::schedule(Script& s, const std::string& op, double delay) {
    // A wrong name fails here, in the handler that schedules it, rather than later when the call
    // falls due.
    if (!s.info().op(op)) throw UnknownOperation(s.typeName(), op);
    // At game clock 12.5 a delay of 2 gives 14.5; a negative delay counts as 0. A zero delay asked
    // for in update runs in the same frame, because runScheduled() follows the updates.
    calls_.push_back(Call{s.weak_from_this(), op, time.gameClock + std::max(0.0, delay), callOrder_++});
}

// A null op cancels every waiting call of the script.
void Runtime::cancel(const Script& s, const std::string* op) {
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                                [&](const Call& c) {
                                    auto p = c.script.lock();
                                    return p.get() == &s && (!op || c.op == *op);
                                }),
                 calls_.end());
}

bool Runtime::pending(const Script& s, const std::string& op) const {
    for (auto& c : calls_)
        if (c.op == op && c.script.lock().get() == &s) return true;
    return false;
}

void Runtime::runScheduled() {
    double now = time.gameClock + kEps;
    if (std::none_of(calls_.begin(), calls_.end(), [&](const Call& c) { return c.due <= now; })) return;
    std::vector<Call> due;
    auto keep = std::stable_partition(calls_.begin(), calls_.end(),
                                      [&](const Call& c) { return c.due > time.gameClock + kEps; });
    due.assign(keep, calls_.end());
    calls_.erase(keep, calls_.end());
    std::sort(due.begin(), due.end(),
              [](const Call& a, const Call& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& c : due) {
        auto p = c.script.lock();
        if (!p || p->removed()) continue;
        callOp(static_cast<Script&>(*p), c.op, {});
    }
}

// ---- sequences

void Runtime::startSequence(Script& s, const char* name, Task task) {
    Task::Handle h = task.release();
    if (!h) return;
    h.promise().owner = this;
    if (!s.gameObject().activeInHierarchy()) {
        log.write(std::string("Sequence ") + name + " of " + s.typeName() + " not started: " +
                  s.gameObject().path() + " is inactive");
        h.destroy();
        return;
    }
    sequences_.push_back(std::make_unique<Sequence>(Sequence{s.weak_from_this(), s.gameObject().id(), name, h}));
    Sequence* seq = sequences_.back().get();
    h.resume();
    if (h.done()) {
        seq->ended = true;
        if (auto e = h.promise().error) guard(&s, name, [&] { std::rethrow_exception(e); });
    }
}

void Runtime::runSequences() {
    std::vector<Sequence*>& snap = sequenceScratch_;   // a sequence may start another; iterate a copy
    snap.clear();
    for (auto& s : sequences_) snap.push_back(s.get());
    for (Sequence* s : snap) {
        if (s->ended) continue;
        auto& p = s->h.promise();
        double clock = p.realClock ? time.realtime : time.gameClock;
        if (clock + kEps < p.wakeAt) continue;
        auto owner = s->script.lock();
        if (!owner || owner->removed()) { s->ended = true; continue; }
        s->h.resume();
        if (s->h.done()) {
            s->ended = true;
            if (auto e = p.error) guard(owner.get(), s->name.c_str(), [&] { std::rethrow_exception(e); });
        }
    }
    sweepDead();
}

// Only marks them, because the caller may itself be running inside one of these coroutines, and a
// running coroutine must not be destroyed.
void Runtime::endSequences(const GameObject& o) {
    for (auto& s : sequences_)
        if (s->objectId == o.id()) s->ended = true;
}

void Runtime::endSequences(const Script& sc) {
    for (auto& s : sequences_)
        if (s->script.lock().get() == &sc) s->ended = true;
}

size_t Runtime::runningSequences() const {
    size_t n = 0;
    for (auto& s : sequences_) n += s->ended ? 0 : 1;
    return n;
}

std::vector<const Component*> Runtime::pendingCallOwners() const {
    std::vector<const Component*> out;
    // The entry is null when the script of a waiting call has already been destroyed.
    for (auto& c : calls_) out.push_back(c.script.lock().get());
    return out;
}

std::vector<const Component*> Runtime::sequenceOwners() const {
    std::vector<const Component*> out;
    for (auto& s : sequences_)
        if (!s->ended) out.push_back(s->script.lock().get());
    return out;
}

// Destroying a frame runs the destructors of its locals. The coroutines concerned must be
// suspended or finished at this point.
void Runtime::sweepDead() {
    auto it = std::remove_if(sequences_.begin(), sequences_.end(), [](std::unique_ptr<Sequence>& s) {
        if (!s->ended) return false;
        s->h.destroy();
        s->h = {};
        return true;
    });
    sequences_.erase(it, sequences_.end());
}

// ---- scenes

void Runtime::registerScene(int index, const std::string& name, std::function<void(Runtime&)> build) {
    scenes_.push_back(SceneInfo{index, name, std::move(build)});
}

const SceneInfo* Runtime::findScene(int index) const {
    for (auto& s : scenes_)
        if (s.index == index) return &s;
    return nullptr;
}

const SceneInfo* Runtime::findScene(const std::string& name) const {
    for (auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}

// Only records the request; step() carries it out at the end of the frame, when the handlers have
// returned. The last valid request wins, and an unknown index leaves an earlier one in place.
void Runtime::loadScene(int index) {
    if (const SceneInfo* s = findScene(index)) pendingLoad_ = *s;
    else log.write("No scene with build index " + std::to_string(index));
}

void Runtime::loadScene(const std::string& name) {
    if (const SceneInfo* s = findScene(name)) pendingLoad_ = *s;
    else log.write("No scene named \"" + name + "\"");
}

bool Runtime::loadSceneNow(int index) {
    loadScene(index);
    if (!pendingLoad_) return false;
    applySceneLoad();
    return true;
}

bool Runtime::loadSceneNow(const std::string& name) {
    loadScene(name);
    if (!pendingLoad_) return false;
    applySceneLoad();
    return true;
}

void Runtime::ensureServices() {
    if (servicesStarted_) return;
    // Set before the services are built, so a call made during their start returns at once instead
    // of building them twice.
    servicesStarted_ = true;
    if (startServices) build([&] { startServices(*this); });
}

void Runtime::addStatic(const std::string& name, std::function<nlohmann::json()> read) {
    statics_[name] = std::move(read);
}

// Destroys every object of the old scene with its pending calls and sequences (no hooks run), then builds
// the new scene and wakes its active objects.
void Runtime::applySceneLoad() {
    SceneInfo next = *pendingLoad_;
    pendingLoad_.reset();
    std::vector<std::shared_ptr<GameObject>> keep, drop;
    for (auto& o : objects_) (isPersistent(o.get()) ? keep : drop).push_back(o);
    std::set<uint64_t> dropped;
    for (auto& o : drop) dropped.insert(o->id());
    for (auto& s : sequences_)
        if (dropped.count(s->objectId)) s->ended = true;
    sweepDead();
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                                [&](const Call& c) {
                                    auto p = c.script.lock();
                                    return !p || dropped.count(p->gameObject().id());
                                }),
                 calls_.end());
    physics.clear();
    for (auto& o : keep) {   // unlink kept parents from dropped children (never expected, but safe)
        auto& ch = o->children_;
        ch.erase(std::remove_if(ch.begin(), ch.end(), [&](GameObject* c) { return dropped.count(c->id()); }), ch.end());
    }
    objects_ = std::move(keep);
    drop.clear();   // the old scene's objects die here; every Ref to them now reads as missing
    auto alive = [](const std::weak_ptr<Component>& w) { return !w.expired(); };
    scripts_.erase(std::remove_if(scripts_.begin(), scripts_.end(), [&](auto& w) { return !alive(w); }), scripts_.end());
    tickers_.erase(std::remove_if(tickers_.begin(), tickers_.end(), [&](auto& w) { return !alive(w); }), tickers_.end());
    colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(), [&](auto& w) { return !alive(w); }), colliders_.end());
    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [&](auto& w) { return !alive(w); }), bodies_.end());

    time.time = 0;
    scene_ = next;
    ++sceneLoads_;
    ++generation_;
    if (scene_.build) build([&] { scene_.build(*this); });
    prefs_->checkpoint();   // what the last scene confirmed goes into the main file, out of the write-ahead log
    // A builder that finds it cannot build its scene asks for another one: that one replaces it at once,
    // before any of its objects has run a frame.
    if (pendingLoad_ && redirects_ < 4) {
        ++redirects_;
        applySceneLoad();
        --redirects_;
    }
}

// ---- the frame

void Runtime::step() { step(fixedDt); }

void Runtime::step(float realDt) {
    runFrame(realDt);
    endFrame();
}

void Runtime::runFrame(float realDt) {
    float dt = std::clamp(realDt, 0.0f, kMaxDt);
    time.unscaledDeltaTime = dt;
    time.deltaTime = dt * time.timeScale;
    time.time += time.deltaTime;
    time.gameClock += time.deltaTime;
    time.realtime += dt;
    ++time.frame;

    input.beginFrame();
    physics.step(*this);
    runStarts();
    runUpdates(false);
    runScheduled();
    runSequences();
    runUpdates(true);

    if (removalsPending_) {
        removalsPending_ = false;
        for (auto& o : objects_) o->dropRemoved();
        auto dead = [](const std::weak_ptr<Component>& w) { return w.expired(); };
        scripts_.erase(std::remove_if(scripts_.begin(), scripts_.end(), dead), scripts_.end());
        tickers_.erase(std::remove_if(tickers_.begin(), tickers_.end(), dead), tickers_.end());
        colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(), dead), colliders_.end());
        bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), dead), bodies_.end());
    }
}

void Runtime::endFrame() {
    if (pendingLoad_) applySceneLoad();
    prefs_->commit();
}

void Runtime::runStarts() {
    std::vector<std::weak_ptr<Component>>& snap = scratch_;   // a hook may add scripts; iterate a copy
    snap.assign(scripts_.begin(), scripts_.end());
    for (auto& w : snap) {
        auto c = w.lock();
        if (!c || c->removed()) continue;
        auto* s = static_cast<Script*>(c.get());
        if (s->started_ || !s->awoken_ || !s->enabled() || !s->gameObject().activeInHierarchy()) continue;
        s->started_ = true;
        guard(s, "start", [&] { s->start(); });
    }
    snap.clear();
}

void Runtime::runUpdates(bool late) {
    std::vector<std::weak_ptr<Component>>& ticks = scratch_;   // copies kept between frames: no allocation
    ticks.assign(tickers_.begin(), tickers_.end());
    for (auto& w : ticks) {
        auto c = w.lock();
        if (!c || c->removed() || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        if (late) c->frameLate(time.deltaTime);
        else c->frameUpdate(time.deltaTime);
    }
    std::vector<std::weak_ptr<Component>>& snap = scratch_;
    snap.assign(scripts_.begin(), scripts_.end());
    for (auto& w : snap) {
        auto c = w.lock();
        if (!c || c->removed()) continue;
        auto* s = static_cast<Script*>(c.get());
        if (!s->started_ || !s->enabled() || !s->gameObject().activeInHierarchy()) continue;
        if (late) guard(s, "lateUpdate", [&] { s->lateUpdate(); });
        else guard(s, "update", [&] { s->update(); });
    }
    snap.clear();
}

}  // namespace eng
