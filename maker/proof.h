// The proof that a slide can be ridden: its level file goes through the loader's checks (those of
// --check-level), then the autoplay bot rides it headless on a scratch data folder, a few frames at a time so
// that the maker can show the progress, faster than real time. A slide the bot cannot finish is not rideable,
// and the proof says where along the path and why (it fell off, or barriers or hurdles it could not pass).
#pragma once
#include <memory>
#include <string>

#include "bot/autoplay.h"

namespace eng {
class Runtime;
}

namespace maker {

class Proof {
public:
    enum class State { Riding, Rideable, Refused, NotFinished };

    explicit Proof(const std::string& levelText, const bot::Options& opt = {});
    ~Proof();
    Proof(const Proof&) = delete;
    Proof& operator=(const Proof&) = delete;

    // Rides up to `frames` more frames (the proof's runtime is current only meanwhile); until the end.
    void advance(int frames);
    void finish();

    State state() const { return state_; }
    bool done() const { return state_ != State::Riding; }
    bool rideable() const { return state_ == State::Rideable; }
    float progress() const;              // 0..1: how far along the path the bot has come
    const std::string& why() const { return why_; }   // a refusal's or a failure's reason, one line
    float failedAt() const { return failedAt_; }       // the distance along the path of a failure, -1 for none
    float length() const { return length_; }           // the path's length (the file's own)
    double rideSeconds() const { return rideSeconds_; }   // game seconds of the bot's ride
    int frames() const { return frames_; }

private:
    void end(State s, std::string why);

    State state_ = State::Riding;
    std::string why_;
    std::string dir_;
    std::unique_ptr<eng::Runtime> rt_;
    std::unique_ptr<bot::Pilot> pilot_;
    bot::Options opt_;
    float length_ = 0, at_ = 0, failedAt_ = -1;
    float lastBarrierAt_ = -1, lastHurdleAt_ = -1;
    int health_ = 0, lives_ = 0, frames_ = 0;
    double rideSeconds_ = 0;
};

}  // namespace maker
