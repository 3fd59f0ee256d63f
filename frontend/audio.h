// Sound through SDL2_mixer. Every clip name gets a generated sound (no sound files); sources are followed each
// frame so that sounds end with their objects, follow their volume and fall silent while the game is muted.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"

struct Mix_Chunk;

namespace fe {

// The generated samples of a clip: 16-bit signed, mono, at `rate` Hz. Unknown names get a soft blip.
std::vector<int16_t> synthesize(const std::string& clip, int rate);
// Which generated sound a clip name maps to ("coin", "music_menu", ..., "default").
std::string soundFor(const std::string& clip);

class SdlAudio : public eng::AudioBackend {
public:
    ~SdlAudio() override;
    bool open();                       // false: no audio device (then everything is silent)
    void close();
    bool ready() const { return open_; }
    void play(const eng::AudioSource& s) override;
    void stop(const eng::AudioSource& s) override;
    void volumeChanged(const eng::AudioSource& s) override;
    void update(bool muted);           // once a frame
    size_t voices() const { return voices_.size(); }   // sounds playing for sources

private:
    Mix_Chunk* chunk(const std::string& sound);
    int volumeOf(const eng::AudioSource& s) const;
    struct Chunk { std::vector<int16_t> data; Mix_Chunk* mix = nullptr; };
    std::map<std::string, Chunk> chunks_;
    struct Voice { std::weak_ptr<eng::Component> source; int channel; };
    std::vector<Voice> voices_;
    bool open_ = false, muted_ = false;
    int rate_ = 44100;
};

}  // namespace fe
