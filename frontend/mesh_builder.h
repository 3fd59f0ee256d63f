// The shape builder the procedural meshes are made with: boxes, ellipsoids, cylinders, tori and lofts appended
// under a current placement matrix, each vertex with its colour and kind.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "frontend/meshes.h"

namespace fe {

using eng::vec2;
using eng::vec3;
using eng::vec4;
using glm::mat4;

constexpr float kPi = 3.14159265f;

inline vec4 rgb(int hex) { return {((hex >> 16) & 255) / 255.f, ((hex >> 8) & 255) / 255.f, (hex & 255) / 255.f, 1.f}; }

inline vec4 hsv(float h, float s, float v) {
    h = h - std::floor(h);
    float i = std::floor(h * 6), f = h * 6 - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (static_cast<int>(i) % 6) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

// Appends shapes under a current placement matrix.
struct Builder {
    MeshData m;
    mat4 xf{1.0f};
    int kind = kTinted;
    float detail = 1.0f;   // below 1: round shapes get fewer segments (the far copy)

    int segments(int n, int least) const { return std::max(least, static_cast<int>(n * detail + 0.5f)); }

    uint32_t vert(vec3 p, vec3 n, vec4 c, vec2 uv = {0, 0}) {
        vec3 wp = vec3(xf * glm::vec4(p, 1));
        vec3 wn = glm::normalize(vec3(glm::transpose(glm::inverse(mat4(xf))) * glm::vec4(n, 0)) + vec3(1e-9f));
        Vertex v{{wp.x, wp.y, wp.z}, {wn.x, wn.y, wn.z}, {c.x, c.y, c.z, c.w}, {uv.x, uv.y}, float(kind)};
        m.verts.push_back(v);
        m.lo = glm::min(m.lo, wp);
        m.hi = glm::max(m.hi, wp);
        return static_cast<uint32_t>(m.verts.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) { m.idx.insert(m.idx.end(), {a, b, c}); }
    void quad(vec3 a, vec3 b, vec3 c, vec3 d, vec4 col) {
        vec3 n = glm::cross(b - a, d - a);
        n = glm::length(n) > 0 ? glm::normalize(n) : vec3(0, 1, 0);
        uint32_t i0 = vert(a, n, col, {0, 0}), i1 = vert(b, n, col, {1, 0}), i2 = vert(c, n, col, {1, 1}),
                 i3 = vert(d, n, col, {0, 1});
        tri(i0, i1, i2);
        tri(i0, i2, i3);
    }
    void box(vec3 c, vec3 s, vec4 col) {
        vec3 h = s * 0.5f;
        vec3 p[8];
        for (int i = 0; i < 8; ++i) p[i] = c + vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        quad(p[0], p[1], p[3], p[2], col);  // -z
        quad(p[4], p[6], p[7], p[5], col);  // +z
        quad(p[0], p[2], p[6], p[4], col);  // -x
        quad(p[1], p[5], p[7], p[3], col);  // +x
        quad(p[2], p[3], p[7], p[6], col);  // +y
        quad(p[0], p[4], p[5], p[1], col);  // -y
    }
    // Ellipsoid centred at c with radii r; colour may vary with the unit normal.
    void sphere(vec3 c, vec3 r, const std::function<vec4(vec3)>& col, int seg = 18, int rings = 12) {
        seg = segments(seg, 4);
        rings = segments(rings, 3);
        uint32_t base = static_cast<uint32_t>(m.verts.size());
        for (int j = 0; j <= rings; ++j) {
            float v = float(j) / rings, phi = v * kPi;
            for (int i = 0; i <= seg; ++i) {
                float u = float(i) / seg, th = u * 2 * kPi;
                vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
                vert(c + n * r, glm::normalize(n / r), col(n), {u, v});
            }
        }
        for (int j = 0; j < rings; ++j)
            for (int i = 0; i < seg; ++i) {
                uint32_t a = base + j * (seg + 1) + i, b = a + seg + 1;
                tri(a, b, a + 1);
                tri(a + 1, b, b + 1);
            }
    }
    void sphere(vec3 c, vec3 r, vec4 col, int seg = 18, int rings = 12) {
        sphere(c, r, [col](vec3) { return col; }, seg, rings);
    }
    // Cylinder (or cone when r1 = 0) along +Y from y0 to y1, centred on (c.x, c.z).
    void cylinder(vec3 c, float r0, float r1, float y0, float y1, vec4 col, int seg = 20, bool caps = true) {
        seg = segments(seg, 4);
        uint32_t base = static_cast<uint32_t>(m.verts.size());
        float slope = (r0 - r1) / std::max(1e-4f, y1 - y0);
        for (int i = 0; i <= seg; ++i) {
            float th = float(i) / seg * 2 * kPi;
            vec3 d(std::cos(th), 0, std::sin(th));
            vec3 n = glm::normalize(d + vec3(0, slope, 0));
            vert(c + d * r0 + vec3(0, y0, 0), n, col, {float(i) / seg, 0});
            vert(c + d * r1 + vec3(0, y1, 0), n, col, {float(i) / seg, 1});
        }
        for (int i = 0; i < seg; ++i) {
            uint32_t a = base + 2 * i;
            tri(a, a + 1, a + 2);
            tri(a + 1, a + 3, a + 2);
        }
        if (!caps) return;
        for (int end = 0; end < 2; ++end) {
            float y = end ? y1 : y0, r = end ? r1 : r0;
            if (r <= 0) continue;
            vec3 n(0, end ? 1.f : -1.f, 0);
            uint32_t mid = vert(c + vec3(0, y, 0), n, col);
            for (int i = 0; i < seg; ++i) {
                float a0 = float(i) / seg * 2 * kPi, a1 = float(i + 1) / seg * 2 * kPi;
                uint32_t p = vert(c + vec3(std::cos(a0) * r, y, std::sin(a0) * r), n, col);
                uint32_t q = vert(c + vec3(std::cos(a1) * r, y, std::sin(a1) * r), n, col);
                tri(mid, p, q);
            }
        }
    }
    // Torus around +Y: major radius R, minor radius r; colour by (angle around, angle across).
    void torus(vec3 c, float R, float r, const std::function<vec4(float, float)>& col, int seg = 40, int sides = 16) {
        if (detail < 1.0f) {   // keeps the tube patterns' 8 and 16 segments around and 4 across on vertices
            seg = 16;
            sides = 8;
        }
        uint32_t base = static_cast<uint32_t>(m.verts.size());
        for (int i = 0; i <= seg; ++i) {
            float u = float(i) / seg, a = u * 2 * kPi;
            vec3 d(std::cos(a), 0, std::sin(a));
            for (int j = 0; j <= sides; ++j) {
                float v = float(j) / sides, b = v * 2 * kPi;
                vec3 n = d * std::cos(b) + vec3(0, std::sin(b), 0);
                vert(c + d * R + n * r, n, col(u, v), {u, v});
            }
        }
        for (int i = 0; i < seg; ++i)
            for (int j = 0; j < sides; ++j) {
                uint32_t a = base + i * (sides + 1) + j, b = a + sides + 1;
                tri(a, b, a + 1);
                tri(a + 1, b, b + 1);
            }
    }
    // Connects rings into a surface (a loft); colour per (ring, place across it from 0 to 1). Neighbouring
    // rings may have different point counts (all span the same arc): they are then zipped along it, so that
    // a coarse stretch meets a fine one without a crack.
    void loft(const std::vector<std::vector<vec3>>& rings, const std::function<vec4(size_t, float)>& col,
              const std::vector<float>* vcoord = nullptr) {
        if (rings.size() < 2) return;
        std::vector<uint32_t> first(rings.size());
        auto across01 = [](size_t k, size_t n) { return n > 1 ? float(k) / float(n - 1) : 0.0f; };
        auto pointAt = [&](size_t r, float u) {   // the point of ring r nearest to place u
            const auto& ring = rings[r];
            return ring[static_cast<size_t>(std::lround(u * float(ring.size() - 1)))];
        };
        for (size_t r = 0; r < rings.size(); ++r) {
            first[r] = static_cast<uint32_t>(m.verts.size());
            size_t n = rings[r].size();
            for (size_t k = 0; k < n; ++k) {
                float u = across01(k, n);
                vec3 along = pointAt(std::min(r + 1, rings.size() - 1), u) - pointAt(r == 0 ? 0 : r - 1, u);
                vec3 across = rings[r][std::min(k + 1, n - 1)] - rings[r][k == 0 ? 0 : k - 1];
                vec3 nn = glm::cross(along, across);
                nn = glm::length(nn) > 1e-8f ? glm::normalize(nn) : vec3(0, 1, 0);
                float v = vcoord ? (*vcoord)[r] : float(r);
                vert(rings[r][k], nn, col(r, u), {u, v});
            }
        }
        for (size_t r = 0; r + 1 < rings.size(); ++r) {
            size_t na = rings[r].size(), nb = rings[r + 1].size();
            uint32_t a = first[r], b = first[r + 1];
            if (na == nb) {
                for (uint32_t k = 0; k + 1 < na; ++k) {
                    tri(a + k, b + k, a + k + 1);
                    tri(a + k + 1, b + k, b + k + 1);
                }
                continue;
            }
            for (uint32_t i = 0, j = 0; i + 1 < na || j + 1 < nb;) {   // advance on the ring whose next point comes first
                float ui = i + 1 < na ? across01(i + 1, na) : 2.0f, uj = j + 1 < nb ? across01(j + 1, nb) : 2.0f;
                if (ui <= uj) {
                    tri(a + i, b + j, a + i + 1);
                    ++i;
                } else {
                    tri(a + i, b + j, b + j + 1);
                    ++j;
                }
            }
        }
    }
};

}  // namespace fe
