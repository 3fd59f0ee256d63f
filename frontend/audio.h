// Sound through an SDL audio device, mixed here: every clip name gets a generated sound (no sound files), played
// on one of a fixed set of channels; sources are followed each frame so that sounds end with their objects,
// follow their volume and fall silent while the game is muted.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"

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
    void hold(bool on);                // silences the device while the game is away, keeping every sound's place
    size_t voices() const { return voices_.size(); }   // sounds playing for sources

    static constexpr int kMaxVolume = 128;
    static constexpr int kChannels = 24;

private:
    // A sound's samples (mono), made when first played and kept while the device is open.
    const std::vector<int16_t>* samples(const std::string& sound);
    int volumeOf(const eng::AudioSource& s) const;
    // What the device's thread plays: a sound from `pos` on, at `volume` (0..kMaxVolume) on both sides.
    struct Channel {
        const std::vector<int16_t>* data = nullptr;
        size_t pos = 0;
        int volume = kMaxVolume;
        bool loop = false, playing = false;
    };
    static void fill(void* self, uint8_t* stream, int bytes);   // the device's callback
    int start(const std::vector<int16_t>* data, bool loop, int volume);   // the channel, -1 when all are busy
    void halt(int channel);
    void setVolume(int channel, int volume);
    bool playing(int channel);
    std::map<std::string, std::vector<int16_t>> sounds_;
    Channel channels_[kChannels];
    struct Voice { std::weak_ptr<eng::Component> source; int channel; };
    std::vector<Voice> voices_;
    uint32_t device_ = 0;
    bool open_ = false, muted_ = false;
    int rate_ = 44100;
};

}  // namespace fe
