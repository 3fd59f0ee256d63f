// The GLSL of the 3D scene: one source for OpenGL 3.3 core and OpenGL ES 3.0 (gl.h adds the version line).
#include "frontend/scene_renderer_parts.h"

namespace fe {

// Everything but the material's pattern is worked out per vertex: lighting, fog and the material colour
// give each vertex its final colour twice, without the pattern (vBase) and where the pattern is full
// (vMark). Lighting and fog are affine in the surface colour, so the pixel shader only has to find how much
// pattern a pixel has and mix the two. The software renderer spends its time on pixels, and runs every
// branch of a shader for each, so there is one program per pattern (PATTERN 0 none, 1 water, 2 stripes,
// 3 checks) and the plain one interpolates four values only.
// Each pattern's program comes in two: with the loop over point lights (POINT_LIGHTS 1), for the meshes a light
// reaches, and without it. The software renderer runs the vertex shader on the drawing thread, and the loop
// costs it there even when no light is set, as its count is only known when it runs.
const char* const kMeshVs = R"(
in vec3 aPos; in vec3 aNormal; in vec4 aColor; in vec2 aUV; in float aKind;
#if INSTANCES
// Copies of one mesh in one draw, each with its own placement and colour.
uniform mat4 uModels[INSTANCES]; uniform mat3 uNormals[INSTANCES]; uniform vec4 uColors[INSTANCES];
#define uModel uModels[gl_InstanceID]
#define uNormalMat uNormals[gl_InstanceID]
#define uColor uColors[gl_InstanceID]
#else
uniform mat4 uModel; uniform mat3 uNormalMat; uniform vec4 uColor;
#endif
uniform mat4 uViewProj;
uniform int uUnlit; uniform vec3 uCamPos; uniform vec2 uFog; uniform vec3 uFogColor; uniform vec3 uSunDir;
uniform vec3 uSunColor; uniform vec3 uAmbient;
#if POINT_LIGHTS
uniform int uLightCount; uniform vec3 uLightPos[8]; uniform vec3 uLightColor[8]; uniform float uLightRange[8];
#endif
uniform int uTexture; uniform vec2 uTexOffset; uniform vec2 uTexScale; uniform float uTime;
uniform vec4 uUvMap;   // the mesh's stored texture coordinates (0..1 across its box) to its own: scale, offset
out vec3 vBase; out float vAlpha;
#if PATTERN
out vec3 vMark; out vec2 vP;
#endif
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vec3 toEye = uCamPos - w.xyz;
    float dist = length(toEye);
    if (dot(n, toEye) < 0.0) n = -n;   // both faces are lit as seen
    int kind = int(aKind + 0.5);
    vec3 light = vec3(1.0);
    float shine = 0.0;
    if (uUnlit == 0 && kind != 4) {
        float d = dot(n, -uSunDir);
        light = uAmbient + uSunColor * max(d * 0.6 + 0.4, 0.0) * 0.75;
#if POINT_LIGHTS
        for (int i = 0; i < 8; ++i) {
            if (i >= uLightCount) break;
            vec3 L = uLightPos[i] - w.xyz;
            float ld = length(L);
            float att = clamp(1.0 - ld / max(uLightRange[i], 0.01), 0.0, 1.0);
            light += uLightColor[i] * att * att * max(dot(n, L / max(ld, 0.001)) * 0.5 + 0.5, 0.0);
        }
#endif
        float r = max(dot(reflect(uSunDir, n), toEye / max(dist, 0.001)), 0.0);
        float r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
        shine = r8 * r8 * r8 * (kind == 1 ? 0.6 : 0.15);   // r^24
    }
    float f = kind == 4 ? 0.0 : clamp((dist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    f *= f;
    vec3 base = aColor.rgb;
    vAlpha = aColor.a;
    if (kind == 0 || kind == 3) { base *= uColor.rgb; vAlpha *= uColor.a; }
    vBase = mix(base * light + vec3(shine), uFogColor, f);
#if PATTERN
    vec3 mark = base;   // vertices the pattern does not apply to
    vec2 uv = aUV * uUvMap.xy + uUvMap.zw;
#if PATTERN == 1
    if (kind == 1 || (kind == 0 && uTexture == 1)) mark = vec3(1.0);   // the water's own pattern runs down the slide
    if (kind == 1) uv.y -= uTime * 0.9;
#elif PATTERN == 2
    if (kind == 0) mark = mix(base, vec3(1.0), 0.45);
#else
    if (kind == 0) mark = base * 0.8;
#endif
    vMark = mix(mark * light + vec3(shine), uFogColor, f);
    vP = uv * uTexScale + uTexOffset;
#endif
    gl_Position = uViewProj * w;
}
)";

const char* const kMeshFs = R"(
in vec3 vBase; in float vAlpha;
#if PATTERN
in vec3 vMark; in vec2 vP;
#endif
uniform float uTime;
out vec4 fragColor;
#if PATTERN == 1
// sin(x) to within 0.06 in a few operations (a parabola per half period): the pattern only thresholds it.
float wave(float x) {
    float v = fract(x * 0.15915494 + 0.5) * 2.0 - 1.0;
    return 4.0 * v * (1.0 - abs(v));
}
#endif
void main() {
#if PATTERN == 1
    float a = wave(vP.y * 9.0 + wave(vP.x * 6.0 + uTime) * 1.6);
    float b = wave((vP.y * 5.0 - vP.x * 4.0) * 1.7 - uTime * 0.7);
    float s = smoothstep(0.72, 1.0, a * 0.5 + 0.5) * 0.55 + smoothstep(0.8, 1.0, b * 0.5 + 0.5) * 0.35;
    // Far off, a crest is narrower than a pixel: the pattern fades to its average instead of shimmering (moire).
    vec2 fw = fwidth(vP);
    s = mix(s, 0.1, smoothstep(0.03, 0.15, max(fw.x, fw.y)));
    fragColor = vec4(mix(vBase, vMark, s), vAlpha);
#elif PATTERN == 2
    fragColor = vec4(mix(vBase, vMark, step(0.5, fract(vP.x * 4.0))), vAlpha);
#elif PATTERN == 3
    vec2 c = floor(vP * 8.0);
    fragColor = vec4(mix(vMark, vBase, mod(c.x + c.y, 2.0)), vAlpha);
#else
    fragColor = vec4(vBase, vAlpha);
#endif
}
)";

const char* const kSkyVs = R"(
uniform mat4 uInvViewProj; uniform vec3 uCamPos;
uniform vec3 uHorizon; uniform vec3 uZenith; uniform vec3 uSunDir;
uniform vec4 uSun; uniform vec2 uHalf;   // the sun's centre in clip space; its disc's half size in device units
uniform vec2 uSunRing[SUN_RINGS + 1];      // the disc's rings from its centre out: radius, brightness
uniform vec2 uSunSector[SUN_SECTORS];      // the directions of the rings' vertices
out vec3 vColor;
void main() {
    if (gl_VertexID >= SKY_COLS_1 * SKY_ROWS_1) {   // the sun
        int k = gl_VertexID - SKY_COLS_1 * SKY_ROWS_1 - 1;
        int ring = k < 0 ? 0 : k / SUN_SECTORS + 1, sector = k < 0 ? 0 : k - (ring - 1) * SUN_SECTORS;
        vec2 at = uSunRing[ring];
        vColor = vec3(1.0, 0.95, 0.8) * at.y;
        gl_Position = vec4(uSun.xy / uSun.w + uSunSector[sector] * at.x * uHalf, 1.0, 1.0);
        return;
    }
    int row = gl_VertexID / SKY_COLS_1, col = gl_VertexID - row * SKY_COLS_1;
    vec2 p = vec2(float(col) / float(SKY_COLS_1 - 1), float(row) / float(SKY_ROWS_1 - 1)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    float t = clamp(dir.y, -1.0, 1.0);
    vec3 c;
    if (t >= 0.0) c = mix(uHorizon, uZenith, pow(max(t, 1e-6), 0.6));
    else c = mix(uHorizon, vec3(0.35, 0.72, 0.86), clamp(-t * 4.0, 0.0, 1.0));
    float s = max(dot(dir, -uSunDir), 0.0);
    c += vec3(1.0, 0.95, 0.8) * pow(s, 12.0) * 0.12;
    vColor = c;
    gl_Position = vec4(p, 1.0, 1.0);   // on the far plane: only where nothing was drawn
}
)";

const char* const kSkyFs = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

}  // namespace fe
