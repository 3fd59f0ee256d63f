// The mesh cache: each model built once for its name, size, variant and path, and uploaded in one batch.
#include <string>
#include "engine/spline.h"

#include "frontend/scene_renderer_parts.h"

namespace fe {

MeshBox sharedBox(const std::vector<MeshPart>& pieces) {
    MeshBox box;
    for (const MeshPart& piece : pieces) box.add(piece.fine);
    return box;
}

void SceneRenderer::releaseMeshes() {
    releasePark();
    for (auto& [k, cached] : meshes_)
        for (auto& m : cached.parts) {
            m.gpu.release();
            m.middle.release();
            m.coarse.release();
        }
    meshes_.clear();
    sparksGpu_.release();
}

size_t SceneRenderer::MeshKeyHash::operator()(const MeshKey& k) const {
    size_t h = std::hash<std::string>()(k.name);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (int i = 0; i < 3; ++i) mix(std::hash<float>()(k.size[i]));
    mix(static_cast<size_t>(k.variant));
    mix(std::hash<const void*>()(k.path));
    mix(k.pathSig);
    mix(std::hash<float>()(k.ground));
    return h;
}

// Uploads the pieces' copies into shared buffers, each level of detail in the pieces' order: neighbouring
// pieces drawn at the same level then have neighbouring indices, and place() draws a run of them at once.
void SceneRenderer::addByDetail(const std::vector<MeshPart>& pieces, std::vector<Part>& parts) {
    MeshBatch batch(sharedBox(pieces));
    for (int level = 0; level < 3; ++level)
        for (size_t i = 0, at = 0; i < pieces.size(); ++i) {
            if (pieces[i].fine.empty()) continue;
            Part& p = parts[at++];
            if (level == 0) batch.add(pieces[i].fine, p.gpu);
            else if (level == 1) batch.add(pieces[i].middle, p.middle);
            else batch.add(pieces[i].coarse, p.coarse);
        }
    batch.finish();
}

const std::vector<SceneRenderer::Part>& SceneRenderer::mesh(const MeshKey& key) {
    auto it = meshes_.find(key);
    if (it != meshes_.end()) return it->second.get();
    if (meshes_.size() > 4000) releaseMeshes();   // a scene that keeps inventing sizes: start over rather than grow
    std::vector<vec3> shape;
    if (key.path) {   // a slide on another path of the same shape (side by side lanes) has the same mesh
        shape = static_cast<const eng::SplinePath*>(key.path)->samples();
        for (auto& [k, cached] : meshes_)
            if (!cached.same && k.path && k.name == key.name && k.size == key.size && k.variant == key.variant &&
                k.ground == key.ground && k.pathSig == key.pathSig && cached.shape == shape)
                return meshes_.emplace(key, Cached{{}, &cached.parts, {}}).first->second.get();
    }
    const std::string& name = key.name;
    std::vector<Part> parts;
    const std::vector<MeshPart> pieces = buildMeshParts(name, key.size, key.variant,
                                                        static_cast<const eng::SplinePath*>(key.path), 20.0f, key.ground);
    parts.reserve(pieces.size());
    for (const MeshPart& piece : pieces)
        if (!piece.fine.empty()) parts.emplace_back();
    addByDetail(pieces, parts);
    for (size_t i = 0, at = 0; i < pieces.size(); ++i) {
        const MeshData& m = pieces[i].fine;
        if (m.empty()) continue;
        Part& p = parts[at++];
        p.lo = m.lo;
        p.hi = m.hi;
        p.center = (m.lo + m.hi) * 0.5f;
        p.radius = glm::length(m.hi - m.lo) * 0.5f;
        // Past coarseFrom the coarse copy is drawn: a slide is then some forty pixels wide at most, anything
        // else some forty pixels across, and their facets no longer show. A slide's middle copy serves from
        // a piece away.
        p.middleFrom = name == "slide" ? 10.0f : 0.0f;
        p.coarseFrom = name == "slide" ? 45.0f : p.radius * 14.0f;
        p.water = std::any_of(m.verts.begin(), m.verts.end(), [](const Vertex& x) { return x.water(); });
    }
    return meshes_.emplace(key, Cached{std::move(parts), nullptr, std::move(shape)}).first->second.get();
}

}  // namespace fe
