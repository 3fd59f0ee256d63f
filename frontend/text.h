// Text labels: DejaVu Sans found at run time, rendered by SDL2_ttf into cached textures (white; the UI
// shader tints them).
#pragma once
#include "frontend/gl_api.h"

#include <list>
#include <map>
#include <string>
#include <unordered_map>

typedef struct _TTF_Font TTF_Font;

namespace fe {

// The font file to use: $SPLASHRIDE_FONT, else DejaVu Sans (bold first) in the usual font folders.
// "" when there is none; `looked` says where it looked.
std::string findFont(std::string& looked);

class TextCache {
public:
    struct Tex { GLuint id = 0; int w = 0, h = 0; };
    bool init(std::string& error);          // false: no font (text is then not drawn)
    void release();
    bool ready() const { return !fontPath_.empty(); }
    // The texture of a label at a pixel height (rounded to a step); id 0 when it cannot be made.
    const Tex& get(const std::string& text, int pixelHeight, int align);
    void endFrame();                        // forgets labels unused for a while

private:
    TTF_Font* font(int px);
    std::string fontPath_;
    std::map<int, TTF_Font*> fonts_;
    struct Entry { Tex tex; int lastUsed = 0; };
    std::unordered_map<std::string, Entry> cache_;
    int frame_ = 0;
    Tex none_;
};

}  // namespace fe
