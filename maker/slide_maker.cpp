/*
 * Runs the maker's screen: buttons and keys call methods that ask the session's Editor for a
 * change, show its notice, then reload the scene if the slide changed or just redraw the texts.
 * Since a reload starts the screen afresh, whatever must last (selection, lane, open panels, typed
 * name) lives in `session`, and start reads it back. Saving and importing share one path: prove
 * starts a bot's ride, update advances it a little each frame, and finishProof publishes the level
 * or reports why not. While that ride runs, edits to the slide are refused.
 */
#include "maker/slide_maker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/reflect_impl.h"
#include "engine/spline.h"
#include "engine/ui.h"
#include "maker/publish.h"
#include "maker/share.h"
#include "menus/my_level_pick.h"
#include "scenes/course.h"
#include "scenes/level_file.h"
#include "scenes/widgets.h"
#include "shell/keys.h"

namespace maker {

namespace fs = std::filesystem;
using eng::vec3;
namespace keys = shell::keys;

// The strings are the names under which members are registered, separate from the C++ names:
// renaming a member does not rename its entry here.
ENG_REFLECT(SlideMaker, r) {
    r.field("pieces", &SlideMaker::pieces);
    r.field("items", &SlideMaker::items);
    r.field("selected", &SlideMaker::selected);
    r.field("selectedItem", &SlideMaker::selectedItem);
    r.field("notice", &SlideMaker::notice);
    r.field("published", &SlideMaker::published);
    r.field("failure", &SlideMaker::failure);
    r.field("failedAt", &SlideMaker::failedAt);
    r.field("failedPiece", &SlideMaker::failedPiece);
    r.field("progress", &SlideMaker::progress);
    r.field("proving", &SlideMaker::proving);
    r.field("shareCode", &SlideMaker::shareCode);
    r.field("shareLink", &SlideMaker::shareLink);
    r.op("addPiece", &SlideMaker::addPiece);
    r.op("removePiece", &SlideMaker::removePiece);
    r.op("prevPiece", &SlideMaker::prevPiece);
    r.op("nextPiece", &SlideMaker::nextPiece);
    r.op("longer", &SlideMaker::longer);
    r.op("shorter", &SlideMaker::shorter);
    r.op("moreAngle", &SlideMaker::moreAngle);
    r.op("lessAngle", &SlideMaker::lessAngle);
    r.op("prevKind", &SlideMaker::prevKind);
    r.op("nextKind", &SlideMaker::nextKind);
    r.op("setLane", &SlideMaker::setLane);
    r.op("place", &SlideMaker::place);
    r.op("prevItem", &SlideMaker::prevItem);
    r.op("nextItem", &SlideMaker::nextItem);
    r.op("itemForward", &SlideMaker::itemForward);
    r.op("itemBack", &SlideMaker::itemBack);
    r.op("itemLeft", &SlideMaker::itemLeft);
    r.op("itemRight", &SlideMaker::itemRight);
    r.op("removeItem", &SlideMaker::removeItem);
    r.op("nextScenery", &SlideMaker::nextScenery);
    r.op("nextMode", &SlideMaker::nextMode);
    r.op("typeName", &SlideMaker::typeName);
    r.op("typeKey", &SlideMaker::typeKey);
    r.op("nameIdea", &SlideMaker::nameIdea);
    r.op("nameDone", &SlideMaker::nameDone);
    r.op("nameCancel", &SlideMaker::nameCancel);
    r.op("wider", &SlideMaker::wider);
    r.op("narrower", &SlideMaker::narrower);
    r.op("undo", &SlideMaker::undo);
    r.op("redo", &SlideMaker::redo);
    r.op("toggleView", &SlideMaker::toggleView);
    r.op("rideFromStart", &SlideMaker::rideFromStart);
    r.op("rideFromHere", &SlideMaker::rideFromHere);
    r.op("save", &SlideMaker::save);
    r.op("cancelSave", &SlideMaker::cancelSave);
    r.op("share", &SlideMaker::share);
    r.op("closeShare", &SlideMaker::closeShare);
    r.op("openImport", &SlideMaker::openImport);
    r.op("paste", &SlideMaker::paste);
    r.op("closeImport", &SlideMaker::closeImport);
    r.op("back", &SlideMaker::back);
    r.op("newSlide", &SlideMaker::newSlide);
    r.op("newSlideYes", &SlideMaker::newSlideYes);
    r.op("newSlideNo", &SlideMaker::newSlideNo);
}

namespace {

constexpr int kProofFramesPerFrame = 240;   // about 8 s of the bot's ride each frame
// Being a fraction, one press moves an item 3 on a piece of 30 but 20 on a piece of 200.
constexpr float kItemStep = 0.1f;           // of a piece, when an item moves along
constexpr float kSideStep = 0.5f;

// Indexed by the value of PieceKind, so the order must follow the enum.
const char* const kPieceLabels[] = {"Straight", "Curve left", "Curve right", "Drop", "Climb", "Tunnel"};
const char* const kNames[] = {"My slide", "Big Splash", "Twister", "Wave Rider", "Lagoon Run", "Thunder Tube", "Sunset Drop"};

// Counts bytes, and the dots come on top: the result can be n + 3 long.
std::string cut(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(0, n) + "..."; }
std::string whole(float v) { return std::to_string(int(std::lround(v))); }
std::string capital(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
    return s;
}

// The name a level file gives its slide, or `otherwise`.
std::string titleOf(const std::string& levelText, const std::string& otherwise) {
    // Text that does not parse, or that the loader refuses, ends in the catch, so callers get a
    // title for their message without handling errors themselves.
    try {
        return scenes::parseLevel(nlohmann::json::parse(levelText), "shared.json").title;
    } catch (const std::exception&) {
        return otherwise;
    }
}

// Empty when there is no user data directory; sessionEditor passes that on to the Editor as it is.
std::string draftPath() {
    const std::string& dir = scenes::userDataDir();
    return dir.empty() ? std::string() : dir + "/maker/draft.json";
}

}  // namespace

// The Editor lives in the session, so the slide and its undo steps outlast the scene reloads. It
// is made anew if the draft's path has changed, and the selection is reset with it, as the old
// indices belonged to another slide.
Editor& sessionEditor() {
    const std::string path = draftPath();
    if (!session.editor || session.editor->draftPath() != path) {
        session.editor = std::make_unique<Editor>(path);
        session.notice = session.editor->notice();
        session.selected = 0;
        session.selectedItem = -1;
    }
    return *session.editor;
}

// Only stores the code: start opens the import panel for it, and the first press of Paste takes
// it, ahead of the clipboard.
void offerSharedSlide(const std::string& code) {
    offeredCode = code;
    menus::MyLevelPick::askForCode = true;
}

// Runs after each reload of the scene, so it has to bring the editor's selection, the panels and
// the notice back from the session before refresh draws them.
void SlideMaker::start() {
    ed().select(session.selected);
    selectedItem = session.selectedItem;
    if (session.riding) {   // back from a ride: the My levels choice of before it
        session.riding = false;
        // ride overwrote this key with its own level number; without putting it back, My levels
        // would keep pointing at the test ride.
        shell::set(rt(), keys::Mylevel, session.savedMylevel);
    }
    if (menus::MyLevelPick::askForCode || !offeredCode.empty()) session.importing = true;   // "Add a shared slide"
    // Cleared once it has been acted on, or the import panel would open again at each reload after
    // the player closed it.
    menus::MyLevelPick::askForCode = false;
    if (importPanel) importPanel->setActive(session.importing);
    if (importText && !offeredCode.empty()) importText->setText("A slide was shared with you: press Paste to check it and add it");
    if (sharePanel) sharePanel->setActive(session.sharing);
    if (progressPanel) progressPanel->setActive(false);
    notice = session.notice;
    refresh();
}

// Called after a change to the slide. The selection and notice must be in the session before the
// scene loads, because start takes them from there; so callers set selectedItem and call say
// first.
void SlideMaker::changed() {
    session.selected = ed().selected();
    session.selectedItem = selectedItem;
    session.notice = notice;
    rt().loadScene("Maker");
}

// Sets the notice without drawing it: refresh or the reload that follows shows it. An empty line
// clears the notice and is not logged.
void SlideMaker::say(const std::string& line) {
    // At most two lines, each shown safely (a level file's name or a code's reason may hold anything).
    const size_t nl = line.find('\n');
    notice = scenes::printable(cut(line.substr(0, nl), 120));
    if (nl != std::string::npos) notice += "\n" + scenes::printable(cut(line.substr(nl + 1), 120));
    session.notice = notice;
    if (!notice.empty()) rt().log.write("Maker: " + notice);
}

// Copies the editor's state into the fields and redraws the texts, leaving the slide itself alone.
// Each text or panel is optional and skipped when it is not set.
void SlideMaker::refresh() {
    const Slide& s = ed().slide();
    pieces = int(s.pieces.size());
    items = int(s.items.size());
    selected = ed().selected();
    session.selected = selected;
    // An undo may have taken items away: with 3 left, a selection of 5 becomes 2, and with none
    // left it becomes -1, which means no item selected.
    if (selectedItem >= items) selectedItem = items - 1;
    const Piece& p = s.pieces[size_t(selected)];
    const int k = int(p.kind);
    if (pieceText) pieceText->setText(std::string(kPieceLabels[k]) + "  " + std::to_string(selected + 1) + "/" + std::to_string(pieces));
    if (lengthText) lengthText->setText("Length " + whole(p.length));
    if (angleText) angleText->setText(hasAngle(p.kind) ? "Angle " + whole(p.angle) : "No angle");
    const auto& kinds = paletteKinds();
    session.kind = std::clamp(session.kind, 0, int(kinds.size()) - 1);
    const std::string& kind = kinds[size_t(session.kind)];
    if (kindText) kindText->setText(kindLabel(kind));
    if (hintText) {
        const bool placed = std::any_of(s.items.begin(), s.items.end(), [](const Item& i) { return i.kind == "finish"; });
        hintText->setText(kind == "finish" && !placed ? "Where the ride ends; now 5 before the slide's end" : kindHint(kind));
    }
    for (int i = 0; i < 3; ++i)   // the lane chosen stands out
        if (laneButtons[i])
            if (auto* img = laneButtons[i]->get<eng::Image>())
                img->color = i == session.lane ? scenes::widgets::colors::green : scenes::widgets::colors::deep;
    if (itemText) {
        if (selectedItem < 0) itemText->setText(items ? "Items: " + std::to_string(items) : "No items yet");
        else itemText->setText(kindLabel(s.items[size_t(selectedItem)].kind) + " " + std::to_string(selectedItem + 1) + "/" + std::to_string(items));
    }
    if (nameText) nameText->setText(s.name);
    if (keyboard) keyboard->setActive(session.typing);
    if (typedText) typedText->setText(session.typed + "_");
    if (sceneryText) sceneryText->setText(capital(s.scenery));
    if (modeText) modeText->setText(capital(modeName(s.mode)));
    if (newPanel) newPanel->setActive(session.askingNew);
    if (viewText) viewText->setText(session.flyAlong ? "Fly along" : "Orbit");
    if (undoButton) undoButton->get<eng::Button>()->interactable = ed().canUndo();
    if (redoButton) redoButton->get<eng::Button>()->interactable = ed().canRedo();
    if (noticeText) {
        noticeText->setText(notice);
        noticeText->gameObject().setActive(!notice.empty());
    }
    session.selectedItem = selectedItem;
}

void SlideMaker::update() {
    // Keys come first: Escape may drop the proof here, which is why proof_ is tested only
    // afterwards.
    keys();
    followPointer();
    if (!proof_) return;
    // The ride is worked off in slices so that the screen goes on drawing and the ride can be
    // cancelled between them.
    proof_->advance(kProofFramesPerFrame);
    progress = proof_->progress();
    if (progressBar)
        if (auto* img = progressBar->get<eng::Image>()) img->setFill(progress);
    if (progressText) progressText->setText("The bot is riding the slide: " + whole(progress * 100) + "%");
    if (proof_->done()) finishProof();
}

void SlideMaker::keys() {
    const eng::Input& in = rt().input;
    // While a name is being typed the keyboard belongs to it. The return keeps Escape from also
    // closing a panel or leaving the maker.
    if (session.typing) {
        for (unsigned char c : in.typed()) typeKey(c);   // the maker's keys take plain letters, as its own keyboard has
        if (in.keyDown(eng::Key::Backspace)) typeKey(8);
        if (in.keyDown(eng::Key::Enter)) nameDone();
        else if (in.keyDown(eng::Key::Escape)) nameCancel();
        return;
    }
    if (!in.keyDown(eng::Key::Escape)) return;
    // The back key closes what is open over the maker, the one on top first, then leaves for My levels.
    if (proving) cancelSave();
    else if (session.askingNew) newSlideNo();
    else if (session.sharing) closeShare();
    else if (session.importing) closeImport();
    else back();
}

// ---- steps ----

#define MAKER_STEP(call)         \
    do {                         \
        if (proving) return;     \
        bool made = ed().call;   \
        say(ed().notice());      \
        if (made) changed();     \
        else refresh();          \
    } while (0)

void SlideMaker::addPiece(int kind) {
    if (kind < 0 || kind > 5) return;
    // The macro contains a return, so during a proof the method ends here without doing anything.
    // Otherwise the editor's notice is shown whether or not the step was made, but only a step
    // that was made reloads the scene.
    MAKER_STEP(addPiece(PieceKind(kind)));
}
void SlideMaker::removePiece() { MAKER_STEP(removePiece()); }
void SlideMaker::longer() { MAKER_STEP(lengthBy(1)); }
void SlideMaker::shorter() { MAKER_STEP(lengthBy(-1)); }
void SlideMaker::moreAngle() { MAKER_STEP(angleBy(1)); }
void SlideMaker::lessAngle() { MAKER_STEP(angleBy(-1)); }
void SlideMaker::undo() { MAKER_STEP(undo()); }
void SlideMaker::redo() { MAKER_STEP(redo()); }
void SlideMaker::wider() { MAKER_STEP(setWidth(ed().slide().width + 1)); }
void SlideMaker::narrower() { MAKER_STEP(setWidth(ed().slide().width - 1)); }

// Choosing a piece does not change the slide, so there is no reload and it works during a proof
// too. On the first piece this asks for -1, leaving the ends of the range to select.
void SlideMaker::prevPiece() {
    ed().select(ed().selected() - 1);
    refresh();
}
void SlideMaker::nextPiece() {
    ed().select(ed().selected() + 1);
    refresh();
}

void SlideMaker::prevKind() {
    const int n = int(paletteKinds().size());
    // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: with 29
    // kinds, 0 leads to 28.
    session.kind = (session.kind + n - 1) % n;
    refresh();
}
void SlideMaker::nextKind() {
    session.kind = (session.kind + 1) % int(paletteKinds().size());
    refresh();
}
void SlideMaker::setLane(int lane) {
    // 0 is left, 1 the middle and 2 right; place turns this into a distance across the slide.
    session.lane = std::clamp(lane, 0, 2);
    refresh();
}

void SlideMaker::place() {
    if (proving) return;
    const Slide& s = ed().slide();
    const std::string& kind = paletteKinds()[size_t(session.kind)];
    const float half = s.width * 0.5f;
    // The outer lanes keep 1.2 from the edge: a width of 6 gives -1.8, 0 and 1.8. The max stops
    // the lanes from swapping sides on a very narrow slide.
    float side = (float(session.lane) - 1) * std::max(0.0f, half - 1.2f);
    // Scenery has no middle lane: on a width of 6, the left lane puts it at -7 and the other two
    // at 7.
    if (isBeside(kind)) side = session.lane == 0 ? -(half + 4) : half + 4;
    // Along the piece: after the items already on it, spread over it.
    int on = 0;
    for (const Item& it : s.items) on += it.piece == ed().selected();
    // The first item on a piece goes to 0.5, then 0.67 and 0.84; the fourth would be at 1.01 and
    // wraps round to 0.01. This keeps new items from piling up on one spot.
    const float along = std::fmod(0.5f + 0.17f * float(on), 1.0f);
    if (ed().placeItem({kind, ed().selected(), along, side})) {
        // Selects the new item, taken to be the last in the list, before changed stores the
        // selection for the reload.
        selectedItem = int(ed().slide().items.size()) - 1;
        say(ed().notice());
        changed();
        return;
    }
    say(ed().notice());
    refresh();
}

void SlideMaker::prevItem() {
    if (items == 0) return;
    // With nothing selected (-1), this goes to the last item, as it does from the first.
    selectedItem = selectedItem <= 0 ? items - 1 : selectedItem - 1;
    // The selected piece follows the item, so the buttons that work on a piece act where the item
    // stands.
    ed().select(ed().slide().items[size_t(selectedItem)].piece);
    refresh();
}
void SlideMaker::nextItem() {
    if (items == 0) return;
    selectedItem = (selectedItem + 1) % items;
    ed().select(ed().slide().items[size_t(selectedItem)].piece);
    refresh();
}

namespace {
// An item moved along past the end of its piece goes on to the next one (and back).
void along(const Slide& s, const Item& it, float by, int& piece, float& at) {
    piece = it.piece;
    at = it.along + by;
    // From 0.95 a step of 0.1 gives 1.05, which becomes 0.05 on the next piece. The rest is
    // carried over as a fraction, whatever the two lengths. At either end of the slide there is no
    // next piece, so the clamp stops the item there.
    if (at > 1 && piece + 1 < int(s.pieces.size())) {
        ++piece;
        at -= 1;
    } else if (at < 0 && piece > 0) {
        --piece;
        at += 1;
    }
    at = std::clamp(at, 0.0f, 1.0f);
}
}  // namespace

void SlideMaker::moveBy(float alongBy, float sideBy) {
    if (proving || selectedItem < 0) return;
    // A copy, not a reference, so the values handed to moveItem do not depend on the list it is
    // about to change.
    const Item it = ed().slide().items[size_t(selectedItem)];
    int piece;
    float at;
    along(ed().slide(), it, alongBy, piece, at);
    MAKER_STEP(moveItem(size_t(selectedItem), piece, at, it.side + sideBy));
}
void SlideMaker::itemForward() { moveBy(kItemStep, 0); }
void SlideMaker::itemBack() { moveBy(-kItemStep, 0); }
void SlideMaker::itemLeft() { moveBy(0, -kSideStep); }
void SlideMaker::itemRight() { moveBy(0, kSideStep); }
void SlideMaker::removeItem() {
    if (proving || selectedItem < 0) return;
    const size_t i = size_t(selectedItem);
    // Cleared before the step, because changed stores selectedItem for the reload; the index is
    // set aside first. The check for a proof above comes earlier still, so that a refused press
    // keeps the selection.
    selectedItem = -1;
    MAKER_STEP(removeItem(i));
}

void SlideMaker::nextScenery() {
    const auto& parks = scenes::sceneryNames();
    auto at = std::find(parks.begin(), parks.end(), ed().slide().scenery);
    // A park that is not in the list leads to the first one, and the last wraps round to the
    // first.
    const size_t i = at == parks.end() ? 0 : size_t(at - parks.begin() + 1) % parks.size();
    MAKER_STEP(setScenery(parks[i]));
}
void SlideMaker::nextMode() { MAKER_STEP(setMode(RideMode((int(ed().slide().mode) + 1) % 3))); }
void SlideMaker::typeName() {
    if (proving) return;
    session.typing = true;
    session.typed = ed().slide().name;
    // Marks the old name as selected whole, so the first character typed replaces it instead of
    // being added.
    session.typedWhole = true;
    refresh();
}

// Takes keys both from the keyboard, through keys(), and as a registered op; 8 means back. Other
// codes outside printable ASCII are ignored, as are characters once the name has 60 bytes.
void SlideMaker::typeKey(int code) {
    if (!session.typing) return;
    std::string& t = session.typed;
    // The exchange drops the mark on the first key of any sort. If that key is back, the old name
    // stays and loses just its last character.
    if (std::exchange(session.typedWhole, false) && code != 8) t.clear();
    if (code == 8) {   // back: the last whole character
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty()) t.pop_back();
    } else if (code >= 0x20 && code < 0x7f && t.size() < 60) {
        char c = char(code);
        const bool wordStart = t.empty() || t.back() == ' ';
        // Each word gets a capital and then small letters, however it is typed: "wAVE rider"
        // becomes "Wave Rider".
        if (c >= 'a' && c <= 'z' && wordStart) c = char(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z' && !wordStart) c = char(c - 'A' + 'a');
        if (!(c == ' ' && wordStart)) t += c;   // no leading or double spaces
    }
    refresh();
}

void SlideMaker::nameIdea() {
    if (!session.typing) return;
    size_t i = 0;
    while (i < std::size(kNames) && session.typed != kNames[i]) ++i;
    // A name not in the list leaves i at 7, and 8 % 7 is 1, so it leads to "Big Splash" just as
    // "My slide" does. The last name wraps round to the first.
    session.typed = kNames[(i + 1) % std::size(kNames)];
    session.typedWhole = true;
    refresh();
}

void SlideMaker::nameCancel() {
    session.typing = false;
    refresh();
}

void SlideMaker::nameDone() {
    if (!session.typing) return;
    // Must come before the step: the step may reload the scene, and refresh would then show the
    // keyboard again.
    session.typing = false;
    MAKER_STEP(setName(session.typed));
}

#undef MAKER_STEP

void SlideMaker::toggleView() {
    session.flyAlong = !session.flyAlong;
    fly_ = 0;
    refresh();
}

// Asks only when something could be lost: an untouched new slide just gets a message, and one
// already on My levels is replaced at once.
void SlideMaker::newSlide() {
    if (proving || session.typing) return;
    if (ed().slide() == Slide()) {
        say("This is a new slide already.");
        refresh();
        return;
    }
    if (!onMyLevels(levelText(ed().slide())).empty()) {   // kept on My levels as it is: nothing to lose
        newSlideYes();
        return;
    }
    session.askingNew = true;
    if (newText)
        newText->setText("\"" + scenes::printable(ed().slide().name) + "\" is not on My levels yet.\nUndo brings it back while the game is open.");
    refresh();
}

void SlideMaker::newSlideYes() {
    session.askingNew = false;
    // Copied before replace, as the message needs the old name after the slide has changed.
    const std::string before = ed().slide().name;
    selectedItem = -1;
    if (ed().replace(Slide())) {
        say("A new slide. Undo brings back \"" + before + "\".");
        changed();
        return;
    }
    say(ed().notice());
    refresh();
}

void SlideMaker::newSlideNo() {
    session.askingNew = false;
    refresh();
}

// Gives the name of the file that already holds this level, or an empty string when there is none.
std::string SlideMaker::onMyLevels(const std::string& text) const { return alreadyPublished(scenes::userDataDir(), text); }

// ---- ride ----

void SlideMaker::rideFromStart() { ride(false); }
void SlideMaker::rideFromHere() { ride(true); }

// Rides the slide as it stands, without a bot's proof: it writes the level to a file of its own,
// points the My levels choice at that file and loads the game's scene.
void SlideMaker::ride(bool fromHere) {
    if (proving) return;
    const Layout l = layout(ed().slide());
    float start = fromHere ? l.pieceStart[size_t(ed().selected())] : 0;
    // On a path of 100 whose last piece starts at 90, the ride begins at 75. A path shorter than
    // 25 is ridden from its start.
    start = std::min(start, std::max(0.0f, l.length - 25));   // the loader wants 20 ahead of the start
    std::error_code ec;
    // Without a user data directory the ride's file goes to the system's temporary one. Passing
    // `ec` keeps that lookup from throwing.
    const std::string dir = scenes::userDataDir().empty() ? fs::temp_directory_path(ec).string() : scenes::userDataDir();
    const std::string file = dir + "/maker/ride.json";
    if (std::string err = writeAtomically(file, levelText(ed().slide(), start)); !err.empty()) {
        say("The slide could not be ridden: " + err);
        refresh();
        return;
    }
    // The line under the slide spoke of the last step; back from the ride it would be stale.
    say("");
    session.sharing = false;
    session.riding = true;
    // Must be read before the key is overwritten below; start puts it back once `riding` tells it
    // that a ride has ended.
    session.savedMylevel = shell::get(rt(), keys::Mylevel);
    const int level = int(scenes::myLevels().levels.size()) + 1;   // past the page's own levels
    menus::MyLevelPick::chosen = {level, file, true};
    shell::set(rt(), keys::Mode, 6);
    shell::set(rt(), keys::Mylevel, level);
    rt().loadScene("MyGamePlay");
}

// ---- save ----

void SlideMaker::save() {
    if (proving) return;
    const std::string text = levelText(ed().slide());
    if (std::string file = onMyLevels(text); !file.empty()) {
        say(ed().slide().name + " is already on My levels, as it is now (" + file + ").");
        refresh();
        return;
    }
    prove(text, false);
}

// Shared by save and paste. The text is kept and later published as it is, so what lands on My
// levels is exactly what the bot rode, not the slide as it may stand by then.
void SlideMaker::prove(const std::string& text, bool importing) {
    failure.clear();
    // -1 stands for no place and no piece; the results of an earlier try must go, since
    // finishProof sets failedPiece only in some cases.
    failedAt = -1;
    failedPiece = -1;
    provingText_ = text;
    provingImport_ = importing;
    proof_ = std::make_unique<Proof>(text);
    proving = true;
    progress = 0;
    if (progressPanel) progressPanel->setActive(true);
    if (progressText) progressText->setText("The bot is riding the slide: 0%");
    // A proof may be decided as soon as it is made; its result is then shown at once rather than
    // at the next update.
    if (proof_->done()) finishProof();
}

void SlideMaker::cancelSave() {
    if (!proof_) return;
    proof_.reset();
    proving = false;
    if (progressPanel) progressPanel->setActive(false);
    say("Not saved: the bot's ride was stopped");
    refresh();
}

void SlideMaker::finishProof() {
    // Taken out of the member first, so update no longer sees a proof and this one is freed on
    // return, whichever branch is taken.
    std::unique_ptr<Proof> p = std::move(proof_);
    proving = false;
    if (progressPanel) progressPanel->setActive(false);
    if (p->rideable()) {
        // An imported level is named by its own file, because the slide in the editor has nothing
        // to do with it; the editor's name serves only if no title can be read.
        const std::string title = provingImport_ ? titleOf(provingText_, ed().slide().name) : ed().slide().name;
        std::string why;
        const std::string path = publish(scenes::userDataDir(), title, provingText_, why);
        // When publishing fails the import panel stays open, as only the other branch closes it.
        if (path.empty()) {
            say("Not saved: " + why);
        } else {
            published = fs::path(path).filename().string();
            say((provingImport_ ? "Added to My levels: \"" : "Saved to My levels: \"") + title + "\" (" + published + ")");
            session.importing = false;
            if (importPanel) importPanel->setActive(false);
        }
    } else {
        failure = p->why();
        failedAt = p->failedAt();
        // Only for the player's own slide: the distance in an imported level says nothing about
        // the pieces in the editor.
        if (!provingImport_ && failedAt >= 0) {
            failedPiece = layout(ed().slide()).pieceAt(failedAt);
            ed().select(failedPiece);   // the view turns to where the bot failed
        }
        // Pieces are counted from 1 on screen, so failedPiece 2 reads "Kept as a draft (piece
        // 3):", with the reason on the second line that say allows.
        say(std::string(provingImport_ ? "Not added" : "Kept as a draft") +
            (failedPiece >= 0 ? " (piece " + std::to_string(failedPiece + 1) + ")" : "") + ":\n" + failure);
        if (importText && provingImport_) importText->setText(notice);
    }
    refresh();
}

// ---- share and import ----

void SlideMaker::share() {
    if (proving) return;
    shareCode = encodeShare(levelText(ed().slide()));
    // The maker:: is needed because the member shareLink hides the function of the same name
    // inside the class.
    shareLink = pageUrl.empty() ? "" : maker::shareLink(pageUrl, shareCode);
    // What is copied is the full link or code; only the line on the panel is cut to 48. The
    // clipboard function is optional, and without it the panel says "Code:" instead of "Copied:".
    if (writeClipboard) writeClipboard(shareLink.empty() ? shareCode : shareLink);
    if (sharePanel) sharePanel->setActive(true);
    session.sharing = true;
    if (shareText)
        shareText->setText(std::string(writeClipboard ? "Copied: " : "Code: ") + cut(shareLink.empty() ? shareCode : shareLink, 48) +
                           "\n" + std::to_string(shareCode.size()) + " characters");
    say(shareLink.empty() ? "The slide's code is ready to paste" : "The slide's link is ready to paste");
    refresh();
}

void SlideMaker::closeShare() {
    session.sharing = false;
    if (sharePanel) sharePanel->setActive(false);
    say("");   // the code's line goes with its panel
    refresh();
}

void SlideMaker::openImport() {
    session.importing = true;
    if (importPanel) importPanel->setActive(true);
    if (importText) importText->setText("Copy a slide's code or link, then press Paste");
}

void SlideMaker::paste() {
    if (proving) return;
    // The exchange empties the offered code, so it is used once and the next press reads the
    // clipboard. The stored "MakerPaste" text is the last resort, when both are empty.
    std::string text = std::exchange(offeredCode, std::string());
    if (text.empty() && readClipboard) text = readClipboard();
    if (text.empty()) text = rt().prefs().getString("MakerPaste");
    std::string why;
    const std::string level = decodeShare(text, why);
    if (level.empty()) {
        say(why);
        // Shows the notice rather than `why`, since say has made it printable and cut it to
        // length; so say has to come first.
        if (importText) importText->setText(notice);
        refresh();
        return;
    }
    if (std::string file = onMyLevels(level); !file.empty()) {   // the same slide is listed once
        say(titleOf(level, "That slide") + " is already on My levels (" + file + "); nothing was added.");
        if (importText) importText->setText(notice);
        refresh();
        return;
    }
    if (importText) importText->setText("Checking the slide...");
    // The level goes from the code to the bot and on to My levels without passing through the
    // editor, so the player's own draft is not replaced.
    prove(level, true);
}

void SlideMaker::closeImport() {
    session.importing = false;
    if (importPanel) importPanel->setActive(false);
}

void SlideMaker::back() {
    // Stops a running proof first, so the player's return to the menu does not leave one half
    // done.
    if (proof_) cancelSave();
    shell::set(rt(), keys::selectionopen, 0);
    shell::set(rt(), keys::myselectionopen, 1);   // the menu opens on the My levels page
    rt().loadScene("Main Menu");
}

}  // namespace maker
