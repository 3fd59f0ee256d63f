/*
 * Synthesizes the game's sounds from code and plays them through one SDL audio device. play() maps
 * a clip name to a sound with soundFor(), gets its samples from a cache that synthesize() fills on
 * first use, and puts them on a free channel. SDL calls fill() on its own thread to mix the
 * channels, so other methods touch channels_ under the device lock while the device is open.
 * voices_ records which source uses which channel, and update() must be called regularly to drop
 * voices that ended or lost their source. Channels point into the cache, so close() stops the
 * device before clearing it.
 */
#include "frontend/audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>

#include "engine/object.h"

namespace fe {
namespace {

constexpr float kTau = 6.2831853f;

// A mono buffer of fixed length into which notes are added, so overlapping notes sum. Levels may
// pass 1 while mixing; pcm() limits them at the end.
struct Synth {
    int rate;
    std::vector<float> out;
    explicit Synth(int r, float seconds) : rate(r), out(static_cast<size_t>(seconds * r), 0.0f) {}
    // A note: frequency glide f0 -> f1, attack/decay envelope, wave shape 0 sine, 1 square, 2 triangle, 3 noise.
    void note(float start, float len, float f0, float f1, float amp, int shape = 0, float decay = 6.0f) {
        size_t a = static_cast<size_t>(start * rate), n = static_cast<size_t>(len * rate);
        float phase = 0;
        // The seed depends on the start frequency alone, so a noise note sounds the same on each
        // run, while layers with different frequencies get different noise.
        uint32_t seed = 0x9E3779B9u ^ static_cast<uint32_t>(f0 * 1000);
        float lp = 0;
        for (size_t i = 0; i < n && a + i < out.size(); ++i) {
            float t = float(i) / rate, u = float(i) / n;
            float f = f0 + (f1 - f0) * u;
            // Phase counts cycles, not radians, and is accumulated from sample to sample so that a
            // glide in frequency causes no jump. Wrapping it to 0..1 keeps float precision over
            // long notes.
            phase += f / rate;
            phase -= std::floor(phase);
            float w;
            switch (shape) {
                case 1: w = phase < 0.5f ? 0.6f : -0.6f; break;
                // Runs from 1 at phase 0 down to -1 at phase 0.5 and back up.
                case 2: w = 4 * std::fabs(phase - 0.5f) - 1; break;
                case 3: {
                    seed = seed * 1664525u + 1013904223u;
                    // The top 24 bits fit a float exactly and map to the range from -1 up to just
                    // below 1.
                    float white = float(seed >> 8) / float(1 << 24) * 2 - 1;
                    // At 44100 Hz with f = 700, k is about 0.1, so lp moves a tenth of the way to
                    // each new noise value. The cap at 1 stops it from overshooting at high f,
                    // where the noise passes unfiltered.
                    float k = std::min(1.0f, f / rate * kTau);   // one-pole low-pass at f
                    lp += (white - lp) * k;
                    w = lp * 1.8f;
                    break;
                }
                default: w = std::sin(phase * kTau);
            }
            // Three factors: a 2.5 ms ramp in, an exponential decay, and a fade over the last
            // fortieth of the note. The ramps avoid clicks at the ends. A decay of 6 leaves about
            // 5% after half a second; a decay of 0 holds the level, as the looping noises need.
            float env = std::min(1.0f, t * 400.0f) * std::exp(-decay * t) * std::min(1.0f, (1 - u) * 40.0f);
            out[a + i] += w * amp * env;
        }
    }
    std::vector<int16_t> pcm() const {
        std::vector<int16_t> s(out.size());
        // tanh bends loud sums smoothly instead of cutting them off: a sum of 2 becomes about
        // 28900, and no sum gets past 30000.
        for (size_t i = 0; i < out.size(); ++i)
            s[i] = static_cast<int16_t>(std::clamp(std::tanh(out[i]) * 30000.0f, -32767.0f, 32767.0f));
        return s;
    }
};

// Note 69 is 440 Hz and 12 notes up double the pitch, so 72 gives about 523 Hz.
float midi(int n) { return 440.0f * std::pow(2.0f, (n - 69) / 12.0f); }

// A looping tune: melody over bass and a soft beat, exactly `bars` bars long so the loop is seamless.
std::vector<int16_t> tune(int rate, float bpm, const int* melody, int steps, const int* bass, int bassSteps, float amp) {
    // A step is half a beat. At 104 bpm it lasts about 0.288 s, so 16 steps make a loop of about
    // 4.6 s, and 4 bass notes spread over it last 4 steps each.
    float beat = 60.0f / bpm, stepLen = beat / 2;
    float len = stepLen * steps;
    Synth s(rate, len);
    // A zero in the melody is a rest. Bass notes have no such test, so the bass table must hold
    // real notes throughout.
    for (int i = 0; i < steps; ++i)
        if (melody[i] > 0) s.note(i * stepLen, stepLen * 0.95f, midi(melody[i]), midi(melody[i]), amp, 2, 5.0f);
    float bassLen = len / bassSteps;
    for (int i = 0; i < bassSteps; ++i) s.note(i * bassLen, bassLen * 0.9f, midi(bass[i]), midi(bass[i]), amp * 0.8f, 0, 2.5f);
    // A short noise tick on every second step, that is, once a beat.
    for (int i = 0; i < steps; i += 2) s.note(i * stepLen, 0.06f, 3000, 2000, amp * 0.25f, 3, 40.0f);
    return s.pcm();
}

// ---- the sounds by name

// A sound of tones alone: each tone's start and length (s), its pitch from and to (Hz), loudness, shape and decay.
struct Tone {
    float start, len, f0, f1, amp;
    int shape;
    float decay;
};

std::vector<int16_t> tones(int rate, float len, std::initializer_list<Tone> list) {
    Synth s(rate, len);
    for (const Tone& t : list) s.note(t.start, t.len, t.f0, t.f1, t.amp, t.shape, t.decay);
    return s.pcm();
}

// Two square tones, the higher one starting 0.01 s before the lower one ends.
std::vector<int16_t> makeCoin(int rate) {
    return tones(rate, 0.35f, {{0.0f, 0.08f, 988, 988, 0.5f, 1, 8}, {0.07f, 0.26f, 1319, 1319, 0.5f, 1, 9}});
}

std::vector<int16_t> makeBalloon(int rate) {
    return tones(rate, 0.3f, {{0, 0.25f, 3500, 1200, 1.0f, 3, 25}, {0, 0.12f, 180, 60, 0.6f, 0, 20}});
}

std::vector<int16_t> makeSplash(int rate) {
    return tones(rate, 0.9f, {{0, 0.9f, 2500, 500, 0.9f, 3, 5}, {0, 0.2f, 120, 50, 0.5f, 0, 12}});
}

std::vector<int16_t> makeHurdle(int rate) {
    return tones(rate, 0.4f, {{0, 0.35f, 160, 70, 0.9f, 0, 10}, {0, 0.15f, 900, 300, 0.4f, 3, 25}});
}

std::vector<int16_t> makeBarrier(int rate) {
    return tones(rate, 0.6f, {{0, 0.55f, 4000, 800, 0.9f, 3, 8}, {0, 0.4f, 110, 55, 0.7f, 1, 9}});
}

std::vector<int16_t> makeFinish(int rate) {
    Synth s(rate, 1.6f);
    const int notes[5] = {72, 76, 79, 84, 88};
    // The last note starts at 0.56 s and rings for 1 s, ending just inside the 1.6 s buffer. A
    // longer one would be cut off there.
    for (int i = 0; i < 5; ++i) s.note(i * 0.14f, i == 4 ? 1.0f : 0.2f, midi(notes[i]), midi(notes[i]), 0.45f, 2, 3);
    return s.pcm();
}

std::vector<int16_t> makeCheckpoint(int rate) {
    return tones(rate, 0.5f, {{0, 0.15f, midi(79), midi(79), 0.45f, 2, 6}, {0.12f, 0.35f, midi(86), midi(86), 0.45f, 2, 6}});
}

// 4 s of surf, the swell rising and falling once so the loop joins
std::vector<int16_t> makeWaves(int rate) {
    Synth s(rate, 4.0f);
    s.note(0, 4.0f, 700, 700, 0.5f, 3, 0);
    // The sine covers half a turn over the buffer, so the gain goes from 0.35 up to 1 in the
    // middle and back to 0.35, giving the loop equal levels at both ends.
    for (size_t i = 0; i < s.out.size(); ++i) s.out[i] *= 0.35f + 0.65f * std::pow(std::sin(kTau * 0.5f * i / s.out.size()), 2.0f);
    return s.pcm();
}

// wheels on planks
std::vector<int16_t> makeSkate(int rate) {
    Synth s(rate, 0.8f);
    s.note(0, 0.8f, 300, 250, 0.5f, 3, 2);
    // Six clicks 0.13 s apart; the last ends at 0.68 s, within the buffer.
    for (int i = 0; i < 6; ++i) s.note(i * 0.13f, 0.03f, 1800, 1500, 0.25f, 3, 60);
    return s.pcm();
}

std::vector<int16_t> makeDuck(int rate) {
    Synth s(rate, 0.45f);
    s.note(0, 0.18f, 560, 420, 0.35f, 1, 6);
    s.note(0.2f, 0.22f, 540, 380, 0.35f, 1, 6);
    return s.pcm();
}

std::vector<int16_t> makeBounce(int rate) {
    Synth s(rate, 0.5f);
    s.note(0, 0.45f, 420, 110, 0.7f, 0, 5);
    return s.pcm();
}

// 3 s of cheering that loops
std::vector<int16_t> makeCrowd(int rate) {
    Synth s(rate, 3.0f);
    s.note(0, 3.0f, 1400, 1400, 0.4f, 3, 0);
    s.note(0, 3.0f, 500, 500, 0.3f, 3, 0);
    // Two whole sine turns fit the buffer, so the gain swings between 0.2 and 1 and ends where it
    // began. A fractional number of turns would make the loop jump.
    for (size_t i = 0; i < s.out.size(); ++i) s.out[i] *= 0.6f + 0.4f * std::sin(kTau * 2.0f * i / s.out.size());
    return s.pcm();
}

std::vector<int16_t> makeMusicMenu(int rate) {
    static const int mel[16] = {72, 0, 76, 79, 77, 0, 76, 74, 72, 0, 74, 76, 74, 0, 67, 0};
    static const int bass[4] = {48, 53, 55, 48};
    return tune(rate, 104, mel, 16, bass, 4, 0.28f);
}

std::vector<int16_t> makeMusicGameplay(int rate) {
    static const int mel[32] = {76, 79, 81, 79, 76, 74, 72, 74, 76, 0, 76, 79, 84, 83, 81, 79,
                                77, 81, 84, 81, 77, 76, 74, 76, 79, 0, 79, 81, 79, 76, 74, 72};
    static const int bass[8] = {48, 48, 45, 45, 41, 41, 43, 43};
    return tune(rate, 140, mel, 32, bass, 8, 0.25f);
}

// A soft blip for names without a sound of their own.
std::vector<int16_t> makeBlip(int rate) {
    Synth s(rate, 0.18f);
    s.note(0, 0.16f, 660, 620, 0.25f, 0, 14);
    return s.pcm();
}

}  // namespace

// Maps a clip name to a sound name by looking for known words in it, ignoring case. Music words
// are tried before the table, so a name with both "coin" and "theme" is music. "default" means
// that nothing matched.
std::string soundFor(const std::string& clip) {
    std::string c;
    for (char ch : clip) c += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto has = [&](const char* w) { return c.find(w) != std::string::npos; };
    if (has("music") || has("bgm") || has("theme")) return has("menu") ? "music_menu" : "music_gameplay";
    // The first row with a word in the clip's name gives its sound.
    struct Row { const char* sound; std::initializer_list<const char*> words; };
    // Row order matters because words overlap: "water_hit" must be met before "hit" and "water",
    // and "balloon" before "ball".
    static const Row rows[] = {
        {"coin", {"coin"}},
        {"balloon", {"balloon", "pop"}},
        {"splash", {"splash", "water_hit"}},
        {"hurdle", {"hurdle"}},
        {"barrier", {"barrier", "crash", "hit"}},
        {"finish", {"finish", "win", "complete"}},
        {"checkpoint", {"checkpoint"}},
        {"waves", {"wave", "water", "ambient"}},
        {"skate", {"skate"}},
        {"duck", {"duck", "quack"}},
        {"bounce", {"ball", "bounce"}},
        {"crowd", {"crowd", "cheer"}},
    };
    for (const Row& r : rows)
        if (std::any_of(r.words.begin(), r.words.end(), has)) return r.sound;
    return "default";
}

std::vector<int16_t> synthesize(const std::string& clip, int rate) {
    using Make = std::vector<int16_t> (*)(int);
    // The keys must match the names soundFor() returns. A name without an entry, "default" among
    // them, gets the blip.
    static const std::unordered_map<std::string, Make> sounds = {
        {"coin", makeCoin},
        {"balloon", makeBalloon},
        {"splash", makeSplash},
        {"hurdle", makeHurdle},
        {"barrier", makeBarrier},
        {"finish", makeFinish},
        {"checkpoint", makeCheckpoint},
        {"waves", makeWaves},
        {"skate", makeSkate},
        {"duck", makeDuck},
        {"bounce", makeBounce},
        {"crowd", makeCrowd},
        {"music_menu", makeMusicMenu},
        {"music_gameplay", makeMusicGameplay},
    };
    auto it = sounds.find(soundFor(clip));
    return it != sounds.end() ? it->second(rate) : makeBlip(rate);
}

// The audio callback holds a pointer to this object, so the device must be closed before the
// object goes away.
SdlAudio::~SdlAudio() { close(); }

// While the device is paused SDL doesn't ask for sound, so channels keep their positions and
// resume where they stopped.
void SdlAudio::hold(bool on) {
    if (open_) SDL_PauseAudioDevice(device_, on ? 1 : 0);
}

bool SdlAudio::open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate_;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = fill;
    // fill() gets this pointer back, so the object must stay at the same address while the device
    // is open.
    want.userdata = this;
    // The rate may be the device's own (the sounds are made at it); format and channels are converted by SDL.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Has to be set before any sound is made, since samples are synthesized at rate_. play() does
    // nothing until open_ is set, so the cache can't receive sounds at the requested rate instead.
    rate_ = have.freq;
    open_ = true;
    // SDL opens a device paused; this starts the callback.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::close() {
    if (!open_) return;
    SDL_CloseAudioDevice(device_);   // the callback has stopped when this returns
    device_ = 0;
    // Reset before the cache is cleared, so that no channel is left pointing at freed samples.
    for (Channel& c : channels_) c = Channel{};
    sounds_.clear();
    voices_.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

// Mixes the playing channels into the device's stereo 16-bit buffer, clipped to the sample range.
void SdlAudio::fill(void* self, uint8_t* stream, int bytes) {
    auto& a = *static_cast<SdlAudio*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    // A frame is one left and one right sample, 4 bytes, so a buffer of 4096 bytes holds 1024
    // frames.
    const size_t frames = static_cast<size_t>(bytes) / (2 * sizeof(int16_t));
    // Channels are summed in 32 bits so that loud ones together don't wrap before the final clamp.
    // Being static, the buffer keeps its memory between callbacks.
    static thread_local std::vector<int32_t> sum;
    sum.assign(frames, 0);
    for (Channel& c : a.channels_) {
        if (!c.playing || !c.data || c.data->empty()) {
            c.playing = false;
            continue;
        }
        const std::vector<int16_t>& d = *c.data;
        for (size_t i = 0; i < frames; ++i) {
            // Tested before reading, so a loop wraps in the middle of a buffer without a gap. A
            // sound that ends exactly with the buffer is marked finished at the next callback.
            // Empty data was skipped above, so position 0 exists after a wrap.
            if (c.pos >= d.size()) {
                if (!c.loop) {
                    c.playing = false;
                    break;
                }
                c.pos = 0;
            }
            sum[i] += d[c.pos++] * c.volume / kMaxVolume;
        }
    }
    for (size_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
}

// Returns the channel used, or -1 when all are busy: the new sound is then dropped and the running
// ones go on. `data` is not copied, so it must outlive the playing. The lock keeps the callback
// from mixing a half-written channel.
int SdlAudio::start(const std::vector<int16_t>* data, bool loop, int volume) {
    SDL_LockAudioDevice(device_);
    int found = -1;
    for (int i = 0; i < kChannels && found < 0; ++i)
        if (!channels_[i].playing) found = i;
    if (found >= 0) channels_[found] = Channel{data, 0, std::clamp(volume, 0, kMaxVolume), loop, true};
    SDL_UnlockAudioDevice(device_);
    return found;
}

// The channel number is not checked; it must be one that start() returned.
void SdlAudio::halt(int channel) {
    SDL_LockAudioDevice(device_);
    channels_[channel].playing = false;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setVolume(int channel, int volume) {
    SDL_LockAudioDevice(device_);
    channels_[channel].volume = std::clamp(volume, 0, kMaxVolume);
    SDL_UnlockAudioDevice(device_);
}

bool SdlAudio::playing(int channel) {
    SDL_LockAudioDevice(device_);
    bool on = channels_[channel].playing;
    SDL_UnlockAudioDevice(device_);
    return on;
}

// The first use of a sound synthesizes it on the calling thread; later uses share the cached
// samples until close().
const std::vector<int16_t>* SdlAudio::samples(const std::string& sound) {
    auto it = sounds_.find(sound);
    if (it == sounds_.end()) it = sounds_.emplace(sound, synthesize(sound, rate_)).first;   // a map's values stay put
    return &it->second;
}

// Muting gives volume 0 instead of stopping the channel, so a sound keeps advancing and is heard
// at its current position once unmuted.
int SdlAudio::volumeOf(const eng::AudioSource& s) const {
    return muted_ ? 0 : static_cast<int>(std::lround(std::clamp(s.volume(), 0.0f, 1.0f) * kMaxVolume));
}

void SdlAudio::play(const eng::AudioSource& s) {
    if (!open_) return;
    // A source has one voice at most, so playing it again restarts its sound.
    stop(s);
    std::string sound = soundFor(s.clip);
    // Example: the clip "hit" alone gives "barrier", but on an object named "HurdleSound" it gives
    // "hurdle". If the object's name matches nothing, the clip's own result stands.
    if (sound == "default" || s.clip == "hit") {   // a generic clip: the object's name may say more ("HurdleSound")
        std::string byName = soundFor(s.gameObject().name);
        if (byName != "default") sound = byName;
    }
    int ch = start(samples(sound), s.loop, volumeOf(s));
    if (ch < 0) return;
    // A stale voice on this channel would let its old source stop the new sound or change its
    // volume.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.channel == ch; }),
                  voices_.end());   // a finished sound's channel may be handed out again
    voices_.push_back({std::const_pointer_cast<eng::Component>(s.shared_from_this()), ch});
}

void SdlAudio::stop(const eng::AudioSource& s) {
    if (!open_) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        // The source of a destroyed component locks to null and so can't equal &s; update()
        // removes such voices.
        auto p = it->source.lock();
        if (p.get() == &s) {
            halt(it->channel);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

// Volume changes have to be passed on here, because update() sets volumes again just when muting
// changes.
void SdlAudio::volumeChanged(const eng::AudioSource& s) {
    if (!open_) return;
    for (auto& v : voices_)
        if (v.source.lock().get() == &s) setVolume(v.channel, volumeOf(s));
}

void SdlAudio::update(bool muted) {
    if (!open_) return;
    bool changed = muted != muted_;
    // Must be set before the loop, since volumeOf() reads it.
    muted_ = muted;
    for (auto it = voices_.begin(); it != voices_.end();) {
        auto p = it->source.lock();
        // play() stores nothing but AudioSource objects in voices_, which is what this cast relies
        // on.
        auto* src = static_cast<eng::AudioSource*>(p.get());
        bool alive = src && !src->removed() && src->enabled() && src->gameObject().activeInHierarchy();
        bool sounding = playing(it->channel);
        // A looping sound is also stopped when its source no longer reports playing, as it would
        // never end by itself. A one-shot is left to run out.
        if (!alive || !sounding || (src->loop && !src->playing())) {
            if (sounding) halt(it->channel);
            it = voices_.erase(it);
            continue;
        }
        if (changed) setVolume(it->channel, volumeOf(*src));
        ++it;
    }
}

}  // namespace fe
