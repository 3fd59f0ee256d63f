// Small builders the track pieces' files share (track_pieces.cpp and challenge_rig.cpp).
#pragma once
#include <string>

#include "engine/physics.h"
#include "engine/runtime.h"
#include "scenes/track_pieces.h"
#include "scenes/widgets.h"

namespace track {}

// The names the track pieces' files use unqualified.
namespace scenes::pieces {

using namespace track;   // the track's scripts that these pieces carry
using eng::GameObject;
using eng::vec2;
using eng::vec3;
using eng::vec4;
using widgets::flatButton;
using widgets::rect;

}  // namespace scenes::pieces

namespace scenes::pieces::parts {

inline GameObject& child(GameObject& parent, const std::string& name, vec3 local = vec3(0.0f)) {
    GameObject& o = parent.runtime().create(name, &parent);
    o.transform.localPosition = local;
    return o;
}

inline eng::MeshRenderer& mesh(GameObject& o, const std::string& name, vec3 size, vec4 color) {
    auto& m = o.add<eng::MeshRenderer>();
    m.mesh = name;
    m.size = size;
    m.color = color;
    return m;
}

inline eng::BoxCollider& trigger(GameObject& o, vec3 size, vec3 center = vec3(0.0f)) {
    auto& c = o.add<eng::BoxCollider>(size, true);
    c.center = center;
    return c;
}

inline GameObject& camera(GameObject& parent, const std::string& name, vec3 position, vec3 lookAt, int depth) {
    GameObject& c = parent.runtime().create(name, &parent);
    c.add<eng::Camera>().depth = depth;
    c.transform.setPosition(position);
    c.transform.lookAt(lookAt);
    return c;
}

inline GameObject& hidden(GameObject& o) {
    o.setActive(false);
    return o;
}

// A rider figure in a tube, for the presented and racing riders of the challenge levels.
inline GameObject& figure(GameObject& parent, const std::string& name, int variant, vec3 position) {
    GameObject& o = parent.runtime().create(name, &parent);
    o.transform.setPosition(position);
    mesh(o, "torus", kTubeSize, {1, 1, 1, 1}).variant = variant;
    GameObject& body = child(o, "Character");
    mesh(body, "character", vec3(kRiderHeight), {1, 1, 1, 1}).variant = 1 + variant % 3;
    seatInTube(body);
    body.add<eng::Animator>().setFloat("anim", 1.2f);   // hands on the rim
    return o;
}

}  // namespace scenes::pieces::parts
