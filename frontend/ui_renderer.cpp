/*
 * Draws the laid-out interface items with OpenGL as rectangles whose shapes are worked out per
 * pixel in the fragment shader, one program per mode. draw() sets the blend state, measures the
 * labels so that those of a row share one size, then paints the items in list order, because later
 * ones lie on top. drawItem() turns one object's background, image, slider and text into calls of
 * quad(), which issues the draw call for them all. quad() skips programs, textures and uniforms it
 * believes are already set, so code that changes these elsewhere has to update current_, bound_ or
 * a program's last values. init() comes before draw(), and both need a current GL context.
 */
#include "frontend/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <string>
#include <cstdio>

#include "frontend/meshes.h"

namespace fe {
namespace {

using eng::vec4;

// MODE is defined in front of both sources, one program per mode. Colours leave the fragment shader
// premultiplied by their opacity (the blender then has one product less to work out a pixel).
const char* kUiVs = R"(
uniform vec4 uRect; uniform vec2 uScreen;
#if MODE == 1
uniform vec4 uUv;   // a label's texture coordinates at the rectangle's lower left corner, and their extent across it
out vec2 vUv;
#else
out vec2 vLocal;
#endif
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
#if MODE == 1
    vUv = uUv.xy + c * uUv.zw;
#else
    vLocal = c * uRect.zw;
#endif
    vec2 px = uRect.xy + c * uRect.zw;
    gl_Position = vec4(px / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// MODE is a compile-time constant, so the mode numbers tested here must agree with the values of
// the Mode enum passed in by program(). roundedBox gives a signed distance, negative inside;
// clamp(0.5 - distance, 0, 1) turns it into coverage, so an edge exactly on the pixel's centre
// covers half of it. Modes 8 and 9 measure in scaled units and multiply back to pixels first,
// which keeps their edges one pixel soft at any size. uRadius is a corner radius in some modes and
// a pattern or title number in others. Modes 1 and 7 premultiply their colour themselves; the rest
// are multiplied once at the end.
const char* kUiFs = R"(
#if MODE == 1
in vec2 vUv;
#else
in vec2 vLocal;
#endif
uniform vec4 uRect; uniform vec4 uColor; uniform vec4 uColor2; uniform float uRadius;
uniform float uFill; uniform sampler2D uTex; uniform float uTime; uniform vec2 uShadow;
out vec4 fragColor;
float roundedBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    vec2 size = uRect.zw;
    vec4 c = uColor;
#if MODE == 1
    // text (red: glyphs, green: with their outline, blue: their shadow); uShadow.x > 0: the outline in uColor2
    // and the shadow, black at uShadow.y of the text's opacity
    vec3 t = texture(uTex, vUv).xyz;
    if (uShadow.x > 0.0) {
        float a = t.x, outline = t.y * uColor2.w;
        float textA = a * uColor.w + outline * (1.0 - a), shade = t.z * uShadow.y * uColor.w * (1.0 - textA);
        c = vec4(mix(uColor2.rgb, uColor.rgb, a) * textA, textA + shade);
    } else {
        c.w *= t.x;
        c.rgb *= c.w;
    }
#else
#if MODE != 7 && MODE != 6
    if (vLocal.x > uFill * size.x) discard;
#endif
    vec2 p = vLocal - size * 0.5;
    if (MODE >= 2 && MODE <= 4) {
        float R = min(size.x, size.y) * 0.5;
        float d = length(p);
        float edge = clamp(R - d, 0.0, 1.0);
        if (MODE == 3) {   // a tube seen from above in its pattern (uRadius; as tubeColor in meshes.cpp)
            float inner = R * 0.4;
            float t = clamp((d - inner) / max(R - inner, 1.0), 0.0, 1.0);
            float b = acos(2.0 * t - 1.0);   // across the tube: 0 at its outer equator, pi at its inner one
            float u = fract(atan(p.y, p.x) / 6.2831853), v = b / 6.2831853;
            int pattern = int(uRadius + 0.5);
            float trim;
            if (pattern == 0) trim = step(0.3, v);
            else if (pattern == 1) trim = mod(floor(u * 8.0), 2.0);
            else if (pattern == 2) trim = mod(floor(u * 4.0), 2.0);
            else if (pattern == 3) trim = mod(floor(u * 16.0 + v * 4.0), 2.0);
            else trim = abs(mod(floor(u * 10.0), 2.0) - mod(floor(v * 4.0), 2.0));
            vec3 col = mix(uColor.rgb, uColor2.rgb, trim);
            if (pattern == 5) col = mix(vec3(1.0), clamp(abs(mod(floor(u * 8.0) / 8.0 * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0), 0.8);
            // Round: lit from the upper left, darker towards both equators, a dark line round both edges.
            float light = 0.62 + 0.38 * sin(b) + 0.18 * sin(b) * dot(normalize(p + vec2(1e-4)), vec2(-0.6, 0.8));
            float line = min(R - d, d - inner);
            col = mix(vec3(0.08, 0.1, 0.16), col * light, clamp(line - 0.6, 0.0, 1.0));
            c = vec4(col, uColor.w * edge * clamp(d - inner + 1.0, 0.0, 1.0));
        } else if (MODE == 4) {
            c = d < R * 0.72 ? vec4(1.0, 0.80, 0.25, 1.0) : vec4(0.93, 0.6, 0.08, 1.0);
            if (abs(p.x) < R * 0.1 && abs(p.y) < R * 0.42) c = vec4(0.95, 0.62, 0.1, 1.0);
            c.w = uColor.w * edge;
        } else {
            c.w *= edge;
        }
    } else if (MODE == 8) {   // a padlock: a steel shackle over a gold body with a keyhole
        float u = max(min(size.x, size.y), 1.0);
        vec2 q = p / u;
        float body = roundedBox(q - vec2(0.0, -0.17), vec2(0.34, 0.25), 0.07);
        float shackle = q.y > 0.08 ? abs(length(q - vec2(0.0, 0.08)) - 0.19) - 0.055 : max(abs(abs(q.x) - 0.19) - 0.055, -0.1 - q.y);
        float hole = min(length(q - vec2(0.0, -0.12)) - 0.06, roundedBox(q - vec2(0.0, -0.21), vec2(0.025, 0.08), 0.0));
        float inBody = clamp(0.5 - body * u, 0.0, 1.0), inShackle = clamp(0.5 - shackle * u, 0.0, 1.0);
        vec3 col = mix(vec3(0.78, 0.8, 0.85), uColor.rgb, inBody);
        col = mix(col, vec3(0.25, 0.16, 0.05), clamp(0.5 - hole * u, 0.0, 1.0) * inBody);
        c = vec4(col, uColor.w * max(inBody, inShackle));
    } else if (MODE == 9) {   // a promoted title's poster (uRadius: which one): sky, ground and its emblem
        vec2 uv = vLocal / max(size, vec2(1.0));
        uv.y = (uv.y - 0.2) / 0.8;   // the picture stands above the name along the foot
        float a = size.x / max(size.y, 1.0);
        vec2 e = vec2((uv.x - 0.5) * a, uv.y);   // square units across the poster's height
        int title = int(uRadius + 0.5);
        vec3 sky = mix(vec3(1.0, 0.75, 0.45), vec3(0.3, 0.6, 1.0), uv.y);
        vec3 col = sky;
        float sun = length(e - vec2(0.28 * a, 0.8)) - 0.1;
        col = mix(col, vec3(1.0, 0.93, 0.5), clamp(0.5 - sun * size.y, 0.0, 1.0));
        if (title == 1) {          // a kart on a road running into the distance
            col = mix(col, vec3(0.35, 0.75, 0.3), step(uv.y, 0.5));
            float road = abs(e.x) - (0.04 + (0.5 - uv.y) * 0.9);
            col = mix(col, vec3(0.3, 0.3, 0.34), step(road, 0.0) * step(uv.y, 0.5));
            col = mix(col, vec3(1.0), step(abs(e.x), 0.012) * step(fract(uv.y * 8.0), 0.5) * step(uv.y, 0.48));
            float kart = roundedBox(e - vec2(0.0, 0.2), vec2(0.16, 0.07), 0.04);
            col = mix(col, vec3(0.9, 0.15, 0.12), clamp(0.5 - kart * size.y, 0.0, 1.0));
            float wheels = min(length(e - vec2(-0.12, 0.13)), length(e - vec2(0.12, 0.13))) - 0.045;
            col = mix(col, vec3(0.08), clamp(0.5 - wheels * size.y, 0.0, 1.0));
        } else if (title == 2) {   // a parachute over the clouds
            float cloud = min(min(length(e - vec2(-0.3, 0.25)) - 0.14, length(e - vec2(-0.12, 0.22)) - 0.12),
                              min(length(e - vec2(0.18, 0.2)) - 0.15, length(e - vec2(0.38, 0.24)) - 0.11));
            col = mix(col, vec3(1.0), clamp(0.5 - min(cloud, e.y - 0.2) * size.y, 0.0, 1.0));
            vec2 d = e - vec2(-0.05, 0.58);
            float dome = max(length(d) - 0.2, -d.y);
            vec3 stripes = mod(floor(atan(d.y, d.x) * 3.0), 2.0) > 0.5 ? vec3(0.95, 0.3, 0.5) : vec3(1.0, 0.85, 0.2);
            col = mix(col, stripes, clamp(0.5 - dome * size.y, 0.0, 1.0));
            float jumper = length(e - vec2(-0.05, 0.4)) - 0.035;
            col = mix(col, vec3(0.15, 0.2, 0.35), clamp(0.5 - jumper * size.y, 0.0, 1.0));
            // the cords, from the dome's rim down to the jumper
            col = mix(col, vec3(0.15, 0.2, 0.35), step(abs(abs(d.x) - 0.18 * (1.0 + d.y / 0.18)), 0.006) * step(-0.18, d.y) * step(d.y, 0.0));
        } else if (title == 3) {   // a sailing boat on the waves
            float sea = uv.y - 0.35 - 0.025 * sin(uv.x * 25.0);
            col = mix(col, vec3(0.1, 0.45, 0.85), step(sea, 0.0));
            col = mix(col, vec3(0.85, 0.95, 1.0), step(abs(sea + 0.1), 0.01));
            vec2 h = e - vec2(0.0, 0.38);
            float hull = max(abs(h.x) - (0.22 - max(0.0, 0.07 - h.y) * 1.0), abs(h.y - 0.035) - 0.035);
            col = mix(col, vec3(0.75, 0.2, 0.15), clamp(0.5 - hull * size.y, 0.0, 1.0));
            vec2 q = e - vec2(-0.02, 0.45);
            float sail = max(max(-q.x, -q.y), q.x * 0.55 + q.y * 0.28 - 0.1);
            col = mix(col, vec3(1.0), clamp(0.5 - sail * size.y, 0.0, 1.0));
        } else {                   // a snowboarder on a mountain's slope
            col = mix(vec3(0.15, 0.25, 0.55), vec3(0.5, 0.75, 1.0), uv.y);
            float peak = uv.y - (0.75 - abs(e.x + 0.1) * 1.1);
            col = mix(col, vec3(0.55, 0.6, 0.7), step(peak, 0.0));
            col = mix(col, vec3(0.97), step(peak, 0.0) * step(0.6, uv.y));
            float slope = uv.y - (0.42 - e.x * 0.5);
            col = mix(col, vec3(0.95, 0.97, 1.0), step(slope, 0.0));
            vec2 b = e - vec2(0.05, 0.43 - 0.05 * 0.5);
            float board = roundedBox(vec2(b.x * 0.894 - b.y * 0.447, b.x * 0.447 + b.y * 0.894), vec2(0.14, 0.018), 0.015);
            col = mix(col, vec3(0.95, 0.3, 0.1), clamp(0.5 - board * size.y, 0.0, 1.0));
            float rider = min(length(e - vec2(0.05, 0.6)) - 0.04, roundedBox(e - vec2(0.05, 0.5), vec2(0.03, 0.07), 0.02));
            col = mix(col, vec3(0.1, 0.6, 0.35), clamp(0.5 - rider * size.y, 0.0, 1.0));
        }
        c = vec4(col, uColor.w * clamp(0.5 - roundedBox(p, size * 0.5, min(size.x, size.y) * 0.08), 0.0, 1.0));
    } else if (MODE == 5) {   // rolling waves: light crests over the fill
        float y = vLocal.y / max(size.y, 1.0);
        float crest = sin(vLocal.y * 0.08 + sin(vLocal.x * 0.011 + uTime * 1.2) * 2.2 - uTime * 0.8) * 0.5 + 0.5;
        c.xyz = mix(c.xyz, vec3(1.0), smoothstep(0.8, 1.0, crest) * 0.5 * (1.0 - y * 0.4));
        c.w *= clamp(0.5 - roundedBox(p, size * 0.5, uRadius), 0.0, 1.0);
    } else if (MODE == 6) {   // a soft glow, strongest at the rim
        vec2 q = abs(p) / (size * 0.5);
        float r = max(q.x, q.y);
        c.w *= smoothstep(0.55, 1.0, r) * (1.0 - smoothstep(0.97, 1.0, r)) + 0.15;
    } else if (MODE == 7) {   // the fill fills the top of the quad, its shadow lies uShadow.x lower
        vec2 halfFill = vec2(size.x, size.y - uShadow.x) * 0.5;
        vec2 q = vLocal - vec2(size.x * 0.5, uShadow.x + halfFill.y);
        float fill = clamp(0.5 - roundedBox(q, halfFill, uRadius), 0.0, 1.0) * uColor.w;
        float shade = clamp(0.5 - roundedBox(q + vec2(0.0, uShadow.x), halfFill, uRadius), 0.0, 1.0) * uShadow.y;
        c = vec4(uColor.rgb * fill, fill + shade * (1.0 - fill));   // the fill over its black shadow
    } else if (uRadius > 0.0) {
        c.w *= clamp(0.5 - roundedBox(p, size * 0.5, uRadius), 0.0, 1.0);
    }
    if (MODE != 7) c.rgb *= c.w;
#endif
    // A glow is drawn whole and never this faint: neither this test nor the fill's skips one of its pixels.
#if MODE != 6
    if (c.w <= 0.002) discard;
#endif
    fragColor = c;
}
)";

// Perceived brightness from 0 to 1, with green weighing most; opacity is ignored. label() uses it
// to choose whether text gets an outline, and Paint to find the grey a colour fades towards.
float luma(vec4 c) { return 0.3f * c.x + 0.59f * c.y + 0.11f * c.z; }

}  // namespace

// How an image's sprite is drawn: kSolid is a plain (rounded) fill.
UiRenderer::Mode UiRenderer::imageMode(const std::string& s) {
    // Tested first and anywhere in the name, so a name that contains "coin" is a coin even if it
    // also begins like another kind.
    if (s.find("coin") != std::string::npos) return kCoin;
    // A digit must follow at index 4, because drawPicture() reads the tube's number from there:
    // "tube12" is a ring, plain "tube" a solid fill. The cast is needed since isdigit is undefined
    // for negative char values.
    if (s.rfind("tube", 0) == 0 && s.size() > 4 && std::isdigit(static_cast<unsigned char>(s[4]))) return kRing;
    if (s == "water" || s == "waves") return kWaves;
    if (s == "highlight" || s == "glow") return kGlow;
    if (s == "circle" || s == "round" || s == "dot") return kDisc;
    if (s == "lock") return kLock;
    // The exact length and digit range are what let drawPicture() read sprite[5] as a number from
    // 1 to 4; "promo3" passes, while "promo5" and "promo12" fall through to a solid fill.
    if (s.rfind("promo", 0) == 0 && s.size() == 6 && s[5] >= '1' && s[5] <= '4') return kPromo;
    return kSolid;
}

// Programs are built when a mode is first drawn: each one linked costs the driver's memory (a software renderer
// keeps its code and compiles variants from it), and a ride draws only a few of the modes.
bool UiRenderer::program(Mode m, std::string* error) {
    Prog& p = progs_[m];
    // A mode marked as failed is not built again, so a broken shader costs one attempt and not one
    // for every quad; its quads are simply left out.
    if (p.id || p.failed) return p.id != 0;
    p.id = buildVariant("MODE", m, true, kUiVs, kUiFs, {}, p.failed, error);
    if (!p.id) return false;
    p.rect = glGetUniformLocation(p.id, "uRect");
    p.screen = glGetUniformLocation(p.id, "uScreen");
    p.color = glGetUniformLocation(p.id, "uColor");
    p.color2 = glGetUniformLocation(p.id, "uColor2");
    p.radius = glGetUniformLocation(p.id, "uRadius");
    p.fill = glGetUniformLocation(p.id, "uFill");
    p.tex = glGetUniformLocation(p.id, "uTex");
    p.time = glGetUniformLocation(p.id, "uTime");
    p.shadow = glGetUniformLocation(p.id, "uShadow");
    p.uv = glGetUniformLocation(p.id, "uUv");
    // A mode may be built in the middle of a frame, after draw() has given the size and time to
    // the programs that existed then, so a new one catches up here. This also makes it the current
    // program, which the glUniform1i below depends on.
    frameUniforms(p);
    glUniform1i(p.tex, 0);   // labels are read from texture unit 0
    return true;
}

// The frame's size and time, to a built program.
void UiRenderer::frameUniforms(const Prog& p) {
    glUseProgram(p.id);
    glUniform2f(p.screen, screen_.x, screen_.y);
    // Wrapped every hour so that the float handed to the shader's sines stays small enough to move
    // smoothly; the waves jump once at the wrap.
    glUniform1f(p.time, std::fmod(seconds_, 3600.0f));
    // Makes the next quad() with this program send all its values again instead of comparing them
    // with the previous ones.
    p.last.sent = false;
    // glUseProgram above changed the program without quad() knowing, so quad() must select its own
    // again.
    current_ = -1;
}

// Returns false only when the plain fill cannot be built. Missing text does not stop the
// interface, and a failure of the other modes shows up later as quads that are not drawn.
bool UiRenderer::init(std::string& error) {
    if (!program(kSolid, &error)) return false;   // the shader is sound (the other modes are built when drawn)
    // Labels and buttons, on every page, are built now too, while little else is in memory: what their linking
    // leaves behind in the heap is then taken up by what comes later instead of adding to a ride's peak.
    program(kText);
    program(kShadowed);
    // The vertex array stays empty, since the vertex shader makes the corners from gl_VertexID,
    // but a core profile refuses to draw without one bound.
    glGenVertexArrays(1, &vao_);
    if (!text_.init(fontError_)) {}   // drawn without text; the caller reports fontError()
    return true;
}

// Needs the GL context still current. Each program's record is reset whole, its failed mark
// included, so a later init() builds from scratch; the remembered program and texture are cleared
// by the next draw().
void UiRenderer::release() {
    text_.release();
    for (Prog& p : progs_) {
        if (p.id) glDeleteProgram(p.id);
        p = Prog{};
    }
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
}

// Uniform values stay with their program in GL, so each mode has its own record of what was last
// sent, and a run of similar quads sends little more than its rectangles. The meaning of radius
// and shadow depends on the mode.
void UiRenderer::quad(const Rect& fillRect, vec4 color, Mode mode, float radius, float fill, vec4 color2, GLuint tex,
                      eng::vec2 shadow, vec4 uv) {
    Rect r = fillRect;
    // For example, a fill at y 100 and 50 high with a shadow 3 lower becomes a quad at y 97, 53
    // high. The shader then puts the fill in its top 50 pixels and the shadow in its bottom 50.
    if (mode == kShadowed) r = {r.x, r.y - shadow.x, r.w, r.h + shadow.x};   // down to the shadow's bottom
    // The opacity limit is the one below which the shader discards a pixel, and a visible shadow
    // is enough to keep the quad. program() is asked last, so that a mode is not built for
    // something that would not be seen.
    if (r.w <= 0 || r.h <= 0 || (color.w <= 0.002f && shadow.y <= 0.002f) || !program(mode)) return;
    const Prog& p = progs_[mode];
    if (current_ != mode) glUseProgram(p.id);
    current_ = mode;
    glUniform4f(p.rect, r.x, r.y, r.w, r.h);
    Prog::Sent& was = p.last;
    // Taken as a copy because the record is overwritten below.
    const bool all = !was.sent;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if ((mode == kShadowed || mode == kText) && (all || shadow != was.shadow)) glUniform2f(p.shadow, shadow.x, shadow.y);
    if (mode == kText && (all || uv != was.uv)) glUniform4f(p.uv, uv.x, uv.y, uv.z, uv.w);
    if (all || color != was.color) glUniform4f(p.color, color.x, color.y, color.z, color.w);
    if (all || color2 != was.color2) glUniform4f(p.color2, color2.x, color2.y, color2.z, color2.w);
    if (all || radius != was.radius) glUniform1f(p.radius, radius);
    if (all || fill != was.fill) glUniform1f(p.fill, fill);
    // The order here must follow the fields of Sent; the final true marks the values as valid
    // until frameUniforms() runs again.
    was = {color, color2, uv, shadow, radius, fill, true};
    // Texture 0 means the mode reads none, so whatever is bound stays bound.
    if (tex && tex != bound_) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        bound_ = tex;
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Whether a label's number changed within the last half second (k: 0 just now, 1 at the end of the pulse).
bool UiRenderer::pulseOf(const UiItem& it, const eng::Text& t, float& k) {
    // Only one to twelve plain digits count as a number: "1250" does, while "-5", "3/10" and an
    // empty text do not. So a label going from nothing to "50" starts no pulse, but "50" to "75"
    // does.
    auto number = [](const std::string& s, long& v) {
        if (s.empty() || s.size() > 12 || !std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return false;
        v = std::atol(s.c_str());
        return true;
    };
    // Clearing also forgets the labels still on screen: each one's next call finds no earlier
    // number to compare with, and so starts no pulse.
    if (pulses_.size() > 2048) pulses_.clear();   // objects of scenes long gone
    Pulse& p = pulses_[it.obj->id()];
    if (p.text != t.text) {
        long before = 0, now = 0;
        if (number(p.text, before) && number(t.text, now)) {
            p.at = seconds_;
            p.up = now > before;
        }
        // Stored for changes to or from words too, so that the next comparison is with the text
        // last shown.
        p.text = t.text;
    }
    // A change 0.1 seconds ago gives 0.2. A clock set back gives a negative k, which counts as no
    // pulse.
    k = (seconds_ - p.at) / 0.5f;
    return k >= 0 && k < 1;
}

// Labels of one row or grid (the same parent, boxes of one size, one text size) are drawn at one size: the size
// at which the longest of them fits its box.
uint64_t UiRenderer::fitGroup(const UiItem& it, const eng::Text& t) {
    const eng::GameObject* owner = it.obj->parent();
    // The label of a button has that button as parent, so without this step up each button in a
    // row would form a group of its own.
    if (owner && owner->get<eng::Button>() && owner->parent()) owner = owner->parent();   // a button's own label
    // Labels without a parent share key 0 and are then told apart by their sizes alone.
    uint64_t key = owner ? owner->id() : 0;
    // Box sides are compared in whole pixels and text size in hundredths, so tiny layout
    // differences do not split a row. Negative values are raised to 0 before the cast to unsigned.
    for (float v : {it.rect.w, it.rect.h, t.size * 100.0f})
        key = key * 1000003u + static_cast<uint64_t>(std::lround(std::max(0.0f, v)));
    return key;
}

// How much a label must shrink to fit its box, alone (1: it fits).
float UiRenderer::fitOf(const UiItem& it, const eng::Text& t) {
    int align = t.align == eng::Text::Align::Left ? 0 : t.align == eng::Text::Align::Right ? 2 : 1;
    // The text size is a share of the box's height: 0.5 in a box 60 high asks for 30 pixels. Size
    // and alignment must be worked out as in label(), or the fit would be measured on another
    // texture than the one drawn.
    int px = static_cast<int>(std::lround(std::max(0.0f, t.size) * it.rect.h));
    if (px < 4) return 1.0f;
    const TextCache::Tex& tex = text_.get(t.text, px, align);
    float w = float(tex.w - 2 * tex.pad), maxW = it.rect.w * 0.98f;
    // In a box 200 wide the text may take 196, so a text of 245 gives 0.8. A label without a
    // texture gives 1 and does not shrink its group.
    return tex.id && w > maxW && w > 0 ? maxW / w : 1.0f;
}

// Places the text in its box, shrinks it to its group's fit, applies the pulse of a changed
// counter, and finally narrows the quad to the part of the texture that holds ink. It works from
// the item's own rectangle, so the label of a held button does not shrink with it.
void UiRenderer::label(const UiItem& it, const eng::Text& t) {
    const Rect& r = it.rect;
    int align = t.align == eng::Text::Align::Left ? 0 : t.align == eng::Text::Align::Right ? 2 : 1;
    int px = static_cast<int>(std::lround(std::max(0.0f, t.size) * r.h));
    if (px < 4) return;
    const TextCache::Tex& tex = text_.get(t.text, px, align);
    if (!tex.id) return;
    // The padding is left out of the measurements, so alignment goes by the text itself; k
    // collects the total scale and is used later to place the texture with its padding.
    float w = float(tex.w - 2 * tex.pad), h = float(tex.h - 2 * tex.pad), k = 1.0f;
    // Normally found, as fitLabels() has been through the same items; otherwise the label is
    // fitted on its own.
    auto group = fits_.find(fitGroup(it, t));
    float fit = group != fits_.end() ? group->second : fitOf(it, t);
    if (fit < 1.0f) {   // shrunk to fit the rectangle, as far as the longest label of its row
        k = fit;
        h *= k;
        w *= k;
    }
    float x = align == 0 ? r.x : align == 2 ? r.x + r.w - w : r.x + (r.w - w) * 0.5f;
    // The corner is put on a whole pixel, without which an unscaled label could not take the
    // unfiltered path below.
    Rect q{std::round(x), std::round(r.y + (r.h - h) * 0.5f), w, h};
    vec4 c = t.color;
    c.w *= it.alpha;
    // The call also records the text for the next comparison, so it has to run for each drawn
    // frame, not only while a pulse is wanted.
    if (float f; pulseOf(it, t, f)) {   // a counter that just changed
        Pulse& p = pulses_[it.obj->id()];
        // It swells, but never out of its box: a long number (a balance of 10,000 or more) barely does.
        float room = std::min(r.w * 0.98f / std::max(q.w, 1.0f), r.h / std::max(q.h, 1.0f));
        // The swelling starts at 1.35 and falls to 1, limited by the room: text 80 by 20 in a box
        // 100 by 40 can reach 98 / 80 = 1.225. The inner max keeps the upper limit from falling
        // below the lower one, which std::clamp requires.
        float grow = std::clamp(1.0f + 0.35f * (1.0f - f), 1.0f, std::max(1.0f, room));
        // Grown about its centre, so the text swells in place whatever its alignment.
        q = {q.x - q.w * (grow - 1) * 0.5f, q.y - q.h * (grow - 1) * 0.5f, q.w * grow, q.h * grow};
        k *= grow;
        vec4 flash = p.up ? vec4(1.0f, 0.85f, 0.2f, c.w) : vec4(1.0f, 0.22f, 0.18f, c.w);
        // Squaring holds the flash colour longer: halfway through the pulse it still makes up
        // three quarters of the mix.
        c = glm::mix(flash, c, f * f);
    }
    // Only the box of the texels with anything in them is drawn: the margin and the rows above and below the
    // glyphs would shade pixels to nothing. Drawn at the texture's size on whole pixels, a pixel reads its own
    // texel unfiltered; scaled, the box grows by a texel for the filter's reach.
    TextCache::Box b = tex.ink;
    // A text of spaces, for instance, has no ink and needs no quad.
    if (b.x1 <= b.x0) return;
    const float x0 = q.x - float(tex.pad) * k, y0 = q.y - float(tex.pad) * k;   // the texture's lower left corner
    const bool exact = k == 1.0f && x0 == std::floor(x0) && y0 == std::floor(y0);
    if (!exact) b = {std::max(0, b.x0 - 1), std::max(0, b.y0 - 1), std::min(tex.w, b.x1 + 1), std::min(tex.h, b.y1 + 1)};
    text_.filter(tex, exact ? GL_NEAREST : GL_LINEAR);   // binds it
    // Tells quad() that the texture is already bound; leaving this out would make its record
    // wrong.
    bound_ = tex.id;
    // The ink box counts rows from the top while the screen counts from the bottom, hence tex.h -
    // b.y1. With a texture 40 high and ink in rows 10 to 26, the quad starts 14 pixels above the
    // texture's lower edge.
    Rect box{x0 + float(b.x0) * k, y0 + float(tex.h - b.y1) * k, float(b.x1 - b.x0) * k, float(b.y1 - b.y0) * k};
    // Starts at the ink's bottom row and runs with a negative height, which turns the top-down
    // texture upright.
    vec4 uv = vec4(float(b.x0), float(b.y1), float(b.x1 - b.x0), -float(b.y1 - b.y0)) /
              vec4(float(tex.w), float(tex.h), float(tex.w), float(tex.h));
    // A gold flash has a brightness of about 0.82 and gets the outline; a red one has about 0.45
    // and does not.
    if (luma(c) > 0.55f) {   // a drop shadow and a dark outline keep light text readable
        // In text mode the shadow's x is just a switch that turns outline and shadow on, and its y
        // is the shadow's strength relative to the text.
        quad(box, c, kText, 0, 1, vec4(0.02f, 0.08f, 0.2f, 0.55f * c.w), tex.id, eng::vec2(1.0f, 0.35f), uv);
        return;
    }
    quad(box, c, kText, 0, 1, vec4(1), tex.id, eng::vec2(0.0f), uv);
}

namespace {
// A slider that has not moved from its start is a progress bar of a level without one: nothing is drawn.
bool idleSlider(const eng::GameObject& o) {
    auto* sl = o.get<eng::Slider>();
    return sl && sl->enabled() && sl->value <= sl->minValue;
}
}  // namespace

// Paints the items from `from` up to but not including `to`, and only those of the requested
// layer, so the camera-mode canvases and the overlays can be drawn at different moments of a
// frame. Blending and the vertex array are put back at the end, but depth test and face culling
// stay off, so a caller that needs them must turn them on again.
void UiRenderer::draw(const std::vector<UiItem>& items, bool overlay, int width, int height, float seconds, size_t from,
                      size_t to) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);   // premultiplied colours
    seconds_ = seconds;
    screen_ = {float(width), float(height)};
    for (const Prog& p : progs_)
        if (p.id) frameUniforms(p);
    // Other drawing may have changed the program or the texture since the last call, so the
    // remembered ones are dropped.
    current_ = -1;
    glActiveTexture(GL_TEXTURE0);
    bound_ = 0;
    glBindVertexArray(vao_);
    // Must be complete before the first label is drawn, because a label early in a row may have to
    // shrink for a longer one after it.
    fitLabels(items, overlay, from, to);
    for (size_t i = from; i < std::min(to, items.size()); ++i)
        if (items[i].overlay == overlay) drawItem(items[i]);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void UiRenderer::fitLabels(const std::vector<UiItem>& items, bool overlay, size_t from, size_t to) {
    fits_.clear();
    for (size_t i = from; i < std::min(to, items.size()); ++i)
        if (auto* t = items[i].obj->get<eng::Text>(); items[i].overlay == overlay && t && t->enabled() && !t->text.empty()) {
            float fit = fitOf(items[i], *t);
            // The first label of a group sets its value and later ones can only lower it: fits of
            // 1, 0.8 and 0.9 leave 0.8 for all three.
            auto [at, fresh] = fits_.emplace(fitGroup(items[i], *t), fit);
            if (!fresh) at->second = std::min(at->second, fit);
        }
}

eng::vec4 UiRenderer::Paint::operator()(vec4 c) const {
    vec4 out(glm::vec3(c) * shade, c.w * alpha);
    // Pure red, for example, keeps 0.4 of itself and takes 0.6 of its grey of 0.3, ending as 0.58,
    // 0.18, 0.18.
    if (alpha < 0.99f) {   // unusable: washed out towards grey
        float g = luma(out);
        out = vec4(glm::mix(glm::vec3(out), glm::vec3(g), 0.6f), out.w);
    }
    return out;
}

// Paints one object from back to front: shadow, background, image, slider, text.
void UiRenderer::drawItem(const UiItem& it) {
    eng::GameObject& o = *it.obj;
    if (idleSlider(o)) return;
    Rect r = it.rect;
    auto* btn = o.get<eng::Button>();
    // A button of 200 by 100 loses 6 pixels at the left and right and 3 at the top and bottom,
    // staying centred.
    if (btn && it.pressed) {   // held: a little smaller
        float dx = r.w * 0.03f, dy = r.h * 0.03f;
        r = {r.x + dx, r.y + dy, r.w - 2 * dx, r.h - 2 * dy};
    }
    const Paint paint{it.pressed ? 0.78f : 1.0f, it.alpha};
    auto* ur = o.get<eng::UiRect>();
    float corner = ur ? ur->corner : 0.0f;
    // The corner is a share of the shorter side: 0.18 on a button of 200 by 100 rounds it by 18
    // pixels.
    if (btn && corner <= 0) corner = 0.18f;   // buttons read as buttons
    float radius = corner * std::min(r.w, r.h);
    auto* img = o.get<eng::Image>();
    Mode imgMode = img ? imageMode(img->sprite) : kSolid;
    // Waves cover the whole rectangle like a fill, so they may cast the button's shadow; the other
    // pictures have outlines that a rectangular shadow would not match.
    bool picture = imgMode != kSolid && imgMode != kWaves;
    bool filled = (ur && ur->color.w > 0.5f) || (img && img->enabled() && img->color.w > 0.5f && !picture);
    // A soft drop shadow lifts a button off the page; it is drawn in one pass with the button's plain fill
    // when there is one (half the pixels of a shadow of its own under it).
    eng::vec2 shadow(0.0f);
    // x is how far the shadow drops, at least 2 pixels, and y its opacity. A y of 0 means that
    // there is no shadow or that it has been drawn already.
    if (btn && filled && !it.pressed) shadow = {std::max(2.0f, r.h * 0.06f), 0.22f * it.alpha};
    // Draws a shadow still waiting as a quad of its own, then clears it, so that an object gets
    // one at most.
    auto shadowAlone = [&] {
        if (shadow.y > 0) quad({r.x, r.y - shadow.x, r.w, r.h}, vec4(0, 0, 0, shadow.y), kSolid, radius);
        shadow = eng::vec2(0.0f);
    };
    auto plainFill = [&](vec4 c, float amount) {
        // The combined mode does not cut its fill at uFill, so a partly filled image takes the
        // other way, where the shadow keeps the button's full width.
        if (shadow.y > 0 && amount >= 1.0f) quad(r, c, kShadowed, radius, 1.0f, vec4(1.0f), 0, shadow);
        else {
            shadowAlone();
            quad(r, c, kSolid, radius, amount);
        }
        shadow = eng::vec2(0.0f);
    };
    // If this draws, it uses up the shadow, and an image on top is painted without a second one.
    if (ur && ur->color.w > 0) plainFill(paint(ur->color), 1.0f);
    if (img && img->enabled()) {
        if (imgMode == kSolid) {
            plainFill(paint(img->color), img->fillAmount);
        } else {
            shadowAlone();
            drawPicture(*img, imgMode, r, radius, paint);
        }
    }
    shadowAlone();
    if (auto* sl = o.get<eng::Slider>(); sl && sl->enabled()) drawSlider(*sl, r, paint);
    if (auto* t = o.get<eng::Text>(); t && t->enabled() && !t->text.empty()) label(it, *t);
}

// The shader has one spare number, sent as the radius: the corner for waves, the pattern for a
// ring, the title for a poster, and 0 for the rest.
void UiRenderer::drawPicture(const eng::Image& img, Mode mode, const Rect& r, float radius, const Paint& paint) {
    vec4 second(1.0f);
    vec4 c = img.color;
    float shape = mode == kWaves ? radius : 0.0f;
    if (mode == kPromo) shape = float(img.sprite[5] - '0');   // which title's poster
    if (mode == kRing) {   // the tube's paints, and its pattern in the radius
        TubeLook look = tubeLook(std::atoi(img.sprite.c_str() + 4));
        // A ring takes its colours from the tube's look, so the image's own colour, opacity
        // included, has no effect on it.
        c = look.paint;
        second = paint(look.trim);
        shape = float(look.pattern);
    }
    quad(r, paint(c), mode, shape, img.fillAmount, second);
}

void UiRenderer::drawSlider(const eng::Slider& sl, const Rect& r, const Paint& paint) {
    float range = sl.maxValue - sl.minValue;
    // An empty or reversed range shows an empty bar instead of dividing by zero.
    float f = range > 0 ? (sl.value - sl.minValue) / range : 0.0f;
    // The bar takes the middle 40 percent of the box's height, with half its own height as radius
    // for round ends.
    Rect track{r.x, r.y + r.h * 0.3f, r.w, r.h * 0.4f};
    float rad = track.h * 0.5f;
    quad(track, paint(vec4(1, 1, 1, 0.85f)), kSolid, rad);
    Rect inner{track.x + 2, track.y + 2, track.w - 4, track.h - 4};
    // With a range of 0 to 200, a value of 50 fills a quarter. The shader cuts the green off at
    // that width, leaving a straight edge there. In a box 10 pixels high or less nothing remains
    // inside the 2-pixel border, and quad() skips the green.
    quad(inner, paint(vec4(0.2f, 0.8f, 0.35f, 1)), kSolid, std::max(0.0f, rad - 2), std::clamp(f, 0.0f, 1.0f));
}

}  // namespace fe
