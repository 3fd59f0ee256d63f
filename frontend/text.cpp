#include "frontend/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fe {

// A bad $SPLASHRIDE_FONT does not end the search: it is noted in `looked` and the folders are
// tried next.
std::string findFont(std::string& looked) {
    namespace fs = std::filesystem;
    if (const char* e = std::getenv("SPLASHRIDE_FONT"); e && *e) {
        std::error_code ec;
        if (fs::is_regular_file(e, ec)) return e;
        looked = std::string("$SPLASHRIDE_FONT (") + e + ") is not a file; ";
    }
    std::vector<std::string> dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) dirs.push_back(std::string(x) + "/fonts");
    if (const char* h = std::getenv("HOME"); h && *h) {
        dirs.push_back(std::string(h) + "/.local/share/fonts");
        dirs.push_back(std::string(h) + "/.fonts");
    }
    const char* wanted[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"};
    // The name is the outer loop, so a bold face in the last folder still wins over a regular one
    // in the first.
    for (const char* name : wanted) {
        for (auto& d : dirs) {
            std::error_code ec;
            // The usual Debian location is tried first, which saves walking the whole tree.
            fs::path direct = fs::path(d) / "truetype/dejavu" / name;
            if (fs::is_regular_file(direct, ec)) return direct.string();
            if (!fs::is_directory(d, ec)) continue;
            for (fs::recursive_directory_iterator it(d, fs::directory_options::skip_permission_denied, ec), end;
                 !ec && it != end; it.increment(ec))
                if (it->path().filename() == name) return it->path().string();
        }
    }
    for (auto& d : dirs) looked += d + " ";
    return "";
}

TextCache::TextCache() = default;
TextCache::~TextCache() = default;

bool TextCache::init(std::string& error) {
    std::string looked;
    const std::string path = findFont(looked);
    if (path.empty()) {
        error = "no DejaVu Sans font found (looked in " + looked +
                "); install fonts-dejavu-core or set SPLASHRIDE_FONT to a .ttf file. Text is not shown.";
        return false;
    }
    if (!font_.load(path, error)) {
        error += "; set SPLASHRIDE_FONT to a TrueType (.ttf) file. Text is not shown.";
        return false;
    }
    return true;
}

// The destructor deletes no textures, so this has to run while the context still exists. Closing
// the font makes ready() false, and get() then returns none_ until init() succeeds again.
void TextCache::release() {
    for (auto& [k, e] : cache_) glDeleteTextures(1, &e.tex.id);
    cache_.clear();
    font_.close();
}

namespace {
// The label's RGBA texels with its margin: red the glyphs' coverage, green the same widened by a disc of the
// outline's width, blue the glyphs moved by the shadow's offset (right and down), alpha opaque. `coverage` holds
// the glyphs' coverage, w by h, one byte a pixel.
std::vector<unsigned char> bake(const unsigned char* coverage, int w, int h, int pad) {
    const int W = w + 2 * pad, H = h + 2 * pad;
    const size_t N = static_cast<size_t>(W) * H;
    std::vector<unsigned char> a(N, 0);
    for (int y = 0; y < h; ++y) std::copy(coverage + y * w, coverage + (y + 1) * w, &a[static_cast<size_t>(y + pad) * W + pad]);
    // The outline: a maximum over a disc, from maxima along rows of every half width the disc needs. rows[k]
    // holds the maximum over the 2k + 1 pixels of a row centred on each pixel (nothing beyond the edges).
    const int r = std::max(1, static_cast<int>(std::lround(TextCache::outlineWidth(float(h)))));
    std::vector<std::vector<unsigned char>> rows(r + 1);
    rows[0] = a;
    for (int k = 1; k <= r; ++k) {
        rows[k].resize(N);
        for (int y = 0; y < H; ++y) {
            const unsigned char* p = &rows[k - 1][static_cast<size_t>(y) * W];
            unsigned char* q = &rows[k][static_cast<size_t>(y) * W];
            q[0] = W > 1 ? std::max(p[0], p[1]) : p[0];
            for (int x = 1; x + 1 < W; ++x) q[x] = std::max({p[x - 1], p[x], p[x + 1]});
            if (W > 1) q[W - 1] = std::max(p[W - 2], p[W - 1]);
        }
    }
    // Each row of the disc, over whole rows of pixels at once: a label's texture can be a thousand pixels wide at
    // a phone's pixel density, and this runs on the frame that first shows it.
    std::vector<unsigned char> ring(N, 0);
    for (int dy = -r; dy <= r; ++dy) {
        const std::vector<unsigned char>& half = rows[static_cast<int>(std::sqrt(float(r * r - dy * dy)) + 0.25f)];
        for (int y = std::max(0, -dy); y < std::min(H, H - dy); ++y) {
            const unsigned char* p = &half[static_cast<size_t>(y + dy) * W];
            unsigned char* q = &ring[static_cast<size_t>(y) * W];
            for (int x = 0; x < W; ++x) q[x] = std::max(q[x], p[x]);
        }
    }
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 4);
    const float off = TextCache::shadowOffset(float(h)), sx = off * 0.6f, sy = off;
    const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
    const float fx = sx - float(ix), fy = sy - float(iy);
    // The shadow reads the coverage up and to the left (ix, iy >= 0): from a copy with that margin of nothing, so
    // that no read needs a bounds check.
    const int mx = ix + 1, my = iy + 1, SW = W + mx;
    std::vector<unsigned char> shifted(static_cast<size_t>(SW) * (H + my), 0);
    for (int y = 0; y < H; ++y) std::copy(&a[static_cast<size_t>(y) * W], &a[static_cast<size_t>(y) * W] + W,
                                          &shifted[static_cast<size_t>(y + my) * SW + mx]);
    for (int y = 0; y < H; ++y) {
        const unsigned char* near = &shifted[static_cast<size_t>(y - iy + my) * SW + mx - ix];   // (x - ix, y - iy)
        const unsigned char* above = near - SW;                                                   // one row up
        for (int x = 0; x < W; ++x) {
            float s = (1 - fy) * ((1 - fx) * near[x] + fx * near[x - 1]) +
                      fy * ((1 - fx) * above[x] + fx * above[x - 1]);
            unsigned char* o = &out[(static_cast<size_t>(y) * W + x) * 4];
            o[0] = a[y * W + x];
            o[1] = std::max(ring[static_cast<size_t>(y) * W + x], o[0]);
            // Rounded half up, as lround does for a value that is not negative (exact in double), without its call.
            o[2] = static_cast<unsigned char>(static_cast<int>(double(std::clamp(s, 0.0f, 255.0f)) + 0.5));
            o[3] = 255;
        }
    }
    return out;
}

}  // namespace

TextCache::Box TextCache::inkBox(const std::vector<unsigned char>& texels, int w, int h) {
    // Starts inside out, so the first inked texel sets all four sides; if none is found, x1 stays
    // 0 and the empty box is returned.
    Box b{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* t = &texels[(static_cast<size_t>(y) * w + x) * 4];
            if (t[0] | t[1] | t[2]) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
        }
    return b.x1 > b.x0 ? b : Box{};
}

// The reference points into the cache: it survives later insertions, but not the entry's eviction
// in endFrame() or release().
const TextCache::Tex& TextCache::get(const std::string& text, int pixelHeight, int align) {
    if (!ready() || text.empty()) return none_;
    int px = std::clamp(pixelHeight, 6, 300);
    // From 40 pixels up, sizes drop to a multiple of 4 (47 becomes 44), so a label that changes
    // size smoothly makes fewer textures.
    px = px < 40 ? px : px - px % 4;
    std::string key = std::to_string(px) + "|" + std::to_string(align) + "|" + text;
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    Entry e;
    e.lastUsed = frame_;
    const Font::Coverage c = font_.render(text, px, align);
    if (c.w > 0 && c.h > 0) {
        const float h = float(c.h);
        // Uses the same height as bake(), so the margin holds both effects. For 40 pixels, the
        // shadow's 2.4 rounds up to 3 and the extra pixel makes 4, leaving an empty edge for
        // clamped sampling to repeat.
        e.tex.pad = static_cast<int>(std::ceil(std::max(outlineWidth(h), shadowOffset(h)))) + 1;
        e.tex.w = c.w + 2 * e.tex.pad;
        e.tex.h = c.h + 2 * e.tex.pad;
        std::vector<unsigned char> texels = bake(c.a.data(), c.w, c.h, e.tex.pad);
        glGenTextures(1, &e.tex.id);
        glBindTexture(GL_TEXTURE_2D, e.tex.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.tex.w, e.tex.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        e.tex.filter = GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        e.tex.ink = inkBox(texels, e.tex.w, e.tex.h);
    }
    // A label without coverage is stored too, with id 0, so it is not rendered again on each
    // request.
    return cache_.emplace(key, e).first->second.tex;
}

void TextCache::filter(const Tex& t, GLint how) {
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Filtering is state of the texture object, so it is set only on a change. The remembered
    // value holds as long as every change goes through here.
    if (t.filter == how) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, how);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, how);
    t.filter = how;
}

void TextCache::endFrame() {
    ++frame_;
    // Below 400 entries nothing is dropped, however old. From there, labels unused for more than
    // 120 frames go; if all are recent, the cache keeps growing.
    if (cache_.size() < 400) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteTextures(1, &it->second.tex.id);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace fe
