#include "frontend/gl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fe {

std::string shaderPrelude() {
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(SPLASH_GLES)
    const bool es = true;
#else
    const bool es = !glIsDesktop();   // the context in use
#endif
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

namespace {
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
    for (size_t i = 0; i < attributes.size(); ++i) glBindAttribLocation(p, static_cast<GLuint>(i), attributes[i]);
    glLinkProgram(p);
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
// What the GPU keeps of a vertex, 28 bytes instead of 52: the normal in signed bytes with the kind in the
// fourth byte, the colour in unsigned bytes.
struct PackedVertex {
    float p[3];
    int8_t n[3];
    uint8_t kind;
    uint8_t c[4];
    float uv[2];
};
static_assert(sizeof(PackedVertex) == 28);

int8_t snorm8(float v) { return static_cast<int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }
uint8_t unorm8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

void GpuMesh::upload(const MeshData& m) {
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
    }
    std::vector<PackedVertex> packed(m.verts.size());
    for (size_t i = 0; i < m.verts.size(); ++i) {
        const Vertex& v = m.verts[i];
        PackedVertex& q = packed[i];
        for (int k = 0; k < 3; ++k) {
            q.p[k] = v.p[k];
            q.n[k] = snorm8(v.n[k]);
        }
        q.kind = static_cast<uint8_t>(std::clamp(std::lround(v.kind), 0L, 255L));
        for (int k = 0; k < 4; ++k) q.c[k] = unorm8(v.c[k]);
        q.uv[0] = v.uv[0];
        q.uv[1] = v.uv[1];
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)), packed.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    shortIndices = m.verts.size() <= 65536;   // two bytes an index where they suffice
    if (shortIndices) {
        std::vector<uint16_t> idx(m.idx.begin(), m.idx.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
                     GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.idx.size() * sizeof(uint32_t)), m.idx.data(),
                     GL_STATIC_DRAW);
    }
    auto attr = [](GLuint i, GLint n, GLenum type, bool normalized, size_t off) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, type, normalized ? GL_TRUE : GL_FALSE, sizeof(PackedVertex),
                              reinterpret_cast<const void*>(off));
    };
    attr(0, 3, GL_FLOAT, false, offsetof(PackedVertex, p));
    attr(1, 3, GL_BYTE, true, offsetof(PackedVertex, n));
    attr(2, 4, GL_UNSIGNED_BYTE, true, offsetof(PackedVertex, c));
    attr(3, 2, GL_FLOAT, false, offsetof(PackedVertex, uv));
    attr(4, 1, GL_UNSIGNED_BYTE, false, offsetof(PackedVertex, kind));
    glBindVertexArray(0);
    count = static_cast<GLsizei>(m.idx.size());
    auto water = [&m](uint32_t i) { return m.verts[m.idx[i]].kind > 0.5f && m.verts[m.idx[i]].kind < 1.5f; };
    GLsizei w = 0;
    while (w + 2 < count && water(w) && water(w + 1) && water(w + 2)) w += 3;
    // Only where the rest has no vertex a material's pattern applies to (kTinted).
    bool plainRest = true;
    for (GLsizei i = w; i < count && plainRest; ++i) plainRest = m.verts[m.idx[i]].kind > 0.5f;
    waterFirst = w < count && plainRest ? w : 0;
}

void GpuMesh::draw(GLsizei first, GLsizei n) const {
    if (n < 0 || first + n > count) n = count - first;
    if (n <= 0) return;
    glBindVertexArray(vao);
    const size_t size = shortIndices ? sizeof(uint16_t) : sizeof(uint32_t);
    glDrawElements(GL_TRIANGLES, n, shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(first) * size));
}

void GpuMesh::release() {
    if (vao) {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
    vao = vbo = ibo = 0;
    count = 0;
}

}  // namespace fe
