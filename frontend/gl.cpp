/*
 * Compiles shader programs and packs meshes into compact vertex and index buffers. buildVariant
 * goes through buildProgram, which compiles both stages behind the prelude and links them. On the
 * mesh side a MeshBox gathers the extent, MeshCoding turns it into a step for each axis, pack
 * rounds the vertices to those steps, and describe records what a draw needs to undo the coding.
 * GpuMesh::upload gives one mesh its own buffers, while MeshBatch::finish lets a run of meshes
 * share one set. Building, uploading and drawing need a current OpenGL context.
 */
#include "frontend/gl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fe {

// A #version line must come before everything else in a shader, so sources passed to buildProgram
// carry none of their own. The precision lines are there because ES fragment shaders have no
// default precision for floats.
std::string shaderPrelude() {
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(SPLASH_GLES)
    const bool es = true;
#else
    const bool es = !glIsDesktop();   // the context in use
#endif
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

namespace {
// Returns 0 with the driver's log in `error` and the shader already deleted, so a caller has only
// a non-zero result to free.
GLuint compile(GLenum type, const char* src, std::string& error) {
    std::string full = shaderPrelude() + src;
    const char* p = full.c_str();
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLuint buildProgram(const char* vs, const char* fs, const std::vector<const char*>& attributes, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) { glDeleteShader(v); return 0; }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // A location bound here takes effect at the link, so this must come before glLinkProgram. A
    // program that draws a GpuMesh has to list its attributes in the order fill() numbers them:
    // position, normal, colour, texture coordinates, kind.
    for (size_t i = 0; i < attributes.size(); ++i) glBindAttribLocation(p, static_cast<GLuint>(i), attributes[i]);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: it lives as long as the program does and goes
    // with it, on the failure path below too.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLuint buildVariant(const char* define, int variant, bool bothStages, const char* vs, const char* fs,
                    const std::vector<const char*>& attributes, bool& failed, std::string* error) {
    // For "MODE" and 2 this is "#define MODE 2" on a line of its own. compile() puts the prelude
    // in front of it, so the #version line still comes first.
    std::string head = std::string("#define ") + define + " " + std::to_string(variant) + "\n", why;
    std::string vertex = bothStages ? head + vs : std::string(vs), fragment = head + fs;
    GLuint p = buildProgram(vertex.c_str(), fragment.c_str(), attributes, why);
    if (!p) {
        failed = true;
        if (error) *error = why;
        else std::fprintf(stderr, "splashride: shader %s %d: %s\n", define, variant, why.c_str());
    }
    return p;
}

namespace {
// What the GPU keeps of a vertex, 18 bytes instead of 52: the position and the texture coordinates in 16-bit steps
// across the mesh's box, the normal in signed bytes with the kind in the fourth byte, the colour in unsigned bytes.
struct PackedVertex {
    int16_t p[3];
    int8_t n[3];
    uint8_t kind;
    uint8_t c[4];
    uint16_t uv[2];
};
// The order of the fields leaves no padding: they start at bytes 0, 6, 9, 10 and 14, and fill()
// uses this size as the stride.
static_assert(sizeof(PackedVertex) == 18);
constexpr float kSteps = 32767.0f;   // steps from the box's middle to either side

int8_t snorm8(float v) { return static_cast<int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }
uint8_t unorm8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// The box starts inside out (low 1e30, high -1e30), so the first vertex sets both ends. With no
// vertices it stays so, which MeshCoding recognises by low being above high. Further meshes only
// widen it.
void MeshBox::add(const MeshData& m) {
    for (const Vertex& v : m.verts) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v.p[k]);
            hi[k] = std::max(hi[k], v.p[k]);
        }
        for (int k = 0; k < 2; ++k) {
            uvLo[k] = std::min(uvLo[k], v.uv[k]);
            uvHi[k] = std::max(uvHi[k], v.uv[k]);
        }
    }
}

void GpuMesh::upload(const MeshData& m) {
    MeshBox box;
    box.add(m);
    upload(m, box);
}

// The step on each axis; a box that is flat (or empty) on an axis keeps a small one there.
MeshCoding::MeshCoding(const MeshBox& box) : step(1.0f / kSteps) {
    for (int k = 0; k < 3; ++k)
        if (box.lo[k] <= box.hi[k]) {
            mid[k] = (box.lo[k] + box.hi[k]) * 0.5f;
            // A box from 2 to 10 has its middle at 6 and a step of 4 / 32767, so 10 is stored as
            // 32767 and 2 as -32767. The lower bound keeps position() from dividing by zero on a
            // flat axis.
            step[k] = std::max((box.hi[k] - box.lo[k]) * 0.5f / kSteps, 1e-7f);
        }
    for (int k = 0; k < 2; ++k)
        if (box.uvLo[k] <= box.uvHi[k]) {
            uvLo[k] = box.uvLo[k];
            uvSize[k] = std::max(box.uvHi[k] - box.uvLo[k], 1e-6f);
        }
}

void MeshCoding::position(const float p[3], int16_t out[3]) const {
    // Clamped before the cast, so a point outside the box lands on its face instead of wrapping
    // round to the other side.
    for (int k = 0; k < 3; ++k) out[k] = static_cast<int16_t>(std::lround(std::clamp((p[k] - mid[k]) / step[k], -kSteps, kSteps)));
}

void MeshCoding::uv(const float t[2], uint16_t out[2]) const {
    // Measured from the low corner and not from the middle: with a low corner of 0 and a size of
    // 2, 0.5 becomes a quarter of 65535, stored as 16384.
    for (int k = 0; k < 2; ++k)
        out[k] = static_cast<uint16_t>(std::lround(std::clamp((t[k] - uvLo[k]) / uvSize[k], 0.0f, 1.0f) * 65535.0f));
}

// The scale applies first, then the move to the middle: in a box from 2 to 10, -32767 steps become
// -4, and adding 6 gives 2 again.
glm::mat4 MeshCoding::decode() const { return glm::scale(glm::translate(glm::mat4(1.0f), mid), step); }

namespace {
PackedVertex pack(const Vertex& v, const MeshCoding& coding) {
    PackedVertex q;
    coding.position(v.p, q.p);
    for (int k = 0; k < 3; ++k) q.n[k] = snorm8(v.n[k]);
    q.kind = static_cast<uint8_t>(std::clamp(std::lround(v.kind), 0L, 255L));
    for (int k = 0; k < 4; ++k) q.c[k] = unorm8(v.c[k]);
    coding.uv(v.uv, q.uv);
    return q;
}

// Fills the bound vertex array's buffers and points its attributes at the vertices.
void fill(const std::vector<PackedVertex>& verts, const void* idx, size_t idxBytes) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(PackedVertex)), verts.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idxBytes), idx, GL_STATIC_DRAW);
    auto attr = [](GLuint i, GLint n, GLenum type, bool normalized, size_t off) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, type, normalized ? GL_TRUE : GL_FALSE, sizeof(PackedVertex),
                              reinterpret_cast<const void*>(off));
    };
    // Positions reach the shader as whole steps, which is what decode() expects; normalising them
    // here would shrink the mesh to almost nothing. The kind stays a whole number too.
    attr(0, 3, GL_SHORT, false, offsetof(PackedVertex, p));
    attr(1, 3, GL_BYTE, true, offsetof(PackedVertex, n));
    attr(2, 4, GL_UNSIGNED_BYTE, true, offsetof(PackedVertex, c));
    attr(3, 2, GL_UNSIGNED_SHORT, true, offsetof(PackedVertex, uv));
    attr(4, 1, GL_UNSIGNED_BYTE, false, offsetof(PackedVertex, kind));
}

void bindNew(GpuMesh& g) {
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // The vertex array is bound first because the index buffer's binding is recorded in it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
}

// What a mesh's draws need to know of it besides its buffers.
void describe(GpuMesh& g, const MeshData& m, const MeshCoding& coding, GLsizei start, bool shortIndices) {
    g.decode = coding.decode();
    g.uvMap = coding.uvMap();
    g.start = start;
    g.count = static_cast<GLsizei>(m.idx.size());
    g.shortIndices = shortIndices;
    g.oneSided = m.oneSided;
    auto water = [&m](uint32_t i) { return m.verts[m.idx[i]].water(); };
    // Counts the indices of the leading triangles whose three corners are all water. If two of
    // four triangles lead so, w is 6, and waterFirst becomes 6 when the other two have no tinted
    // vertex.
    GLsizei w = 0;
    while (w + 2 < g.count && water(w) && water(w + 1) && water(w + 2)) w += 3;
    // Only where the rest has no vertex a material's pattern applies to (kTinted).
    bool plainRest = true;
    for (GLsizei i = w; i < g.count && plainRest; ++i) plainRest = m.verts[m.idx[i]].kind > 0.5f;
    g.waterFirst = w < g.count && plainRest ? w : 0;
}
}  // namespace

void GpuMesh::upload(const MeshData& m, const MeshBox& box) {
    const MeshCoding coding(box);
    std::vector<PackedVertex> packed;
    packed.reserve(m.verts.size());
    for (const Vertex& v : m.verts) packed.push_back(pack(v, coding));
    // release() only forgets the shared names here, so bindNew() makes fresh ones and the
    // neighbours' data stays as it was.
    if (!ownsBuffers) release();   // a batch's buffers are not this mesh's to refill
    bindNew(*this);
    // 65536 vertices still fit, since the highest index is then 65535.
    const bool shortIdx = m.verts.size() <= 65536;   // two bytes an index where they suffice
    if (shortIdx) {
        std::vector<uint16_t> idx(m.idx.begin(), m.idx.end());
        fill(packed, idx.data(), idx.size() * sizeof(uint16_t));
    } else {
        fill(packed, m.idx.data(), m.idx.size() * sizeof(uint32_t));
    }
    glBindVertexArray(0);
    ownsBuffers = true;
    describe(*this, m, coding, 0, shortIdx);
}

void MeshBatch::add(const MeshData& m, GpuMesh& out) {
    if (!m.empty()) meshes_.emplace_back(&m, &out);
}

void MeshBatch::finish() {
    const MeshCoding coding(box_);
    constexpr size_t kShortReach = 65536;
    for (size_t from = 0; from < meshes_.size();) {
        // The run: as many meshes as fit two-byte indices together (a mesh too big for them goes alone).
        size_t to = from, verts = 0;
        // The first mesh is taken whatever its size, so each pass moves on. Meshes of 40000, 20000
        // and 10000 vertices make two runs: the first two together hold 60000, and the third would
        // pass 65536.
        while (to < meshes_.size() && (to == from || verts + meshes_[to].first->verts.size() <= kShortReach))
            verts += meshes_[to++].first->verts.size();
        if (to - from == 1 && verts > kShortReach) {
            meshes_[from].second->upload(*meshes_[from].first, box_);
            from = to;
            continue;
        }
        GpuMesh& head = *meshes_[from].second;
        head.release();
        bindNew(head);
        std::vector<PackedVertex> packed;
        std::vector<uint16_t> idx;
        packed.reserve(verts);
        for (size_t i = from; i < to; ++i) {
            const MeshData& m = *meshes_[i].first;
            GpuMesh& g = *meshes_[i].second;
            // The head was released before its new buffers were made; releasing it again here
            // would delete them.
            if (i > from) g.release();
            // The indices gathered so far are where this mesh's own begin, so this must run before
            // the loop below adds to them.
            describe(g, m, coding, static_cast<GLsizei>(idx.size()), true);
            g.vao = head.vao;
            g.vbo = head.vbo;
            g.ibo = head.ibo;
            // Only the run's first mesh deletes the shared buffers, so they are deleted once.
            g.ownsBuffers = i == from;
            // Only the vertices a triangle uses (a slide's trough floor under its water has none).
            std::vector<uint32_t> at(m.verts.size(), UINT32_MAX);
            // `at` maps the mesh's vertex numbers to places in the shared buffer. After 100 packed
            // vertices, the indices 7, 9, 7 become 100, 101, 100, and vertex 7 is packed once.
            for (uint32_t v : m.idx) {
                if (at[v] == UINT32_MAX) {
                    at[v] = static_cast<uint32_t>(packed.size());
                    packed.push_back(pack(m.verts[v], coding));
                }
                idx.push_back(static_cast<uint16_t>(at[v]));
            }
        }
        fill(packed, idx.data(), idx.size() * sizeof(uint16_t));
        glBindVertexArray(0);
        from = to;
    }
    meshes_.clear();
}

void GpuMesh::draw(GLsizei first, GLsizei n, bool bind, GLsizei instances) const {
    if (n < 0) n = count - first;
    if (n <= 0) return;
    if (bind) glBindVertexArray(vao);
    const size_t size = shortIndices ? sizeof(uint16_t) : sizeof(uint32_t);
    // With buffers bound, this is a byte offset: start 300 and first 6 with two-byte indices give
    // 612.
    const void* at = reinterpret_cast<const void*>(static_cast<size_t>(start + first) * size);
    if (instances > 1)
        glDrawElementsInstanced(GL_TRIANGLES, n, shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, at, instances);
    else
        glDrawElements(GL_TRIANGLES, n, shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, at);
}

void GpuMesh::release() {
    // A mesh without buffers makes no OpenGL call, and one that shares them only drops the names.
    // Ownership goes back to true, so that a later upload fills buffers of its own.
    if (vao && ownsBuffers) {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
    vao = vbo = ibo = 0;
    start = count = 0;
    ownsBuffers = true;
}

}  // namespace fe
