#include "frontend/text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fe {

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
    for (const char* name : wanted) {
        for (auto& d : dirs) {
            std::error_code ec;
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

bool TextCache::init(std::string& error) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    std::string looked;
    fontPath_ = findFont(looked);
    if (fontPath_.empty()) {
        error = "no DejaVu Sans font found (looked in " + looked +
                "); install fonts-dejavu-core or set SPLASHRIDE_FONT to a .ttf file. Text is not shown.";
        return false;
    }
    return true;
}

void TextCache::release() {
    for (auto& [k, e] : cache_) glDeleteTextures(1, &e.tex.id);
    cache_.clear();
    for (auto& [px, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
}

TTF_Font* TextCache::font(int px) {
    auto it = fonts_.find(px);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), px);
    fonts_[px] = f;   // a null is remembered too, so a broken file is tried once per size
    return f;
}

const TextCache::Tex& TextCache::get(const std::string& text, int pixelHeight, int align) {
    if (!ready() || text.empty()) return none_;
    int px = std::clamp(pixelHeight, 6, 300);
    px = px < 40 ? px : px - px % 4;
    std::string key = std::to_string(px) + "|" + std::to_string(align) + "|" + text;
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    Entry e;
    e.lastUsed = frame_;
    if (TTF_Font* f = font(px)) {
        TTF_SetFontWrappedAlign(f, align == 0 ? TTF_WRAPPED_ALIGN_LEFT : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                                                  : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Color white{255, 255, 255, 255};
        if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, 0)) {
            if (SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {
                glGenTextures(1, &e.tex.id);
                glBindTexture(GL_TEXTURE_2D, e.tex.id);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                std::vector<unsigned char> rows(static_cast<size_t>(c->w) * c->h * 4);
                for (int y = 0; y < c->h; ++y)
                    std::copy_n(static_cast<unsigned char*>(c->pixels) + y * c->pitch, c->w * 4, &rows[y * c->w * 4]);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c->w, c->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                e.tex.w = c->w;
                e.tex.h = c->h;
                SDL_FreeSurface(c);
            }
            SDL_FreeSurface(s);
        }
    }
    return cache_.emplace(key, e).first->second.tex;
}

void TextCache::endFrame() {
    ++frame_;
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
