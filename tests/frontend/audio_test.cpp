#if SPLASH_HAVE_FRONTEND
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "frontend/audio.h"
#include "scenes/game.h"
#include "shell/keys.h"

namespace {

// Which sound a player hears: every clip the game's scenes play (the menu and the first level of every mode) has
// a sound of its own; only a name the game never uses falls back to the soft blip.
TEST(Sound, EveryClipTheScenesPlayHasItsOwnSound) {
    eng::Runtime rt;
    scenes::registerGame(rt);
    std::set<std::string> clips;
    auto collect = [&] {
        for (auto* a : rt.findAll<eng::AudioSource>()) clips.insert(a->clip);
    };
    ASSERT_TRUE(rt.loadSceneNow("Main Menu"));
    collect();
    for (int mode = 1; mode <= 5; ++mode) {
        const shell::ModeInfo* m = shell::modeInfo(mode);
        shell::set(rt, shell::keys::Mode, mode);
        shell::set(rt, m->levelCounter, 1);
        ASSERT_TRUE(rt.loadSceneNow(m->sceneIndex));
        collect();
    }
    std::set<std::string> heard;
    for (const std::string& clip : clips) {
        EXPECT_NE(fe::soundFor(clip), "default") << "\"" << clip << "\" plays the fallback blip";
        heard.insert(fe::soundFor(clip));
    }
    for (const char* s : {"coin", "music_menu", "music_gameplay", "barrier", "finish"})
        EXPECT_TRUE(heard.count(s)) << s << " is never heard";
    EXPECT_EQ(fe::soundFor("no such clip"), "default");
}

TEST(Sound, EverySoundIsAudibleAndNeverClips) {
    for (const char* s : {"coin", "balloon", "splash", "hurdle", "barrier", "finish", "checkpoint", "waves",
                          "music_menu", "music_gameplay", "skate", "duck", "bounce", "crowd", "default"}) {
        auto pcm = fe::synthesize(s, 22050);
        // At 22050 samples a second, 2000 samples are about 0.09 s.
        ASSERT_GT(pcm.size(), 2000u) << s;
        int peak = 0;
        // Widening to int lets -32768 count as 32768, so a sample at either end of the 16-bit
        // range fails the upper bound below.
        for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 2000) << s;
        EXPECT_LT(peak, 32767) << s;
    }
    // Loops are whole: several seconds, and the menu and ride tunes differ.
    EXPECT_GT(fe::synthesize("music_menu", 22050).size(), 22050u * 4);
    EXPECT_NE(fe::synthesize("music_menu", 22050), fe::synthesize("music_gameplay", 22050));
}

TEST(Sound, LoopsEndWithTheirSourceAndMutingSilencesWithoutLosingThem) {
    // The dummy driver needs no sound hardware, so the voice counts can be tested on a machine
    // without any.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fe::SdlAudio audio;
    if (!audio.open()) GTEST_SKIP() << "no audio device, not even the dummy one: " << SDL_GetError();
    eng::Runtime rt;
    rt.audio = &audio;
    rt.registerScene(0, "a", [](eng::Runtime& r) {
        auto& m = r.create("Music").add<eng::AudioSource>();
        m.clip = "music_menu";
        m.loop = true;
        m.playOnAwake = true;
        r.create("Coin").add<eng::AudioSource>().clip = "coin";
    });
    rt.registerScene(1, "b", [](eng::Runtime& r) { r.create("Quiet"); });
    rt.loadSceneNow(0);
    // Music is also set to play on awake, yet two voices are expected for the two sources: playing
    // a source again must not add another voice.
    rt.find("Music")->get<eng::AudioSource>()->play();
    rt.find("Coin")->get<eng::AudioSource>()->play();
    audio.update(false);
    EXPECT_EQ(audio.voices(), 2u);
    audio.update(true);                 // muted: still playing, at volume 0
    EXPECT_EQ(audio.voices(), 2u);
    // stop() drops the voice at once, with no update() in between.
    rt.find("Music")->get<eng::AudioSource>()->stop();
    EXPECT_EQ(audio.voices(), 1u);
    rt.find("Music")->get<eng::AudioSource>()->play();
    rt.loadSceneNow(1);                 // the scene's sounds end with it
    audio.update(false);
    EXPECT_EQ(audio.voices(), 0u);
    rt.audio = nullptr;
}

// What the game mixes reaches the device: SDL's "disk" driver writes the stream to a file, stereo 16-bit. A coin
// and a hurdle at once are heard, on both sides alike and never clipped, and end by themselves.
TEST(Sound, PlayedSoundsAreMixedIntoTheDevicesStream) {
    const std::string file = ::testing::TempDir() + "splash_mix.raw";
    std::remove(file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    fe::SdlAudio audio;
    bool opened = audio.open();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!opened) GTEST_SKIP() << "SDL's disk audio driver is not there: " << SDL_GetError();
    eng::Runtime rt;
    rt.audio = &audio;
    rt.registerScene(0, "a", [](eng::Runtime& r) {
        r.create("Coin").add<eng::AudioSource>().clip = "coin";
        r.create("Hurdle").add<eng::AudioSource>().clip = "hurdle";
    });
    rt.loadSceneNow(0);
    rt.find("Coin")->get<eng::AudioSource>()->play();
    rt.find("Hurdle")->get<eng::AudioSource>()->play();
    EXPECT_EQ(audio.voices(), 2u);
    // The disk driver writes at the device's pace, and on a busy machine its thread may fall behind: the
    // sounds get up to 20 s to end by themselves (they are well under a second long).
    for (int waited = 0; waited < 20000 && audio.voices() > 0; waited += 50) {
        SDL_Delay(50);
        audio.update(false);
    }
    EXPECT_EQ(audio.voices(), 0u) << "short sounds end by themselves";
    rt.audio = nullptr;
    audio.close();
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    std::copy_n(bytes.data(), s.size() * 2, reinterpret_cast<char*>(s.data()));
    ASSERT_GT(s.size(), 2u * 4096) << "the device took no samples";
    int peak = 0;
    bool same = true;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        peak = std::max(peak, std::abs(int(s[i])));
        same = same && s[i] == s[i + 1];
    }
    EXPECT_TRUE(same) << "both sides carry the same mix";
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, 32767);
    std::remove(file.c_str());
}

}  // namespace
#endif
