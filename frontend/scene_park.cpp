// The park around the slides: built when the scene's layout changes, and its sky, sea and clouds each frame.
#include <cmath>
#include "frontend/park.h"

#include "frontend/scene_renderer_parts.h"

namespace fe {

void SceneRenderer::releasePark() {
    for (auto& p : park_.parts) {
        p.gpu.release();
        p.coarse.release();
    }
    park_.sea.release();
    park_.clouds.release();
    park_ = Park{};
}

void SceneRenderer::updatePark(eng::Runtime& rt, float farClip) {
    ParkLayout now = parkLayout(rt, false);
    if (now.empty()) {
        if (!park_.layout.empty()) releasePark();
        return;
    }
    if (now.signature == park_.layout.signature && park_.radius == farClip * 0.98f) return;
    releasePark();
    park_.layout = parkLayout(rt);
    park_.radius = farClip * 0.98f;
    const ParkLook& look = parkLook(park_.layout.look);
    const std::vector<MeshPart> pieces = buildPark(park_.layout);
    park_.parts.reserve(pieces.size());
    for (const MeshPart& piece : pieces)
        if (!piece.fine.empty()) park_.parts.emplace_back();
    addByDetail(pieces, park_.parts);
    for (size_t i = 0, at = 0; i < pieces.size(); ++i) {
        const MeshPart& piece = pieces[i];
        if (piece.fine.empty()) continue;
        Part& p = park_.parts[at++];
        p.lo = piece.fine.lo;
        p.hi = piece.fine.hi;
        p.center = (p.lo + p.hi) * 0.5f;
        p.radius = glm::length(p.hi - p.lo) * 0.5f;
        p.coarseFrom = piece.hideFrom > 0 ? 25.0f : 70.0f;   // palms: coarse unless among them
        p.hideFrom = piece.hideFrom;
        p.water = std::any_of(piece.fine.verts.begin(), piece.fine.verts.end(), [](const Vertex& x) { return x.kind > 0.5f && x.kind < 1.5f; });
    }
    park_.sea.upload(buildSea(look, park_.radius));
    park_.seaRings = seaRings(park_.radius);
    park_.clouds.upload(buildClouds(look, park_.radius * 0.8f));
}

// The park's sky and sun: the sun stands to the left of the course, ahead of it (low suns further aside, so that
// what faces the rider is not all against the light).
void SceneRenderer::applyParkLook(View& v) const {
    if (park_.layout.empty()) return;
    const ParkLook& look = parkLook(park_.layout.look);
    v.horizon = look.horizon;
    v.zenith = look.zenith;
    v.sunColor = look.sunColor;
    v.ambient = look.ambient;
    vec3 ahead = park_.layout.courseDir, left(-ahead.z, 0, ahead.x);
    float e = glm::radians(look.sunHeight), aside = glm::mix(1.2f, 0.45f, std::clamp(look.sunHeight / 50.0f, 0.0f, 1.0f));
    vec3 toSun = glm::normalize(ahead + left * aside);
    v.sunDir = -glm::normalize(toSun * std::cos(e) + vec3(0, std::sin(e), 0));
}

void SceneRenderer::collectPark(const View& v, const Frustum& frustum) {
    if (park_.layout.empty()) return;
    Item base;
    place(opaque_, park_.parts, base, v, frustum);
    // The sea and the clouds go with the camera; the sea's pattern stays where it is in the world.
    float g = park_.layout.ground;
    Item sea;
    sea.mesh = &park_.sea;
    sea.model = glm::translate(glm::mat4(1.0f), vec3(v.eye.x, g - 0.4f, v.eye.z));
    sea.color = vec4(1.0f);
    sea.tex = 1;
    sea.off = eng::vec2(v.eye.x, v.eye.z) / 14.0f;
    sea.depth = 1e6f;   // last of the opaque ones: most of it lies behind the rest
    sea.water = true;
    sea.radius = park_.radius;
    sea.center = vec3(v.eye.x, g, v.eye.z);
    // Rings of the sea that lie under the island's ground whole are left out: they would only fail the depth test.
    const float dry = park_.layout.dryRadius(v.eye);
    const std::vector<float>& rings = park_.seaRings;
    for (size_t j = 0; j + 1 < rings.size() && rings[j + 1] < dry; ++j)
        sea.firstIndex = static_cast<GLsizei>((j + 1) * kSeaRingIndices);
    opaque_.push_back(sea);
    Item clouds;
    clouds.mesh = &park_.clouds;
    clouds.model = glm::translate(glm::mat4(1.0f), vec3(v.eye.x, g, v.eye.z));
    clouds.unlit = true;
    clouds.depth = 2e6f;
    opaque_.push_back(clouds);
}

}  // namespace fe
