// The physics step finds its pairs through shortcuts (cached parent matrices, a box around the bodies, a
// widened first test). Over a random world of nested, rotated and scaled colliders with riders moving
// through it, the pairs it reports each frame must be exactly those a test of every pair finds.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>

#include "engine/physics.h"
#include "engine/reflect_impl.h"
#include "engine/runtime.h"

namespace {

using Pair = std::pair<std::string, std::string>;
// Where the Contact scripts put the pairs they hear of. It points at a local set of the test only
// while rt.step() runs and is null otherwise, so callbacks outside the step are dropped and
// nothing writes to a set that is gone.
std::set<Pair>* g_seen = nullptr;

// Puts the smaller name first, so that a contact reported by both sides is one entry: c3 with
// rider0 and rider0 with c3 both give {c3, rider0}. This needs names that are unique in the world.
Pair pairOf(const std::string& a, const std::string& b) { return a < b ? Pair{a, b} : Pair{b, a}; }

// Enter and stay are both recorded, since a pair that goes on touching enters only once; with
// enter alone the later frames would lack it.
class Contact : public eng::Script {
    ENG_SCRIPT(Contact)
public:
    void onTriggerEnter(eng::GameObject& o) override { note(o); }
    void onTriggerStay(eng::GameObject& o) override { note(o); }
private:
    void note(eng::GameObject& o) {
        if (g_seen) g_seen->insert(pairOf(gameObject().name, o.name));
    }
};
ENG_REFLECT(Contact, r) {}

class Wander : public eng::Script {
    ENG_SCRIPT(Wander)
public:
    float phase = 0;
    void update() override {
        float t = static_cast<float>(eng::rt().time.time);
        // The 0.4 along z adds up, so 240 frames carry a rider 96 units, from a start between -10
        // and 0 past colliders placed at 0 to 60 in their groups.
        transform().localPosition += eng::vec3(std::sin(t * 2 + phase) * 0.3f, std::cos(t * 3 + phase) * 0.1f, 0.4f);
        transform().rotate(eng::vec3(0, 3, 1));
    }
};
ENG_REFLECT(Wander, r) { r.field("phase", &Wander::phase); }

// Every pair that can meet (one side with a body, not both on one body), tested exactly.
std::set<Pair> everyPair(eng::Runtime& rt) {
    std::vector<eng::Collider*> live;
    for (auto* c : rt.findAll<eng::Collider>())
        if (c->enabled() && c->gameObject().activeInHierarchy()) live.push_back(c);
    std::set<Pair> out;
    for (size_t i = 0; i < live.size(); ++i)
        for (size_t j = i + 1; j < live.size(); ++j) {
            eng::Rigidbody *a = live[i]->body(), *b = live[j]->body();
            // Two colliders without a body fall to the first test, two on the same body to the
            // second; a body against a plain collider stays.
            if ((!a && !b) || a == b) continue;
            if (eng::overlaps(*live[i], *live[j]))
                out.insert(pairOf(live[i]->gameObject().name, live[j]->gameObject().name));
        }
    return out;
}

TEST(PhysicsContacts, ShortcutsFindExactlyThePairsOfAFullTest) {
    eng::Runtime rt;
    std::mt19937 rng(7);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    int n = 0;
    // n has already gone up when the shape is chosen, so it is one more than the number in the
    // name: c2 sees n = 3 and is a sphere, c16 sees n = 17 and is the first disabled one.
    auto collider = [&](eng::GameObject& parent) {
        eng::GameObject& o = rt.create("c" + std::to_string(n++), &parent);
        o.transform.localPosition = eng::vec3(uni(-6, 6), uni(-1, 1), uni(0, 60));
        o.transform.setLocalEulerAngles(eng::vec3(uni(0, 360), uni(0, 360), uni(0, 360)));
        o.transform.localScale = eng::vec3(uni(0.5f, 2), uni(0.5f, 2), uni(0.5f, 2));
        if (n % 3) o.add<eng::BoxCollider>(eng::vec3(uni(0.2f, 2), uni(0.2f, 2), uni(0.2f, 2)), true);
        else o.add<eng::SphereCollider>(uni(0.2f, 1.2f), true);
        o.add<Contact>();
        if (n % 17 == 0) o.get<eng::Collider>()->setEnabled(false);
        return &o;
    };
    rt.build([&] {
        for (int g = 0; g < 4; ++g) {
            eng::GameObject& group = rt.create("group" + std::to_string(g));
            group.transform.localPosition = eng::vec3(uni(-3, 3), 0, uni(-5, 5));
            group.transform.setLocalEulerAngles(eng::vec3(0, uni(-20, 20), uni(-10, 10)));
            group.transform.localScale = eng::vec3(uni(0.8f, 1.3f));
            for (int i = 0; i < 50; ++i) {
                eng::GameObject* c = collider(group);
                if (i % 10 == 0) collider(*c);   // nested one level deeper
            }
            if (g == 3) group.child(5)->setActive(false);
        }
        for (int r = 0; r < 3; ++r) {
            eng::GameObject& rider = rt.create("rider" + std::to_string(r));
            rider.transform.localPosition = eng::vec3(uni(-4, 4), 0, uni(-10, 0));
            rider.add<eng::Rigidbody>();
            rider.add<eng::SphereCollider>(0.7f, true);
            rider.add<Contact>();
            rider.add<Wander>().phase = float(r);
            eng::GameObject& part = rt.create("rider" + std::to_string(r) + "part", &rider);
            part.transform.localPosition = eng::vec3(0, 0.5f, 1);
            part.add<eng::BoxCollider>(eng::vec3(1, 0.5f, 2), true);
            part.add<Contact>();
        }
    });
    int framesWithContacts = 0;
    for (int f = 0; f < 240; ++f) {
        // The expected pairs are taken before the step, so the two sets match only if the step
        // looks for contacts before Wander moves the riders.
        std::set<Pair> expected = everyPair(rt), seen;
        g_seen = &seen;
        rt.step();
        g_seen = nullptr;
        ASSERT_EQ(seen, expected) << "frame " << f;
        framesWithContacts += !seen.empty();
    }
    // Two empty sets are equal too, so the comparison above means something only if many frames
    // had contacts.
    EXPECT_GT(framesWithContacts, 100);
}

// A course of many bodies (rubber ducks along a slide, each touching its neighbours): the pairs the step
// compares grow with the bodies, not with their square.
TEST(PhysicsContacts, PairsComparedGrowWithTheBodiesNotTheirSquare) {
    auto compared = [](int n) {
        eng::Runtime rt;
        rt.build([&] {
            for (int i = 0; i < n; ++i) {
                eng::GameObject& duck = rt.create("duck" + std::to_string(i));
                duck.transform.localPosition = eng::vec3(i % 2 ? 3.0f : -3.0f, 0, 0.8f * float(i));
                duck.add<eng::BoxCollider>(eng::vec3(1.0f));
                duck.add<eng::Rigidbody>();
                eng::GameObject& coin = rt.create("coin" + std::to_string(i));
                coin.transform.localPosition = eng::vec3(0, 0, 0.8f * float(i));
                coin.add<eng::BoxCollider>(eng::vec3(0.5f), true);
            }
        });
        rt.step();
        return rt.physics.candidates();
    };
    const size_t small = compared(500), large = compared(2000);
    EXPECT_GT(small, 0u);
    // 500 ducks and 500 coins make 1000 colliders, or 499500 pairs if each met each other; the
    // limit here is 4000.
    EXPECT_LT(small, 500u * 8);
    // Four times the bodies should cost about four times the pairs, where a square would give
    // sixteen; the factor 5 leaves a little room.
    EXPECT_LT(large, small * 5) << small << " pairs compared for 500 bodies, " << large << " for 2000";
}

}  // namespace
