/*
 * Builds the scene in which a slide is made: camera, sun, the course in 3D, and a canvas of
 * buttons that drive one SlideMaker script. buildMakerScene creates the script first, then hands
 * it to one builder for each region of the screen. A builder lays out its buttons, binds each to
 * the script by the name of an operation, and stores in the script pointers to the texts, buttons
 * and panels that change later. What must outlast a rebuild of the scene, such as the notice and
 * which panels are open, is read from the shared session.
 */
#include "maker/maker_scene.h"

#include <string>
#include <utility>

#include "engine/runtime.h"
#include "maker/slide_maker.h"
#include "menus/my_level_pick.h"
#include "scenes/widgets.h"

namespace maker {

using namespace scenes::widgets;
using eng::GameObject;
using eng::vec3;

namespace {

// A value between two buttons: "-" and "+" (a length, an angle) or "<" and ">" (a choice among several).
eng::Text& valueRow(eng::Runtime& rt, const std::string& name, GameObject& parent, vec2 mn, vec2 mx, SlideMaker& m,
                    const char* lessOp, const char* moreOp, const char* less, const char* more, vec4 color) {
    // The row is a parent without a colour, so the three parts below are placed in fractions of
    // the row, not of the panel: the value takes 0.25 to 0.75, between buttons that end at 0.24
    // and start at 0.76.
    GameObject& row = rect(rt, name, parent, mn, mx);
    // Compares the characters, not the pointers. The result only picks the names of the button
    // objects, Prev and Next or Less and More; what a press does comes from lessOp and moreOp.
    const bool choice = std::string(less) == "<";
    button(rt, choice ? "Prev" : "Less", row, vec2(0, 0), vec2(0.24f, 1), less, color).click(m, lessOp);
    // Starts empty. The callers keep the address of the returned text in the script, so the value
    // can change without rebuilding the row.
    eng::Text& t = label(rt, "Value", row, vec2(0.25f, 0), vec2(0.75f, 1), "", colors::white, 0.42f);
    button(rt, choice ? "Next" : "More", row, vec2(0.76f, 0), vec2(1, 1), more, color).click(m, moreOp);
    return t;
}

// Shared by the four bars and side panels. The last number is the opacity, below 1 so that the
// course still shows through.
const vec4 kBar{0.04f, 0.07f, 0.16f, 0.72f};

// Declared ahead because buildMakerScene stands above the definitions. Both blocks belong to the
// same unnamed namespace, so a changed signature must be changed in both places.
void topBar(eng::Runtime& rt, GameObject& cv, SlideMaker& m);
void piecePanel(eng::Runtime& rt, GameObject& cv, SlideMaker& m);
void itemPanel(eng::Runtime& rt, GameObject& cv, SlideMaker& m);
void bottomBar(eng::Runtime& rt, GameObject& cv, SlideMaker& m);
void overlays(eng::Runtime& rt, GameObject& cv, SlideMaker& m);
void keyboard(eng::Runtime& rt, GameObject& cv, SlideMaker& m);

}  // namespace

// Ties the index and the name "Maker" to the builder, so the builder runs when the scene is opened
// and not here.
void registerMaker(eng::Runtime& rt) { rt.registerScene(kMakerSceneIndex, "Maker", buildMakerScene); }

void buildMakerScene(eng::Runtime& rt) {
    // The exchange reads the flag and lowers it in one step, so the reset happens once for each
    // opening from My levels. A later build finds the flag down and keeps the notice and the open
    // panels.
    if (std::exchange(menus::MyLevelPick::openedAnew, false)) {
        // Opened anew from My levels: the lines and panels of an earlier visit belong to it.
        session.notice.clear();
        // session.importing is left as it is, so a value set before the scene opened still decides
        // in overlays() whether the import panel shows.
        session.sharing = session.typing = session.askingNew = false;
    }
    // The editor is fetched by reference, not made here, and the course below is built from the
    // slide it holds at this moment.
    Editor& editor = sessionEditor();
    GameObject& cam = rt.create("Main Camera");
    cam.add<eng::Camera>().clearColor = colors::sky;
    cam.transform.localPosition = {30, 25, -20};
    auto& sun = rt.create("Sun").add<eng::Light>();
    sun.kind = eng::Light::Kind::Directional;
    GameObject& course = rt.create("Course");
    buildSlideView(rt, course, editor.slide());

    GameObject& maker = rt.create("Maker");
    auto& m = maker.add<SlideMaker>();
    // The script gets plain pointers to the course and the camera, which are objects of this same
    // scene.
    m.course = &course;
    m.camera = &cam;
    m.selectedItem = session.selectedItem;   // a button pressed before the script's first frame sees the session
    m.notice = session.notice;

    GameObject& cv = canvas(rt, "Canvas", eng::Canvas::RenderMode::Overlay);
    topBar(rt, cv, m);
    piecePanel(rt, cv, m);
    itemPanel(rt, cv, m);
    bottomBar(rt, cv, m);
    overlays(rt, cv, m);
    // Comes after all the builders: many labels are made with empty text, and the pointers to them
    // are set only as topBar() to overlays() run.
    m.refresh();
}

namespace {

// Along the top: back, a new slide, the name, the park, the mode, the view.
void topBar(eng::Runtime& rt, GameObject& cv, SlideMaker& m) {
    // The bar starts at 0.87 and the side panels end at 0.86, which leaves a thin gap; the
    // fractions count upward from the bottom of the parent.
    GameObject& top = rect(rt, "Top", cv, vec2(0, 0.87f), vec2(1, 1), kBar);
    button(rt, "Back", top, vec2(0.01f, 0.1f), vec2(0.11f, 0.9f), "Back", colors::red).click(m, "back");
    // For buttons whose caption changes: the button is made with no text, and its caption's Text
    // is returned for the script to keep. This relies on the kit naming the caption's object
    // "Label"; under another name the lookup would not find it. "Back" and "New slide" have fixed
    // captions and do without.
    auto topButton = [&](const char* name, vec2 mn, vec2 mx, vec4 color, const char* op) {
        eng::Button& b = button(rt, name, top, mn, mx, "", color);
        b.click(m, op);
        return b.gameObject().find("Label")->get<eng::Text>();
    };
    button(rt, "New", top, vec2(0.12f, 0.1f), vec2(0.25f, 0.9f), "New slide", colors::red).click(m, "newSlide");
    m.nameText = topButton("Name", vec2(0.26f, 0.1f), vec2(0.52f, 0.9f), colors::deep, "typeName");
    m.sceneryText = topButton("Scenery", vec2(0.53f, 0.1f), vec2(0.67f, 0.9f), colors::green, "nextScenery");
    m.modeText = topButton("Mode", vec2(0.68f, 0.1f), vec2(0.81f, 0.9f), colors::purple, "nextMode");
    m.viewText = topButton("View", vec2(0.82f, 0.1f), vec2(0.99f, 0.9f), colors::orange, "toggleView");
}

// On the left: the pieces, the piece being edited, its length and angle.
void piecePanel(eng::Runtime& rt, GameObject& cv, SlideMaker& m) {
    // Fills the height between the bottom bar, which ends at 0.13, and the top bar, which starts
    // at 0.87. itemPanel() uses the same heights on the right.
    GameObject& left = rect(rt, "Pieces", cv, vec2(0, 0.14f), vec2(0.22f, 0.86f), kBar, 0.05f);
    // Object names and captions run in parallel, and the index is also the argument of "addPiece".
    // Reordering the entries therefore changes which piece a button adds, and a new entry needs
    // both arrays and the loop's 6 changed.
    const char* pieceNames[] = {"Straight", "CurveLeft", "CurveRight", "Drop", "Climb", "Tunnel"};
    const char* pieceTexts[] = {"Straight", "Curve L", "Curve R", "Drop", "Climb", "Tunnel"};
    for (int i = 0; i < 6; ++i) {
        vec2 mn, mx;
        // Two columns by three rows in the upper part of the panel; cell() returns the corners of
        // place i through mn and mx.
        cell(i, 2, 3, vec2(0.04f, 0.55f), vec2(0.96f, 0.98f), mn, mx, 0.03f);
        button(rt, std::string("Add") + pieceNames[i], left, mn, mx, pieceTexts[i], colors::orange).click(m, "addPiece", i);
    }
    // The three value rows are 0.11 high and 0.13 apart: 0.42 to 0.53, 0.29 to 0.40, 0.16 to 0.27.
    // The last one stays clear of the remove button, which ends at 0.14.
    m.pieceText = &valueRow(rt, "Piece", left, vec2(0.04f, 0.42f), vec2(0.96f, 0.53f), m, "prevPiece", "nextPiece", "<", ">", colors::deep);
    m.lengthText = &valueRow(rt, "Length", left, vec2(0.04f, 0.29f), vec2(0.96f, 0.4f), m, "shorter", "longer", "-", "+", colors::deep);
    m.angleText = &valueRow(rt, "Angle", left, vec2(0.04f, 0.16f), vec2(0.96f, 0.27f), m, "lessAngle", "moreAngle", "-", "+", colors::deep);
    button(rt, "RemovePiece", left, vec2(0.04f, 0.02f), vec2(0.96f, 0.14f), "Remove piece", colors::red).click(m, "removePiece");
}

// On the right: the palette, the lane, placing; the item chosen, moved along and across, removed.
void itemPanel(eng::Runtime& rt, GameObject& cv, SlideMaker& m) {
    GameObject& right = rect(rt, "Items", cv, vec2(0.78f, 0.14f), vec2(1, 0.86f), kBar, 0.05f);
    m.kindText = &valueRow(rt, "Kind", right, vec2(0.04f, 0.86f), vec2(0.96f, 0.98f), m, "prevKind", "nextKind", "<", ">", colors::green);
    m.hintText = &label(rt, "Hint", right, vec2(0.02f, 0.75f), vec2(0.98f, 0.86f), "", colors::white, 0.42f);
    const char* lanes[] = {"L", "M", "R"};
    // Each lane button is 0.29 wide and 0.31 from the next, so they span 0.04 to 0.33, 0.35 to
    // 0.64 and 0.66 to 0.95. The index is the argument of "setLane", so the order L, M, R is also
    // the numbering 0, 1, 2. The script keeps the button objects here, not their texts, since the
    // captions are fixed.
    for (int i = 0; i < 3; ++i)
        m.laneButtons[i] = &button(rt, std::string("Lane") + lanes[i], right, vec2(0.04f + 0.31f * float(i), 0.645f),
                                   vec2(0.33f + 0.31f * float(i), 0.745f), lanes[i], colors::green)
                                .click(m, "setLane", i)
                                .gameObject();
    button(rt, "Place", right, vec2(0.04f, 0.53f), vec2(0.96f, 0.635f), "Place", colors::orange).click(m, "place");
    m.itemText = &valueRow(rt, "Item", right, vec2(0.04f, 0.40f), vec2(0.96f, 0.51f), m, "prevItem", "nextItem", "<", ">", colors::deep);
    // A parent without a colour that groups the four moves in a two by two grid. Its "Back" shares
    // a name with the button of the top bar but has another parent and another operation,
    // "itemBack".
    GameObject& move = rect(rt, "Move", right, vec2(0.04f, 0.16f), vec2(0.96f, 0.38f));
    button(rt, "Back", move, vec2(0, 0.52f), vec2(0.48f, 1), "Back", colors::deep).click(m, "itemBack");
    button(rt, "Forward", move, vec2(0.52f, 0.52f), vec2(1, 1), "On", colors::deep).click(m, "itemForward");
    button(rt, "Left", move, vec2(0, 0), vec2(0.48f, 0.48f), "Left", colors::deep).click(m, "itemLeft");
    button(rt, "Right", move, vec2(0.52f, 0), vec2(1, 0.48f), "Right", colors::deep).click(m, "itemRight");
    button(rt, "RemoveItem", right, vec2(0.04f, 0.02f), vec2(0.96f, 0.14f), "Remove item", colors::red).click(m, "removeItem");
}

// Along the bottom: history, ride, save, share, add; the line that says what happened.
void bottomBar(eng::Runtime& rt, GameObject& cv, SlideMaker& m) {
    GameObject& bottom = rect(rt, "Bottom", cv, vec2(0, 0), vec2(1, 0.13f), kBar);
    // One entry for each button, from left to right. The place in the table matters twice: widths
    // is read by the same index, and entries 0 and 1 are kept as the undo and redo buttons.
    struct B {
        const char* name;
        const char* text;
        const char* op;
        vec4 color;
    } row[] = {{"Undo", "Undo", "undo", colors::deep},          {"Redo", "Redo", "redo", colors::deep},
               {"Ride", "Ride", "rideFromStart", colors::green}, {"RideHere", "Ride here", "rideFromHere", colors::green},
               {"Save", "Save to My levels", "save", colors::orange}, {"Share", "Share", "share", colors::purple},
               {"Add", "Add shared", "openImport", colors::purple}};
    // Each width includes a gap of 0.01 after the button. Starting at 0.01, "Save to My levels"
    // runs from 0.45 to 0.68 and "Add shared" from 0.81 to 0.96. The widths add up to 0.96, so a
    // wider button must take its room from another.
    const float widths[] = {0.1f, 0.1f, 0.1f, 0.14f, 0.24f, 0.12f, 0.16f};
    float x = 0.01f;
    for (size_t i = 0; i < std::size(row); ++i) {
        eng::Button& b = button(rt, row[i].name, bottom, vec2(x, 0.1f), vec2(x + widths[i] - 0.01f, 0.9f), row[i].text, row[i].color);
        b.click(m, row[i].op);
        // The objects are kept, not only bound to an operation, so that the script can reach these
        // two later. Moving Undo or Redo in the table needs these indexes changed too.
        if (i == 0) m.undoButton = &b.gameObject();
        if (i == 1) m.redoButton = &b.gameObject();
        x += widths[i];
    }
    // Hangs on the canvas, not on the bar: it sits just above the bar and between the side panels,
    // which end at 0.22 and start at 0.78.
    m.noticeText = &label(rt, "Notice", cv, vec2(0.23f, 0.14f), vec2(0.77f, 0.26f), "", colors::white, 0.3f);
    // Gives the line a dark, half transparent backing through the UiRect on the label's own
    // object, found by the name given just above.
    cv.find("Notice")->get<eng::UiRect>()->color = vec4(0.04f, 0.07f, 0.16f, 0.6f);
}

// Over the rest: the bot's ride while saving, the share panel, the panel that adds a shared slide.
void overlays(eng::Runtime& rt, GameObject& cv, SlideMaker& m) {

    // The bot's ride while saving: a bar, and a way to stop it.
    GameObject& progress = panel(rt, "Progress", cv, vec2(0.25f, 0.35f), vec2(0.75f, 0.65f), colors::deep, false);
    m.progressText = &label(rt, "Text", progress, vec2(0.05f, 0.62f), vec2(0.95f, 0.92f), "", colors::white, 0.5f);
    LoadingBar lb = loadingBar(rt, progress, vec2(0.08f, 0.4f), vec2(0.92f, 0.55f), vec2(0.3f, 0.95f), vec2(0.7f, 0.99f));
    // The bar brings a caption of its own, which is switched off because progressText above it
    // carries the words. Only the bar itself is handed to the script.
    lb.text->setActive(false);
    m.progressBar = lb.bar;
    button(rt, "Stop", progress, vec2(0.35f, 0.06f), vec2(0.65f, 0.32f), "Stop", colors::red).click(m, "cancelSave");

    // Share: the code (copied where there is a clipboard) and a way back.
    GameObject& share = panel(rt, "SharePanel", cv, vec2(0.2f, 0.3f), vec2(0.8f, 0.72f), colors::card, false);
    label(rt, "Title", share, vec2(0.05f, 0.75f), vec2(0.95f, 0.95f), "Share your slide", colors::ink, 0.6f);
    // Empty until the script puts a code in it; nothing here knows the slide's code.
    m.shareText = &label(rt, "Code", share, vec2(0.05f, 0.34f), vec2(0.95f, 0.72f), "", colors::ink, 0.3f);
    button(rt, "Close", share, vec2(0.35f, 0.05f), vec2(0.65f, 0.3f), "Close", colors::green).click(m, "closeShare");
    m.sharePanel = &share;

    // Add a shared slide: paste a code or a link.
    GameObject& import = panel(rt, "ImportPanel", cv, vec2(0.2f, 0.3f), vec2(0.8f, 0.72f), colors::card, false);
    label(rt, "Title", import, vec2(0.05f, 0.75f), vec2(0.95f, 0.95f), "Add a shared slide", colors::ink, 0.6f);
    // Starts with the instruction, and the script keeps the text so that it can be replaced.
    m.importText = &label(rt, "Text", import, vec2(0.05f, 0.36f), vec2(0.95f, 0.72f), "Copy a slide's code or link, then press Paste",
                          colors::ink, 0.3f);
    button(rt, "Paste", import, vec2(0.1f, 0.05f), vec2(0.48f, 0.3f), "Paste", colors::orange).click(m, "paste");
    button(rt, "Close", import, vec2(0.52f, 0.05f), vec2(0.9f, 0.3f), "Close", colors::red).click(m, "closeImport");
    m.importPanel = &import;
    m.progressPanel = &progress;
    // New slide: asked first, since the slide being made is not on My levels.
    GameObject& fresh = panel(rt, "NewPanel", cv, vec2(0.2f, 0.3f), vec2(0.8f, 0.72f), colors::card, false);
    label(rt, "Title", fresh, vec2(0.05f, 0.75f), vec2(0.95f, 0.95f), "Start a new slide?", colors::ink, 0.6f);
    m.newText = &label(rt, "Text", fresh, vec2(0.05f, 0.36f), vec2(0.95f, 0.72f), "", colors::ink, 0.3f);
    button(rt, "Yes", fresh, vec2(0.1f, 0.05f), vec2(0.48f, 0.3f), "New slide", colors::orange).click(m, "newSlideYes");
    button(rt, "No", fresh, vec2(0.52f, 0.05f), vec2(0.9f, 0.3f), "Keep this one", colors::green).click(m, "newSlideNo");
    m.newPanel = &fresh;
    // These three panels take their state from the session, so a panel that was open when the
    // scene was last left is open again after a rebuild. The progress panel has no such line.
    fresh.setActive(session.askingNew);
    share.setActive(session.sharing);
    import.setActive(session.importing);
    keyboard(rt, cv, m);
}

// The name's keyboard: the name as typed, the keys in four rows, and a row of space, back, a suggestion, Cancel
// and Done. Big enough for a thumb at a phone's size.
void keyboard(eng::Runtime& rt, GameObject& cv, SlideMaker& m) {
    GameObject& kb = panel(rt, "Keyboard", cv, vec2(0.1f, 0.14f), vec2(0.9f, 0.86f), colors::card, false);
    m.keyboard = &kb;
    m.typedText = &label(rt, "Typed", kb, vec2(0.03f, 0.84f), vec2(0.97f, 0.98f), "", colors::ink, 0.6f);
    // Ten characters to a row, matching the 10 columns given to cell() below. The inner loop stops
    // at the string's end, so a shorter row would leave its right side empty, while a longer one
    // would not fit.
    const char* rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL'", "ZXCVBNM-!?"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; rows[r][c]; ++c) {
            const char ch = rows[r][c];
            vec2 mn, mx;
            // The rows go down by 0.16: the digits span 0.66 to 0.81 and the fourth row 0.18 to
            // 0.33, just above the row of special keys, which ends at 0.17.
            cell(c, 10, 1, vec2(0.02f, 0.66f - 0.16f * float(r)), vec2(0.98f, 0.81f - 0.16f * float(r)), mn, mx, 0.01f);
            // The object is named after its character, such as "KeyQ"; the apostrophe is spelled
            // out as "KeyQuote". The press passes the character's code, so Q sends 81 to
            // "typeKey".
            button(rt, std::string("Key") + (ch == '\'' ? std::string("Quote") : std::string(1, ch)), kb, mn, mx,
                   std::string(1, ch), colors::deep)
                .click(m, "typeKey", int(ch));
        }
    // An arg of -1 means that the operation takes no argument. Space and Back go through "typeKey"
    // like the letters, as codes 32 and 8, the latter being ASCII backspace.
    struct K {
        const char* name;
        const char* text;
        const char* op;
        int arg;
        vec4 color;
        float from, to;
    } keys[] = {{"KeySpace", "Space", "typeKey", ' ', colors::deep, 0.02f, 0.3f},
                {"KeyBack", "Back", "typeKey", 8, colors::orange, 0.31f, 0.45f},
                {"Idea", "Idea", "nameIdea", -1, colors::purple, 0.46f, 0.6f},
                {"Cancel", "Cancel", "nameCancel", -1, colors::red, 0.61f, 0.79f},
                {"Done", "Done", "nameDone", -1, colors::green, 0.8f, 0.98f}};
    for (const K& k : keys) {
        eng::Button& b = button(rt, k.name, kb, vec2(k.from, 0.03f), vec2(k.to, 0.17f), k.text, k.color);
        // Two forms of click: with the argument for typed keys, without it for Idea, Cancel and
        // Done.
        if (k.arg >= 0) b.click(m, k.op, k.arg);
        else b.click(m, k.op);
    }
}

}  // namespace

}  // namespace maker
