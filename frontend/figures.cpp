// The riders and their vehicles: the three characters (face, hair, swimwear, arms and legs in a pose), the
// dolphin and the boat.
#include "frontend/figures.h"

namespace fe {
namespace {

const vec4 kDark = rgb(0x2B2F36), kWhite{1, 1, 1, 1};

// A tapered rod from a to c (radius r0 at a, r1 at c) with a round joint at c.
void limb(Builder& b, vec3 a, vec3 c, float r0, float r1, vec4 col, int seg = 8) {
    vec3 d = c - a;
    float len = glm::length(d);
    if (len < 1e-5f) return;
    vec3 n = d / len, axis = glm::cross(vec3(0, 1, 0), n);
    float s = glm::length(axis), cs = n.y;
    mat4 r(1.0f);
    if (s > 1e-5f) r = glm::rotate(mat4(1.0f), std::atan2(s, cs), axis / s);
    else if (cs < 0) r = glm::rotate(mat4(1.0f), kPi, vec3(1, 0, 0));
    mat4 save = b.xf;
    b.xf = save * glm::translate(mat4(1.0f), a) * r;
    b.cylinder({0, 0, 0}, r0, r1, 0, len, col, seg, false);
    b.xf = save;
    b.sphere(c, vec3(r1), col, seg, std::max(3, seg / 2));
}

struct Look {
    int skin, hair, top, bottom, trim;
    bool suit;        // a one-piece swimsuit instead of trunks and a top
    int hairStyle;    // 0 short, 1 long with a ponytail, 2 curls
    bool shades;
};

const Look kLooks[3] = {
    {0xF6C7A0, 0x5A3A1E, 0xF04848, 0x2F6FEB, 0xFFFFFF, false, 0, false},   // red vest, blue board shorts
    {0xD9A066, 0x1E1E1E, 0xFF4F9A, 0xFF4F9A, 0xFFE14D, true, 1, false},    // pink swimsuit, black ponytail
    {0x8D5A3B, 0xF2D16B, 0x9B5DE5, 0xFF8C2F, 0x21D4C4, false, 2, true},    // purple vest, orange trunks, shades
};

// Arm directions (shoulder to elbow, elbow to hand) of the right arm for each pose; the left arm mirrors it.
struct Arm { vec3 upper, fore; };
Arm armFor(int pose, float phase, bool right) {
    float wave = std::sin(phase * 2 * kPi);
    switch (pose) {
        case kPoseRide: return {{1.0f, -0.3f, 0.1f}, {0.8f, -0.5f, 0.5f}};   // hands on the tube's rim
        case kPoseHandsUp: return {{0.45f, 1.0f, 0.1f}, {0.15f, 1.0f, 0.15f}};
        case kPoseWave:
            if (right) return {{0.9f, 0.7f, 0.1f}, {0.35f + 0.45f * wave, 1.0f, 0.1f}};
            return {{0.5f, -0.9f, -0.1f}, {-0.6f, 0.3f, 0.3f}};              // hand on the hip
        case kPoseHit: return {{0.6f + 0.3f * wave, 0.9f, -0.5f}, {0.5f, 0.6f - 0.4f * wave, -0.6f}};
        default: return {{0.3f, -1.0f, 0.05f}, {0.15f, -1.0f, 0.35f}};      // relaxed, ready to balance
    }
}

void face(Builder& b, const Look& look, float head, vec3 c) {
    vec4 skin = rgb(look.skin), dark = rgb(0x1F2430), hair = rgb(look.hair);
    float z = head * 0.88f;
    for (float side : {-1.0f, 1.0f}) {
        vec3 eye = c + vec3(side * head * 0.36f, head * 0.1f, z);
        if (look.shades) {
            b.sphere(eye + vec3(0, 0, head * 0.06f), vec3(head * 0.3f, head * 0.2f, head * 0.1f), dark, 10, 6);
        } else {
            b.sphere(eye, vec3(head * 0.25f, head * 0.28f, head * 0.12f), kWhite, 10, 6);
            b.sphere(eye + vec3(0, -head * 0.02f, head * 0.1f), vec3(head * 0.13f), dark, 8, 5);
        }
        b.box(eye + vec3(0, head * 0.33f, head * 0.05f), vec3(head * 0.36f, head * 0.07f, head * 0.08f), hair);   // brow
        b.sphere(c + vec3(side * head * 0.58f, -head * 0.2f, head * 0.7f), vec3(head * 0.17f, head * 0.11f, head * 0.05f),
                 glm::mix(skin, rgb(0xFF6F7F), 0.5f), 8, 4);   // cheeks
        b.sphere(c + vec3(side * head * 0.98f, 0, 0), vec3(head * 0.16f, head * 0.24f, head * 0.12f), skin * 0.95f, 8, 5);   // ears
    }
    if (look.shades) b.box(c + vec3(0, head * 0.1f, z + head * 0.06f), vec3(head * 0.3f, head * 0.06f, head * 0.06f), dark);
    b.sphere(c + vec3(0, -head * 0.08f, head * 0.98f), vec3(head * 0.13f, head * 0.15f, head * 0.14f), skin * 0.9f, 8, 5);   // nose
    // A smile: a dark curve of three pieces, corners up.
    vec4 lips = rgb(0xA0283C);
    b.box(c + vec3(0, -head * 0.42f, head * 0.9f), vec3(head * 0.3f, head * 0.07f, head * 0.08f), lips);
    for (float side : {-1.0f, 1.0f}) {
        mat4 save = b.xf;
        b.xf = glm::rotate(glm::translate(save, c + vec3(side * head * 0.21f, -head * 0.37f, head * 0.87f)), side * 0.6f,
                           vec3(0, 0, 1));
        b.box({0, 0, 0}, vec3(head * 0.16f, head * 0.07f, head * 0.08f), lips);
        b.xf = save;
    }
}

void hair(Builder& b, const Look& look, float head, vec3 c) {
    vec4 col = rgb(look.hair);
    switch (look.hairStyle) {
        case 1:   // long, with a ponytail
            b.sphere(c + vec3(0, head * 0.42f, -head * 0.2f), vec3(head * 1.04f, head * 0.7f, head * 0.98f), col, 11, 7);
            b.sphere(c + vec3(0, -head * 0.25f, -head * 0.55f), vec3(head * 0.9f, head * 1.0f, head * 0.5f), col, 10, 6);
            b.sphere(c + vec3(0, head * 0.35f, -head * 1.25f), vec3(head * 0.35f, head * 0.3f, head * 0.5f), col, 10, 6);
            b.sphere(c + vec3(0, head * 0.35f, -head * 1.0f), vec3(head * 0.2f), rgb(look.trim), 8, 5);   // the band
            break;
        case 2:   // curls
            for (int i = 0; i < 9; ++i) {
                float a = float(i) / 9 * 2 * kPi;
                vec3 at = c + vec3(std::cos(a) * head * 0.7f, head * 0.65f + std::sin(a * 2) * head * 0.08f,
                                   std::sin(a) * head * 0.7f - head * 0.15f);
                b.sphere(at, vec3(head * 0.42f), col, 8, 5);
            }
            b.sphere(c + vec3(0, head * 0.85f, -head * 0.1f), vec3(head * 0.55f), col, 8, 5);
            break;
        default:   // short, with a tuft over the brow
            b.sphere(c + vec3(0, head * 0.45f, -head * 0.18f), vec3(head * 1.03f, head * 0.7f, head * 0.98f), col, 11, 7);
            b.sphere(c + vec3(0, head * 0.05f, -head * 0.32f), vec3(head * 0.98f, head * 0.85f, head * 0.75f), col, 10, 6);
            b.sphere(c + vec3(head * 0.2f, head * 0.82f, head * 0.55f), vec3(head * 0.45f, head * 0.22f, head * 0.3f), col, 8, 5);
            break;
    }
}

}  // namespace

int characterVariant(int who, int pose, int phase) { return std::clamp(who, 1, 3) + 16 * std::clamp(pose, 0, 4) + 256 * (phase & 3); }

int poseOf(float anim) {
    if (anim > 6.5f) return kPoseHit;
    if (anim > 3.0f) return kPoseWave;
    if (anim > 2.0f) return kPoseHandsUp;
    if (anim > 1.0f) return kPoseRide;
    return kPoseStand;
}

void character(Builder& b, vec3 s, int variant) {
    const Look& look = kLooks[std::clamp(variant % 16, 1, 3) - 1];
    int pose = std::clamp((variant / 16) % 16, 0, 4);
    float phase = float((variant / 256) & 3) / 4.0f;
    float h = s.y;
    vec4 skin = rgb(look.skin), top = rgb(look.top), bottom = rgb(look.bottom), trim = rgb(look.trim);
    b.kind = kFixed;
    // Legs and feet.
    for (float side : {-1.0f, 1.0f}) {
        vec3 hip(side * h * 0.07f, h * 0.45f, 0), knee(side * h * 0.075f, h * 0.24f, h * 0.01f), ankle(side * h * 0.075f, h * 0.05f, 0);
        limb(b, hip, knee, h * 0.055f, h * 0.045f, skin, 7);
        limb(b, knee, ankle, h * 0.045f, h * 0.035f, skin, 7);
        b.box(ankle + vec3(0, -h * 0.02f, h * 0.04f), vec3(h * 0.07f, h * 0.04f, h * 0.14f), rgb(0xFFFFFF) * 0.92f);   // flip-flops
    }
    // Trunks or the suit's lower half.
    b.kind = look.suit ? kTinted : kFixed;
    b.cylinder({0, 0, 0}, h * 0.125f, h * 0.135f, h * 0.37f, h * 0.5f, bottom, 16);
    if (!look.suit) {
        for (float side : {-1.0f, 1.0f})
            b.cylinder({side * h * 0.07f, 0, 0}, h * 0.068f, h * 0.062f, h * 0.31f, h * 0.42f, bottom, 10, false);
        b.box({h * 0.128f, h * 0.42f, 0}, vec3(h * 0.012f, h * 0.12f, h * 0.05f), trim);   // side stripe
        b.box({-h * 0.128f, h * 0.42f, 0}, vec3(h * 0.012f, h * 0.12f, h * 0.05f), trim);
    }
    // The torso: a vest or the suit's top (its colour follows the material's tint) over the chest.
    mat4 save = b.xf;
    b.xf = save * glm::scale(mat4(1.0f), vec3(1, 1, 0.72f));
    b.kind = kTinted;
    b.cylinder({0, 0, 0}, h * 0.13f, h * 0.155f, h * 0.49f, h * 0.72f, top, 16);
    b.kind = kFixed;
    b.cylinder({0, 0, 0}, h * 0.155f, h * 0.06f, h * 0.72f, h * 0.75f, skin, 16);   // shoulders
    b.xf = save;
    if (look.suit) b.box({0, h * 0.6f, h * 0.112f}, vec3(h * 0.16f, h * 0.02f, h * 0.01f), trim);   // the suit's band
    b.cylinder({0, 0, 0}, h * 0.04f, h * 0.045f, h * 0.72f, h * 0.79f, skin, 10);   // neck
    // Arms in the pose.
    for (float side : {-1.0f, 1.0f}) {
        Arm a = armFor(pose, phase, side > 0);
        vec3 shoulder(side * h * 0.16f, h * 0.71f, 0);
        vec3 up = glm::normalize(a.upper * vec3(side, 1, 1)), fore = glm::normalize(a.fore * vec3(side, 1, 1));
        vec3 elbow = shoulder + up * (h * 0.16f), hand = elbow + fore * (h * 0.15f);
        limb(b, shoulder, elbow, h * 0.038f, h * 0.032f, skin, 6);
        limb(b, elbow, hand, h * 0.032f, h * 0.036f, skin, 6);
    }
    // The head, its face towards +Z, and the hair.
    float head = h * 0.14f;
    vec3 c(0, h * 0.88f, 0);
    b.sphere(c, vec3(head, head * 1.06f, head), skin, 12, 8);
    face(b, look, head, c);
    hair(b, look, head, c);
}

void dolphin(Builder& b, vec3 s, int) {
    const vec4 back = rgb(0x5F87AE), flank = rgb(0x8FB0CC), belly = rgb(0xEEF3F7), dark = rgb(0x1F2A36);
    // The body: rings along +Z (tail to beak) round a spindle that is thickest at the chest.
    struct Station { float z, r, y; };
    const Station st[] = {{-0.5f, 0.05f, 0.02f}, {-0.4f, 0.09f, 0.03f}, {-0.25f, 0.2f, 0.02f}, {-0.05f, 0.36f, 0.0f},
                          {0.12f, 0.42f, 0.0f}, {0.27f, 0.36f, 0.02f}, {0.36f, 0.26f, 0.0f}, {0.41f, 0.13f, -0.06f},
                          {0.47f, 0.08f, -0.08f}, {0.5f, 0.03f, -0.09f}};
    std::vector<std::vector<vec3>> rings;
    const int around = 16;
    for (const Station& q : st) {
        std::vector<vec3> ring;
        for (int k = 0; k <= around; ++k) {
            float a = float(k) / around * 2 * kPi;   // 0 on top, round by the right side
            ring.push_back({std::sin(a) * q.r * s.x * 0.5f / 0.42f, (std::cos(a) * q.r / 0.42f * 0.5f + q.y) * s.y,
                            q.z * s.z});
        }
        rings.push_back(ring);
    }
    b.kind = kTinted;
    b.loft(rings, [&](size_t, float u) {
        float up = std::cos(u * 2 * kPi);   // 1 on top, -1 underneath
        return up > 0.2f ? back : up > -0.35f ? flank : belly;
    });
    // Fins: a curved dorsal fin, two pectoral fins and the flukes, all in the back's colour.
    b.kind = kTintedPlain;
    mat4 save = b.xf;
    b.xf = glm::rotate(glm::translate(save, vec3(0, s.y * 0.45f, -s.z * 0.06f)), -0.55f, vec3(1, 0, 0));
    b.sphere({0, s.y * 0.12f, 0}, vec3(s.x * 0.035f, s.y * 0.2f, s.z * 0.08f), back, 10, 6);
    b.xf = save;
    for (float side : {-1.0f, 1.0f}) {
        b.xf = glm::rotate(glm::translate(save, vec3(side * s.x * 0.38f, -s.y * 0.18f, s.z * 0.16f)), side * 0.7f, vec3(0, 0, 1));
        b.sphere({0, 0, 0}, vec3(s.x * 0.2f, s.y * 0.03f, s.z * 0.05f), back, 10, 6);
        b.xf = glm::rotate(glm::translate(save, vec3(side * s.x * 0.17f, s.y * 0.03f, -s.z * 0.5f)), side * 0.5f, vec3(0, 1, 0));
        b.sphere({0, 0, 0}, vec3(s.x * 0.2f, s.y * 0.025f, s.z * 0.05f), back, 10, 6);
    }
    b.xf = save;
    // The face: eyes behind the beak, and the mouth's line.
    b.kind = kFixed;
    for (float side : {-1.0f, 1.0f})
        b.sphere({side * s.x * 0.22f, s.y * 0.08f, s.z * 0.33f}, vec3(s.x * 0.04f, s.y * 0.045f, s.z * 0.016f), dark, 8, 5);
    b.box({0, -s.y * 0.07f, s.z * 0.45f}, {s.x * 0.1f, s.y * 0.012f, s.z * 0.08f}, dark);
}

void boat(Builder& b, vec3 s, int) {
    // The hull: a pointed bow towards +Z, a square stern, red along the waterline and white above it.
    std::vector<std::vector<vec3>> rings;
    for (int i = 0; i <= 16; ++i) {
        float z = -0.5f + i / 16.0f, taper = z > 0.1f ? std::sqrt(std::max(0.f, 1 - (z - 0.1f) / 0.4f)) : 1.f;
        float rise = z > 0.25f ? (z - 0.25f) * 0.5f : 0.0f;   // the bow lifts
        std::vector<vec3> r;
        for (int k = 0; k <= 12; ++k) {
            float th = -kPi / 2 + kPi * k / 12.0f;
            r.push_back({std::sin(th) * 0.5f * s.x * std::max(taper, 0.02f), ((0.5f - std::cos(th) * 0.5f) + rise) * s.y, z * s.z});
        }
        rings.push_back(r);
    }
    b.kind = kTinted;
    b.loft(rings, [](size_t, float u) { return u < 0.16f || u > 0.84f ? rgb(0xFFFFFF) : u < 0.3f || u > 0.7f ? rgb(0xF0383A) : rgb(0x1E2A78); });
    b.kind = kFixed;
    // The gunwale, the stern board, two benches, a windscreen and the outboard motor.
    const vec4 wood = rgb(0x8A5A34), rim = rgb(0xF5F5F5), glass = rgb(0x9FD8F0), motor = rgb(0x22262E);
    for (float side : {-1.0f, 1.0f}) b.box({side * s.x * 0.48f, s.y * 0.98f, -s.z * 0.1f}, {s.x * 0.05f, s.y * 0.06f, s.z * 0.78f}, rim);
    b.box({0, s.y * 0.45f, -s.z * 0.5f}, {s.x * 0.96f, s.y * 0.7f, s.z * 0.03f}, rim);
    b.box({0, s.y * 0.55f, -s.z * 0.3f}, {s.x * 0.86f, s.y * 0.08f, s.z * 0.12f}, wood);
    b.box({0, s.y * 0.55f, s.z * 0.02f}, {s.x * 0.8f, s.y * 0.08f, s.z * 0.1f}, wood);
    mat4 save = b.xf;
    b.xf = glm::rotate(glm::translate(save, vec3(0, s.y * 1.15f, s.z * 0.18f)), -0.45f, vec3(1, 0, 0));
    b.box({0, 0, 0}, {s.x * 0.7f, s.y * 0.4f, s.z * 0.01f}, glass);
    b.xf = save;
    b.box({0, s.y * 0.72f, -s.z * 0.56f}, {s.x * 0.16f, s.y * 0.22f, s.z * 0.08f}, motor);   // low, under the view
    b.cylinder({0, 0, -s.z * 0.57f}, s.x * 0.035f, s.x * 0.035f, s.y * 0.05f, s.y * 0.62f, rgb(0x9AA4AE), 8);
}

}  // namespace fe
