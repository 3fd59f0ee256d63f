// Meshes uploaded together share buffers: each draws its own range, with its own indices, the vertices no
// triangle uses are left out, and the runs end where two-byte indices would no longer reach.
#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "frontend/gl.h"
#include "support.h"

namespace {

// A strip of `quads` quads (two triangles each) along x from `x0`, its own vertices numbered from 0.
fe::MeshData strip(int quads, float x0) {
    fe::MeshData m;
    for (int i = 0; i <= quads; ++i)
        for (float y : {0.0f, 1.0f}) {
            fe::Vertex v{};
            v.p[0] = x0 + float(i);
            v.p[1] = y;
            v.c[3] = 1;
            m.verts.push_back(v);
        }
    for (uint32_t i = 0; i < static_cast<uint32_t>(quads); ++i)
        for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u}) m.idx.push_back(2 * i + k);
    return m;
}

std::vector<uint16_t> indicesOf(const fe::GpuMesh& g) {
    std::vector<uint16_t> out(static_cast<size_t>(g.count));
    glBindVertexArray(g.vao);   // its index buffer is the vertex array's
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(g.start) * 2, GLsizeiptr(out.size() * 2), out.data());
    glBindVertexArray(0);
    return out;
}

TEST(MeshBatch, MeshesShareBuffersInRunsThatFitShortIndicesAndKeepTheirOwnIndices) {
    std::string why;
    if (!fetest::ensureDisplay(why)) GTEST_SKIP() << why;
    eng::Runtime rt;
    rt.registerScene(0, "empty", [](eng::Runtime&) {});
    rt.loadSceneNow(0);
    fe::Frontend front(rt);
    if (!front.open(fetest::hiddenWindow(), why)) GTEST_SKIP() << why;
    if (!fe::glIsDesktop()) GTEST_SKIP() << "reading a buffer back needs desktop OpenGL";

    // 20,003 + 30,002 vertices fit one run; the third strip (20,002) starts a second; an empty mesh is skipped.
    std::vector<fe::MeshData> meshes = {strip(10000, 0), strip(15000, 0), fe::MeshData{}, strip(10000, 5)};
    meshes[0].verts.push_back(meshes[0].verts.back());   // no triangle uses it: it is not stored
    fe::MeshBox box;
    for (auto& m : meshes) box.add(m);
    std::vector<fe::GpuMesh> gpu(meshes.size());
    fe::MeshBatch batch(box);
    for (size_t i = 0; i < meshes.size(); ++i) batch.add(meshes[i], gpu[i]);
    batch.finish();

    EXPECT_EQ(gpu[0].vao, gpu[1].vao);
    EXPECT_NE(gpu[0].vao, gpu[3].vao);
    EXPECT_EQ(gpu[2].vao, 0u) << "an empty mesh has nothing to draw";
    EXPECT_TRUE(gpu[0].ownsBuffers && !gpu[1].ownsBuffers && gpu[3].ownsBuffers);
    const uint16_t bases[] = {0, 20002, 0, 0};
    for (size_t i : {0u, 1u, 3u}) {
        ASSERT_EQ(gpu[i].count, GLsizei(meshes[i].idx.size()));
        EXPECT_TRUE(gpu[i].shortIndices);
        std::vector<uint16_t> got = indicesOf(gpu[i]), want;
        for (uint32_t v : meshes[i].idx) want.push_back(static_cast<uint16_t>(bases[i] + v));
        EXPECT_EQ(got, want) << "mesh " << i;
    }
    EXPECT_EQ(gpu[1].start, gpu[0].count);
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, gpu[0].vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(bytes, (20002 + 30002) * 18) << "18 bytes for each vertex a triangle uses";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Released together, the shared buffers go once; a mesh of the batch uploaded alone gets buffers of its own.
    gpu[1].upload(meshes[1], box);
    EXPECT_NE(gpu[1].vao, gpu[0].vao);
    EXPECT_EQ(indicesOf(gpu[0]).size(), meshes[0].idx.size()) << "the batch's buffers are untouched";
    for (auto& g : gpu) g.release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
#endif
