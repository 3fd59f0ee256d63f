// SlideMaker (on "Maker" in the maker's scene): the maker's buttons, one operation each, over an Editor whose
// draft lives in the data folder; the 3D slide under "Course" rebuilt after each step; a camera that orbits the
// piece being edited or flies along the slide; Ride (from the start or from the piece being edited, with the
// player's tube and rider, back to the maker afterwards); Save to My levels (the bot's proof with a progress
// bar, then the file in the levels folder, or the draft kept with where and why the bot failed); Share (the code
// and the link) and Add a shared slide (a code or a link read from the clipboard; the same checks and the bot).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/runtime.h"
#include "engine/script.h"
#include "maker/editor.h"
#include "maker/proof.h"

namespace eng {
class SplinePath;
}

namespace maker {

// What the maker keeps across its scene's loads for the launch: the piece being edited, the view, and how it
// was left for a ride.
struct Session {
    int selected = 0;
    bool flyAlong = false;
    bool importing = false;      // opened by "Add a shared slide"
    bool riding = false;         // a ride from the maker: the menu sends the player back here
    int savedMylevel = 0;        // the My levels choice from before the ride, given back afterwards
    int kind = 0;                // the palette entry shown
    int lane = 1;                // 0 left, 1 middle, 2 right
    int selectedItem = -1;
    float orbit = 0;             // the orbiting camera's angle
    bool sharing = false;        // the share panel is open
    bool typing = false;         // the name's keyboard is open
    std::string typed;           // the name as typed so far
    bool typedWhole = false;     // the name is as it was: a first character typed replaces it, as a chosen text
    bool askingNew = false;      // "New slide" asks first
    std::string notice;          // the line shown under the slide
    std::unique_ptr<Editor> editor;   // the slide and its history, for the launch
};
inline Session session;
// The session's editor on the data folder's draft (a new one when the data folder changed).
Editor& sessionEditor();
// Builds the slide being made under `parent`: its course and its park, as a ride would show them.
void buildSlideView(eng::Runtime& rt, eng::GameObject& parent, const Slide& s);

// Where the clipboard is, when the front end has one: text to paste, and a place for a code to copy. Without
// one, pasting reads the text preference "MakerPaste" (a scenario writes it with `prefs MakerPaste CODE`).
inline std::function<std::string()> readClipboard;
inline std::function<void(const std::string&)> writeClipboard;
// A code the game was opened with (the browser's share link): the maker offers it on its "Add a shared slide"
// panel, and Paste takes it.
inline std::string offeredCode;
void offerSharedSlide(const std::string& code);   // at launch: the menu opens the maker, which offers it
// The page's address in the browser ("" on the desktop): Share makes a link to it with the code.
inline std::string pageUrl;

class SlideMaker : public eng::Script {
    ENG_SCRIPT(SlideMaker)
public:
    // Wired by the scene.
    eng::Ref<eng::GameObject> course, camera;
    eng::Ref<eng::Text> pieceText, lengthText, angleText, kindText, hintText, itemText, noticeText, nameText;
    eng::Ref<eng::GameObject> laneButtons[3];
    eng::Ref<eng::Text> sceneryText, modeText, viewText;
    eng::Ref<eng::GameObject> undoButton, redoButton;
    eng::Ref<eng::GameObject> progressPanel, progressBar;
    eng::Ref<eng::Text> progressText;
    eng::Ref<eng::GameObject> sharePanel, importPanel;
    eng::Ref<eng::Text> shareText, importText;
    eng::Ref<eng::GameObject> keyboard, newPanel;
    eng::Ref<eng::Text> typedText, newText;

    // What the dump shows.
    int pieces = 0, items = 0, selected = 0, selectedItem = -1;
    std::string notice;          // the last refusal, failure or success, one line
    std::string published;       // the file name of the last slide published or imported
    std::string failure;         // why the last proof failed ("" when it did not)
    float failedAt = -1;         // where along the path
    int failedPiece = -1;        // on which piece (from 0)
    float progress = 0;          // the proof's progress, 0..1
    bool proving = false;
    std::string shareCode, shareLink;

    void start() override;
    void refresh();              // labels and the dump's fields from the slide (the scene calls it once built)
    // Where item `index` shows on the screen (0..1 across and up) for a screen of that shape; false when it is
    // behind the camera. A pointer put down there and lifted takes the item away; dragged, it moves the item.
    bool screenOf(size_t index, float aspect, eng::vec2& out);
    void update() override;
    void lateUpdate() override;

    // Pieces: add one of a kind (0 straight, 1 curve left, 2 curve right, 3 drop, 4 climb, 5 tunnel).
    void addPiece(int kind);
    void removePiece();
    void prevPiece();
    void nextPiece();
    void longer();
    void shorter();
    void moreAngle();
    void lessAngle();
    // Items: the palette entry, the lane across the slide, placing one on the piece being edited; choosing a
    // placed item, moving it along and across, removing it.
    void prevKind();
    void nextKind();
    void setLane(int lane);
    void place();
    void prevItem();
    void nextItem();
    void itemForward();
    void itemBack();
    void itemLeft();
    void itemRight();
    void removeItem();
    // The slide's park, mode, name and width.
    void nextScenery();
    void nextMode();
    // The name, on the maker's own keyboard (touch, mouse or keys alike): open it, type a key (a character's
    // code; 8 takes the last character back), take a suggestion, keep the name (one step) or leave it as it was.
    void typeName();
    void typeKey(int code);
    void nameIdea();
    void nameDone();
    void nameCancel();
    void wider();
    void narrower();
    // A new slide: asked first unless the slide is new already or on My levels as it is; made as one step, so
    // Undo brings the slide before it back.
    void newSlide();
    void newSlideYes();
    void newSlideNo();
    // History, view, ride, save, share, import.
    void undo();
    void redo();
    void toggleView();
    void rideFromStart();
    void rideFromHere();
    void save();
    void cancelSave();
    void share();
    void closeShare();
    void openImport();
    void paste();
    void closeImport();
    void back();

private:
    void changed();              // after a step: the scene again, the slide built anew
    void moveBy(float along, float side);   // the item chosen: along the slide (a share of its piece) and across
    void followPointer();        // the scene pointer: a tap on an item takes it away, a drag moves it
    int itemAt(eng::vec2 at, float aspect);
    void dropAt(size_t index, eng::vec2 at, float aspect);
    eng::SplinePath* builtPath();
    void ride(bool fromHere);
    void prove(const std::string& text, bool importing);
    void finishProof();
    void say(const std::string& line);
    void keys();                 // a real keyboard: the name's field while it is open, Escape as the back key
    std::string onMyLevels(const std::string& text) const;   // the file in levels/ holding that text, or ""

    Editor& ed() { return sessionEditor(); }   // the session's, also before start() has run
    std::unique_ptr<Proof> proof_;
    std::string provingText_;
    bool provingImport_ = false;
    float fly_ = 0;
    bool pointerHeld_ = false, pointerMoved_ = false;
    eng::vec2 pressedAt_{0.0f};
    int grabbed_ = -1;           // the item under the pointer when it went down
};

}  // namespace maker
