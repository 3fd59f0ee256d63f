// The maker's editing: every change to the slide is one step that can be undone and redone, is checked as the
// level file it makes (a step the loader would refuse is refused, with its reason), and is written to the draft
// at once, so the work survives a quit or a crash (the draft is replaced atomically: a kill at any moment
// leaves the last whole draft).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "maker/slide.h"

namespace maker {

class Editor {
public:
    // `draftPath` "": nothing is written. A draft already there is read; a damaged one is moved aside to
    // "<draft>.damaged-N" (named in notice()) and the maker starts afresh.
    explicit Editor(std::string draftPath = "");

    const Slide& slide() const { return slide_; }
    int selected() const { return selected_; }   // the piece the piece buttons act on
    void select(int piece);                      // not a step: clamped to the pieces there are
    // The last refusal or warning, for one line on screen ("" when the last step worked).
    const std::string& notice() const { return notice_; }

    // Steps; each returns whether it was made.
    bool addPiece(PieceKind k);                  // after the selected piece, which it becomes
    bool removePiece();                          // the selected one, with its items (one piece always stays)
    bool lengthBy(int steps);                    // the selected piece's length, by kLengthStep a step
    bool angleBy(int steps);                     // the selected piece's turn or slope, by its step
    bool placeItem(const Item& it);              // a second finish moves the first
    bool moveItem(size_t index, int piece, float along, float side);
    bool removeItem(size_t index);
    bool setScenery(const std::string& park);
    bool setMode(RideMode m);
    bool setName(const std::string& typed);
    bool setWidth(float width);
    bool replace(const Slide& s);                // a whole slide at once (a fresh one, a loaded one)

    bool undo();
    bool redo();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }

    const std::string& draftPath() const { return draftPath_; }
    // Writes the draft now; false (with notice()) when it could not be written.
    bool save();

    static inline constexpr size_t kHistory = 500;   // steps kept for undo

private:
    using History = std::vector<std::pair<Slide, int>>;   // slides and their piece being edited
    bool step(Slide next, int selected);
    bool stepSaying(Slide next, const std::string& line);   // a step, and the line it leaves (when made)
    bool travel(History& from, History& to);
    std::string checked(const Slide& s) const;     // "" or why the loader refuses the slide's level file

    Slide slide_;
    int selected_ = 0;
    History undo_, redo_;
    std::string draftPath_;
    std::string notice_;
};

// Writes `text` to `path` so that the file holds the old text or the new, never a part: a temporary file beside
// it, flushed to the disk, renamed over it, the folder flushed. Returns "" or why it failed.
std::string writeAtomically(const std::string& path, const std::string& text);
// Called after each file the maker writes to the data folder (the browser copies the folder to its storage).
inline std::function<void()> filesWritten;

}  // namespace maker
