/*
 * Tells the player about save trouble by polling the preference store every frame. Each update
 * does at most one thing: report a new failure, report what opening the save lost, or close a
 * panel whose time is up. hideAt_ holds the closing time and doubles as the state, negative
 * meaning hidden.
 */
#include "shell/save_notice.h"

#include "engine/reflect_impl.h"
#include "shell/keys.h"

namespace shell {

ENG_REFLECT(SaveNotice, r) {
    r.field("panel", &SaveNotice::panel);
    r.field("title", &SaveNotice::title);
    r.field("reason", &SaveNotice::reason);
    r.field("seconds", &SaveNotice::seconds);
    r.field("shownFailures", &SaveNotice::shownFailures);
    r.field("lossShown", &SaveNotice::lossShown);
}

namespace {

// What a key of the save stands for, in the player's words; "" for a key the game does not know.
std::string keyWords(const std::string& key) {
    static const struct { const char* key; const char* words; } known[] = {
        {keys::coinscore.name, "your coins"},
        {keys::balloonscore.name, "your balloons"},
        {keys::levelcomplete.name, "Classic levels completed"},
        {keys::levelcomplete2.name, "Race levels completed"},
        {keys::levelcomplete3.name, "Boat levels completed"},
        {keys::levelcomplete4.name, "Dolphin levels completed"},
        {keys::levelcomplete5.name, "Modern levels completed"},
        {keys::Mylevelcomplete.name, "My levels completed"},
        {keys::Char1.name, "character 2"},
        {keys::Char2.name, "character 3"},
        {keys::SelectTube.name, "the tube picked"},
        {keys::SelectChar.name, "the rider picked"},
        {keys::PolicyAccepted.name, "the ads consent"},
        {keys::isVolume.name, "the sound setting"},
        {keys::Tutorial.name, "the tutorial seen"},
    };
    for (const auto& k : known)
        if (key == k.key) return k.words;
    // Tube keys are matched from 2 up to kTubes, so the key of tubeOwned(3) gives "tube 3".
    for (int tube = 2; tube <= kTubes; ++tube)
        if (key == tubeOwned(tube).name) return "tube " + std::to_string(tube);
    return "";
}

}  // namespace

std::string describeLoss(const eng::SaveLoss& loss) {
    switch (loss.kind) {
    case eng::SaveLoss::None:
        return "";
    case eng::SaveLoss::Fresh:
        return "The save could not be read, so a new game starts.";
    case eng::SaveLoss::Journal:
        return "The save's last changes were damaged or missing; the latest progress may be gone.";
    case eng::SaveLoss::Reset: {
        std::string words;
        int other = 0;
        for (const std::string& key : loss.keys) {
            const std::string w = keyWords(key);
            // Unknown keys are only counted, so raw key names never reach the player. Coinscore,
            // Char1 and one unknown key give "your coins, character 2, one other entry".
            if (w.empty()) ++other;
            else words += (words.empty() ? "" : ", ") + w;
        }
        if (other) words += (words.empty() ? "" : ", ") + std::string(other == 1 ? "one other entry" : "other entries");
        // Reached only when loss.keys is empty, since even an unknown key adds words.
        if (words.empty()) return "A damaged entry of the save was dropped; everything else was kept.";
        return "Part of the save was damaged and reset: " + words + ". Everything else was kept.";
    }
    }
    return "";
}

// The title may be unset, but reason and panel must be set. A call while the panel is up replaces
// its text and restarts the time.
void SaveNotice::show(const std::string& heading, const std::string& text) {
    if (title)
        if (auto* t = title->get<eng::Text>()) t->setText(heading);
    if (auto* t = reason->get<eng::Text>()) t->setText(text);
    panel->setActive(true);
    // Real time lets the notice close while game time is stopped: shown at 20 with seconds at 8,
    // it closes at 28.
    hideAt_ = rt().time.realtime + seconds;
}

void SaveNotice::update() {
    const eng::PrefStore& prefs = rt().prefs();
    const bool hidden = hideAt_ < 0;
    // Catching up to the current count folds several failures into one notice: from 2 to 5 shows
    // once. The loss branch waits for a hidden panel, so it never replaces a failure notice.
    if (prefs.failures() > shownFailures && !prefs.problem().empty()) {
        // Saving failed again since the notice last said so: say it now, over anything else on show.
        shownFailures = prefs.failures();
        show("Progress will not be saved", prefs.problem());
    } else if (hidden && !lossShown && prefs.loss().kind != eng::SaveLoss::None) {
        lossShown = true;
        show("Some saved progress was lost", describeLoss(prefs.loss()));
    } else if (!hidden && rt().time.realtime >= hideAt_) {
        hideAt_ = -1;
        panel->setActive(false);
    }
}

}  // namespace shell
