/*
 * Keeps one slide being edited, together with lists of earlier and undone slides. An edit copies
 * the slide, changes the copy and hands it to step, which drops it if nothing changed, has the
 * level loader check it, puts the old slide on the undo list, empties the redo list and saves the
 * draft. Undo and redo swap whole slides between the two lists, so no edit needs code to reverse
 * it. Refusals and warnings reach the screen through notice_. The selected piece must stay a valid
 * index into the pieces, which is why it is stored beside each slide and clamped after a step.
 */
#include "maker/editor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "scenes/level_file.h"

namespace maker {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// A single write may take only part of the text, so the loop goes on from what is done; a call
// interrupted by a signal is repeated. A result of zero counts as failure, since retrying it could
// loop for ever.
bool writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

constexpr size_t kMaxDraftBytes = 4 << 20;

// The loader's reason for refusing the slide's file, in the maker's words: what is wrong and what to do.
std::string inPlayersWords(const std::string& why) {
    // These patterns follow the wording of the loader's messages: if that wording changes, the
    // text falls through to the general line at the end. The first one is anchored at the start,
    // which works because checked() has already cut off the "slide: " prefix.
    std::smatch m;
    static const std::regex tooShort(R"(^path: is ([0-9.]+) long; a slide needs at least ([0-9.]+))");
    // The re delimiter is needed because the pattern itself holds a bracket followed by a quote,
    // which would end a plain raw string.
    static const std::regex ofKind(R"re(the level would hold more than ([0-9]+) of kind "([a-z0-9]+)")re");
    static const std::regex tooMuch(R"(more than a ride can carry: its kinds take ([0-9.]+)%)");
    static const std::regex tooMany(R"(the level would hold more than ([0-9]+) items)");
    if (std::regex_search(why, m, tooShort))
        return "The slide is " + m[1].str() + " long; it needs at least " + m[2].str() + ". Add a piece or make one longer.";
    if (std::regex_search(why, m, ofKind))
        return "A slide holds at most " + m[1].str() + " of \"" + kindLabel(m[2].str()) + "\". Take one away to place another.";
    if (std::regex_search(why, m, tooMuch))
        return "That is more than a ride can carry (its items would take " + m[1].str() + "% of it). Take some items away first.";
    if (std::regex_search(why, m, tooMany)) return "A slide holds at most " + m[1].str() + " items. Take one away to place another.";
    return "That step would make a slide the game cannot ride (" + why + ").";
}

// Nothing on the slide lies past the finish: an item put there goes just before it, and a finish put before
// items goes just past the last of them. Returns the line that says so, or "".
std::string keepBeforeFinish(Slide& s, size_t index) {
    const Layout l = layout(s);
    Item& it = s.items[index];
    const float at = l.at(it.piece, it.along);
    if (beforeFinish(it.kind)) {
        // With the finish at 50, an item at 48 stays, while one at 49.5 is put at 49. The lower
        // bound of 0 keeps the item on the slide when the finish is less than 1 from the start.
        const float end = finishAt(s, l);
        if (at <= end - 1) return "";
        l.put(std::max(0.0f, end - 1), it);
        return "Nothing goes past the finish, so the " + kindLabel(it.kind) + " is just before it.";
    }
    if (it.kind != "finish") return "";
    // -1 means that no item has to come before the finish. With the last one at 30, a finish at
    // 30.5 moves to 31; on a slide 31 long it stops at 30.5 instead, so as not to run off the end.
    float last = -1;
    for (const Item& other : s.items)
        if (beforeFinish(other.kind)) last = std::max(last, l.at(other.piece, other.along));
    if (last < 0 || at >= last + 1) return "";
    l.put(std::min(l.length - 0.5f, last + 1), it);
    return "The finish goes after everything on the slide, so it is just past the last item.";
}

}  // namespace

std::string writeAtomically(const std::string& path, const std::string& text) {
    const fs::path p(path);
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, opening the temporary file
    // fails and reports it.
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    const std::string tmp = path + ".new";
    // O_TRUNC clears what an interrupted save may have left under this name, and O_NOFOLLOW makes
    // the open fail if the name is a symbolic link. The file can be read and written by its owner
    // only.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errnoText("cannot write " + tmp, errno);
    // The flush has to come before the rename; otherwise a power cut could leave the new name on a
    // file whose contents never reached the disk.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // Kept now because close and unlink may change errno; if the rename is what fails, its own
    // code is taken below.
    int err = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        if (ok) err = errno;
        ::unlink(tmp.c_str());
        return errnoText("cannot write " + path, err);
    }
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);   // the rename itself on the disk; a folder that cannot be flushed still holds the file
        ::close(dfd);
    }
    if (filesWritten) filesWritten();
    return "";
}

Editor::Editor(std::string draftPath) : draftPath_(std::move(draftPath)) {
    if (draftPath_.empty()) return;
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link to nothing counts as a draft here
    // and is then refused as not being a file.
    if (!fs::exists(fs::symlink_status(draftPath_, ec))) return;
    std::string why;
    try {
        if (!fs::is_regular_file(fs::symlink_status(draftPath_, ec))) throw std::runtime_error("draft: is not a file");
        // On failure file_size returns the largest possible value, so a size that cannot be read
        // is refused here too.
        if (fs::file_size(draftPath_, ec) > kMaxDraftBytes) throw std::runtime_error("draft: is larger than 4 MiB");
        std::ifstream in(draftPath_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Slide s = readDraft(json::parse(text.str()));
        // A draft has to pass the same check as a step, and slide_ is assigned only after it, so a
        // refused draft leaves the fresh slide untouched.
        if (std::string refused = checked(s); !refused.empty()) throw std::runtime_error(refused);
        slide_ = std::move(s);
        return;
    } catch (const std::exception& e) {
        why = e.what();
    }
    // Keep the damaged draft for whoever wants it back, and start afresh.
    for (int n = 1; n < 1000; ++n) {
        std::string aside = draftPath_ + ".damaged-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        fs::rename(draftPath_, aside, ec);
        notice_ = scenes::printable("The saved draft could not be read (" + scenes::cutText(why, 120) + "); it was kept as " +
                                    fs::path(aside).filename().string() + " and a new slide started");
        return;
    }
    notice_ = "The saved draft could not be read; a new slide started";
}

// Needs at least one piece, as clamp is undefined when its upper bound is below its lower one. The
// choice is not undoable by itself, but the next step records it with the slide it replaces.
void Editor::select(int piece) { selected_ = std::clamp(piece, 0, int(slide_.pieces.size()) - 1); }

// Builds the level file in memory and lets the game's loader judge it, so the maker keeps no
// second set of rules. Only a LevelError becomes a reason; another exception passes through to the
// caller.
std::string Editor::checked(const Slide& s) const {
    try {
        scenes::parseLevel(levelJson(s), "slide");
        return "";
    } catch (const scenes::LevelError& e) {
        std::string why = e.what();
        if (why.rfind("slide: ", 0) == 0) why = why.substr(7);
        return why;
    }
}

bool Editor::step(Slide next, int selected) {
    // An edit that changes nothing, such as lengthening a piece already at its limit, takes no
    // place in the history and leaves the redo list alone.
    if (next == slide_) {
        notice_.clear();
        return false;
    }
    if (std::string refused = checked(next); !refused.empty()) {
        notice_ = inPlayersWords(refused);
        return false;
    }
    undo_.push_back({std::move(slide_), selected_});
    // The 501st entry pushes out the oldest.
    if (undo_.size() > kHistory) undo_.erase(undo_.begin());
    redo_.clear();
    slide_ = std::move(next);
    selected_ = std::clamp(selected, 0, int(slide_.pieces.size()) - 1);
    // Cleared before saving, so that a warning from save() remains. A failed save does not take
    // the step back.
    notice_.clear();
    save();
    return true;
}

bool Editor::stepSaying(Slide next, const std::string& line) {
    const bool made = step(std::move(next), selected_);
    // A refusal keeps its own notice. An item dragged past the finish again may land exactly where
    // it was: step then returns false with an empty notice, and the line still tells the player
    // why it did not move.
    if (made || notice_.empty()) notice_ = line;   // also when the item was already as close as it goes
    return made;
}

bool Editor::addPiece(PieceKind k) {
    Slide s = slide_;
    if (s.pieces.size() >= kMaxPieces) {
        notice_ = "The slide has " + std::to_string(kMaxPieces) + " pieces, as many as it can hold.";
        return false;
    }
    float total = 0;
    for (const Piece& p : s.pieces) total += p.length;
    Piece piece = defaultPiece(k);
    if (total + piece.length > kMaxSlideLength) {
        notice_ = "That would make the slide longer than " + std::to_string(int(kMaxSlideLength)) + ", the most it can be.";
        return false;
    }
    // With piece 2 selected the new one becomes piece 3, and items on the old piece 3 move to 4.
    // Without this shift they would end up on the new piece.
    const int at = selected_ + 1;
    s.pieces.insert(s.pieces.begin() + at, piece);
    for (Item& it : s.items)
        if (it.piece >= at) ++it.piece;
    return step(std::move(s), at);
}

bool Editor::removePiece() {
    if (slide_.pieces.size() <= 1) {
        notice_ = "A slide keeps at least one piece. Add another before taking this one away.";
        return false;
    }
    Slide s = slide_;
    const int at = selected_;
    s.pieces.erase(s.pieces.begin() + at);
    // The removed piece's items must go before the others are renumbered: when piece 2 is removed,
    // items on piece 3 become items on 2 and would otherwise be erased as well.
    std::erase_if(s.items, [&](const Item& it) { return it.piece == at; });
    for (Item& it : s.items)
        if (it.piece > at) --it.piece;
    return step(std::move(s), at - 1 < 0 ? 0 : at - 1);
}

bool Editor::lengthBy(int steps) {
    Slide s = slide_;
    Piece& p = s.pieces[size_t(selected_)];
    float total = 0;
    for (const Piece& q : s.pieces) total += q.length;
    float want = std::clamp(p.length + float(steps) * kLengthStep, kMinPieceLength, kMaxPieceLength);
    // The piece's old length is taken out before the new one is added: in a total of 100, a piece
    // going from 10 to 12 is tested as 102.
    if (total - p.length + want > kMaxSlideLength) {
        notice_ = "That would make the slide longer than " + std::to_string(int(kMaxSlideLength)) + ", the most it can be.";
        return false;
    }
    p.length = want;
    return step(std::move(s), selected_);
}

bool Editor::angleBy(int steps) {
    Slide s = slide_;
    Piece& p = s.pieces[size_t(selected_)];
    if (!hasAngle(p.kind)) {
        // A new kind of piece without an angle would be called a straight piece here unless it
        // gets its own words.
        notice_ = std::string(p.kind == PieceKind::Tunnel ? "A tunnel" : "A straight piece") + " has no angle to change.";
        return false;
    }
    p.angle = std::clamp(p.angle + float(steps) * angleStep(p.kind), minAngle(p.kind), maxAngle(p.kind));
    return step(std::move(s), selected_);
}

bool Editor::placeItem(const Item& it) {
    const auto& kinds = paletteKinds();
    if (std::find(kinds.begin(), kinds.end(), it.kind) == kinds.end()) {
        notice_ = "There is no item called \"" + scenes::printable(scenes::cutText(it.kind, 40)) + "\".";
        return false;
    }
    if (slide_.items.size() >= kMaxItems) {
        notice_ = "The slide has " + std::to_string(kMaxItems) + " items, as many as it can hold.";
        return false;
    }
    Slide s = slide_;
    Item item = it;
    item.piece = std::clamp(item.piece, 0, int(s.pieces.size()) - 1);
    item.along = std::clamp(item.along, 0.0f, 1.0f);
    item.side = std::clamp(item.side, -60.0f, 60.0f);
    // The old finish goes before the new one is added, so there is one finish and the new item is
    // the last in the list, the index passed on below.
    if (item.kind == "finish") std::erase_if(s.items, [](const Item& i) { return i.kind == "finish"; });
    s.items.push_back(item);
    const std::string line = keepBeforeFinish(s, s.items.size() - 1);
    return stepSaying(std::move(s), line);
}

// Only the moved item gives way: an ordinary item stops short of the finish, and a finish stops
// past the last item.
bool Editor::moveItem(size_t index, int piece, float along, float side) {
    if (index >= slide_.items.size()) {
        notice_ = "That item is no longer on the slide.";
        return false;
    }
    Slide s = slide_;
    Item& it = s.items[index];
    it.piece = std::clamp(piece, 0, int(s.pieces.size()) - 1);
    it.along = std::clamp(along, 0.0f, 1.0f);
    it.side = std::clamp(side, -60.0f, 60.0f);
    const std::string line = keepBeforeFinish(s, index);
    return stepSaying(std::move(s), line);
}

bool Editor::removeItem(size_t index) {
    if (index >= slide_.items.size()) {
        notice_ = "That item is no longer on the slide.";
        return false;
    }
    Slide s = slide_;
    // Later items move down one place, so an index a caller holds for one of them no longer fits.
    s.items.erase(s.items.begin() + long(index));
    return step(std::move(s), selected_);
}

bool Editor::setScenery(const std::string& park) {
    const auto& parks = scenes::sceneryNames();
    if (std::find(parks.begin(), parks.end(), park) == parks.end()) {
        notice_ = "There is no park called \"" + scenes::printable(scenes::cutText(park, 40)) + "\".";
        return false;
    }
    Slide s = slide_;
    s.scenery = park;
    return step(std::move(s), selected_);
}

bool Editor::setMode(RideMode m) {
    Slide s = slide_;
    s.mode = m;
    return step(std::move(s), selected_);
}

bool Editor::setName(const std::string& typed) {
    Slide s = slide_;
    s.name = cleanName(typed);
    if (s.name.empty()) s.name = "My slide";
    return step(std::move(s), selected_);
}

bool Editor::setWidth(float width) {
    Slide s = slide_;
    s.width = std::clamp(width, 3.0f, 20.0f);
    return step(std::move(s), selected_);
}

bool Editor::replace(const Slide& next) { return step(next, 0); }

// Undo and redo: the slide now goes on one list, the last of the other comes back.
bool Editor::travel(History& from, History& to) {
    // The current slide must be put away before it is overwritten. The slides are not checked
    // again, since each was the current slide once. An entry leaves one list as another joins the
    // other, so both together stay within kHistory.
    if (from.empty()) return false;
    to.push_back({std::move(slide_), selected_});
    std::tie(slide_, selected_) = std::move(from.back());
    from.pop_back();
    notice_.clear();
    save();
    return true;
}

bool Editor::undo() { return travel(undo_, redo_); }
bool Editor::redo() { return travel(redo_, undo_); }

bool Editor::save() {
    if (draftPath_.empty()) return true;
    // The replace handler swaps invalid UTF-8 in the slide's texts for a replacement character,
    // where the default would throw and lose the save.
    std::string err = writeAtomically(draftPath_, draftJson(slide_).dump(1, ' ', false, json::error_handler_t::replace) + "\n");
    if (!err.empty()) {
        notice_ = "The draft could not be saved (" + scenes::printable(err) + "); the slide is kept while the maker is open";
        return false;
    }
    return true;
}

}  // namespace maker
