// Draws the laid-out UI: panels with rounded corners, images with fill amount and procedural pictures,
// buttons (pressed and unusable looks), sliders and text labels.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/gl.h"
#include "frontend/text.h"
#include "frontend/ui_layout.h"

namespace fe {

class UiRenderer {
public:
    bool init(std::string& error);   // false only for a GL failure; a missing font is reported in fontError
    void release();
    // Draws the items of one kind (overlay or camera-mode) among items[from, to) into a framebuffer of the given
    // size; `seconds` moves the animated pictures (waves) and the counters' pulses.
    void draw(const std::vector<UiItem>& items, bool overlay, int width, int height, float seconds, size_t from = 0,
              size_t to = static_cast<size_t>(-1));
    void endFrame() { text_.endFrame(); }
    const std::string& fontError() const { return fontError_; }

private:
    // kShadowed: a rounded fill with its drop shadow, in one pass over both.
    enum Mode { kSolid = 0, kText = 1, kDisc = 2, kRing = 3, kCoin = 4, kWaves = 5, kGlow = 6, kShadowed = 7, kLock = 8, kPromo = 9 };
    // shadow (kShadowed): how far below the fill its shadow lies, in pixels, and the shadow's opacity; `r` is
    // the fill's rectangle. uv (kText): the texture coordinates at r's lower left corner and their extent across r.
    void quad(const Rect& r, eng::vec4 color, Mode mode, float radius, float fill = 1.0f,
              eng::vec4 color2 = eng::vec4(1.0f), GLuint tex = 0, eng::vec2 shadow = eng::vec2(0.0f),
              eng::vec4 uv = eng::vec4(0.0f));
    void label(const UiItem& it, const eng::Text& t);
    // An item's colours as drawn: darker while held, washed out towards grey while unusable.
    struct Paint {
        float shade = 1, alpha = 1;
        eng::vec4 operator()(eng::vec4 c) const;
    };
    void drawItem(const UiItem& it);
    void drawPicture(const eng::Image& img, Mode mode, const Rect& r, float radius, const Paint& paint);
    void drawSlider(const eng::Slider& sl, const Rect& r, const Paint& paint);
    // This pass's rows of labels, each at the size that fits all of them (fits_).
    void fitLabels(const std::vector<UiItem>& items, bool overlay, size_t from, size_t to);
    static uint64_t fitGroup(const UiItem& it, const eng::Text& t);
    float fitOf(const UiItem& it, const eng::Text& t);
    std::unordered_map<uint64_t, float> fits_;   // this pass's rows of labels: the size that fits them all
    bool pulseOf(const UiItem& it, const eng::Text& t, float& k);
    static Mode imageMode(const std::string& sprite);
    // One program per mode: the software renderer runs every branch of a shader for every pixel, so each mode
    // gets a shader holding only its own look.
    struct Prog {
        GLuint id = 0;
        GLint rect = -1, screen = -1, color = -1, color2 = -1, radius = -1, fill = -1, tex = -1, time = -1, shadow = -1,
              uv = -1;
        bool failed = false;
        // The values last sent to it (sent false: none since the frame's start), so that a quad sends only what
        // differs from the one before.
        struct Sent {
            eng::vec4 color{0.0f}, color2{0.0f}, uv{0.0f};
            eng::vec2 shadow{0.0f};
            float radius = 0, fill = 0;
            bool sent = false;
        };
        mutable Sent last;
    };
    // Builds a mode's program the first time it is wanted; false (and the reason in error, or on stderr) when it
    // cannot be built.
    bool program(Mode m, std::string* error = nullptr);
    void frameUniforms(const Prog& p);
    eng::vec2 screen_{1.0f};
    static constexpr int kModes = 10;
    Prog progs_[kModes];
    int current_ = -1;
    GLuint bound_ = 0;   // the texture bound to unit 0 by the last label (0: not known)
    GLuint vao_ = 0;
    // A counter whose number changed swells for a moment, gold when it went up and red when it went down.
    struct Pulse { std::string text; float at = -100; bool up = true; };
    std::unordered_map<uint64_t, Pulse> pulses_;
    float seconds_ = 0;
    TextCache text_;
    std::string fontError_;
};

}  // namespace fe
