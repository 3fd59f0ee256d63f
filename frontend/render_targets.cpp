/*
 * Manages framebuffers backed by renderbuffers: one kind whose pixels are read back into an image,
 * and one, optionally multisampled, whose picture is stretched onto another framebuffer. Each make
 * keeps what it has while the request is unchanged and otherwise releases and rebuilds, so it can
 * be called before every use. A make that rebuilds leaves framebuffer 0 bound, so the caller binds
 * the target before drawing.
 */
#include <algorithm>

#include "frontend/frontend_impl.h"

namespace fe {

namespace {

// A renderbuffer of `format` (multisampled when samples > 0) attached to the bound framebuffer.
GLuint attach(GLenum attachment, GLenum format, int w, int h, int samples = 0) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    // Attaches to whatever GL_FRAMEBUFFER is bound now, so callers bind theirs first; they also
    // own the returned name.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
    return rb;
}

}  // namespace

bool Offscreen::make(int width, int height) {
    if (fbo && w == width && h == height) return true;
    release();
    w = width;
    h = height;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    color = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h);
    depth = attach(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, w, h);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void Offscreen::read(Image8& out) {
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<size_t>(w) * h * 4);
    std::vector<uint8_t> buf(out.rgba.size());
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Rows of 4-byte pixels are already multiples of 4, so GL adds no padding and the buffer size
    // fits exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    size_t row = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first and Image8 wants the top one: with h = 3, output row 0 comes
    // from buffer row 2.
    for (int y = 0; y < h; ++y) std::copy_n(&buf[(h - 1 - y) * row], row, &out.rgba[y * row]);
    // Blending can leave any alpha behind, so the image is made opaque.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}

void Offscreen::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    // Zeroed names make a second release harmless and force the next make to rebuild.
    fbo = color = depth = 0;
}

bool SceneTarget::make(int width, int height, int wantSamples) {
    // Returns the remembered result, so a failed setup is not retried until the size or sample
    // count changes.
    if (msFbo && w == width && h == height && samples == wantSamples) return ok;
    release();
    w = width;
    h = height;
    samples = wantSamples;
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    msColor = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h, samples);
    msDepth = attach(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, w, h, samples);
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (samples > 0) {   // a single-sample copy to stretch from (a multisampled one only copies 1:1)
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        color = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void SceneTarget::present(GLuint target, int width, int height) {
    GLuint from = msFbo;
    if (samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // Resolves the samples at equal size; depth is not needed past this point.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        from = fbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // Filters only when the sizes differ, such as 960 to 1280 wide; an equal size copies pixels
    // exactly.
    glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, w == width && h == height ? GL_NEAREST : GL_LINEAR);
    // Leaves the target bound, so later drawing lands over the scene.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

void SceneTarget::release() {
    for (GLuint* f : {&msFbo, &fbo})
        if (*f) glDeleteFramebuffers(1, f);
    for (GLuint* r : {&msColor, &msDepth, &color})
        if (*r) glDeleteRenderbuffers(1, r);
    msFbo = msColor = msDepth = fbo = color = 0;
    ok = false;
}

}  // namespace fe
