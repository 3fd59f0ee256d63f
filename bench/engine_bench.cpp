// Cost of the runtime's frame on a synthetic world larger than any level: 2,000 objects that each run a
// script every frame, 500 trigger volumes along a course, and a few moving bodies sweeping through them
// (the riders), with their trigger events.
#include <benchmark/benchmark.h>

#include "engine/physics.h"
#include "engine/reflect_impl.h"
#include "engine/runtime.h"

namespace {

class Spinner : public eng::Script {
    ENG_SCRIPT(Spinner)
public:
    float speed = 90.0f;
    void update() override { transform().rotate(eng::vec3(0, speed * eng::rt().time.deltaTime, 0)); }
};
ENG_REFLECT(Spinner, r) { r.field("speed", &Spinner::speed); }

class Rider : public eng::Script {
    ENG_SCRIPT(Rider)
public:
    int entered = 0;
    void update() override {
        eng::vec3 p = transform().localPosition;
        p.z += 20.0f * eng::rt().time.deltaTime;
        // The triggers lie from z 0 to 998, so going back to 0 keeps the riders meeting them
        // however many iterations are run.
        if (p.z > 1000.0f) p.z = 0;
        transform().localPosition = p;
    }
    void onTriggerEnter(eng::GameObject&) override { ++entered; }
};
ENG_REFLECT(Rider, r) { r.field("entered", &Rider::entered); }

// The world is built once and then stepped; only the steps in the state loop are timed. The
// argument is the number of riders, 4 as registered below.
void BM_FrameBusyWorld(benchmark::State& state) {
    const int scripted = 2000, triggers = 500, riders = static_cast<int>(state.range(0));
    eng::Runtime rt;
    rt.build([&] {
        eng::GameObject& scenery = rt.create("Scenery");
        for (int i = 0; i < scripted; ++i) {
            eng::GameObject& o = rt.create("Spinner" + std::to_string(i), &scenery);
            // Rows of 40 objects, 3 apart in x and 20 in z: object 85 is the sixth of the third
            // row, at x -45 and z 40.
            o.transform.localPosition = eng::vec3(float(i % 40) * 3.0f - 60.0f, 0, float(i / 40) * 20.0f);
            o.add<Spinner>().speed = float(30 + i % 90);
        }
        eng::GameObject& course = rt.create("Course");
        for (int i = 0; i < triggers; ++i) {
            eng::GameObject& t = rt.create("Trigger" + std::to_string(i), &course);
            // Five lanes at x -4 to 4, with a trigger every 2 units of z, so each lane has one
            // every 10. Riders are placed by the same lane formula, which puts triggers in their
            // path: rider 3 starts at x 2, z 111.
            t.transform.localPosition = eng::vec3(float(i % 5) * 2.0f - 4.0f, 0, float(i) * 2.0f);
            t.add<eng::BoxCollider>(eng::vec3(1.5f), true);
        }
        for (int i = 0; i < riders; ++i) {
            eng::GameObject& r = rt.create("Rider" + std::to_string(i));
            r.transform.localPosition = eng::vec3(float(i % 5) * 2.0f - 4.0f, 0, float(i) * 37.0f);
            r.add<eng::Rigidbody>();
            r.add<eng::SphereCollider>(0.6f);
            r.add<Rider>();
        }
    });
    // One step outside the timing keeps the first frame's one-off work out of the figure.
    rt.step();
    for (auto _ : state) rt.step();
    int entered = 0;
    for (auto* r : rt.findAll<Rider>()) entered += r->entered;
    // Without any trigger event the figure would not measure what it is meant to, so it is
    // reported as an error.
    if (entered == 0) state.SkipWithError("the riders met no trigger");
    state.counters["trigger_events"] = benchmark::Counter(entered, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameBusyWorld)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
