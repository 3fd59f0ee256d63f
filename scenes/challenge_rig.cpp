// The challenge levels' presentation rig: the riders presented before the race, the cameras that show them
// and the race that follows.
#include "scenes/track_pieces.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/math.h"
#include "scenes/track_piece_parts.h"
#include "scenes/widgets.h"
#include "shell/names.h"
#include "track/cameras.h"
#include "track/falloff.h"
#include "track/gamecontroller.h"
#include "track/scenery.h"
#include "track/steering.h"
#include "track/triggers.h"

namespace scenes::pieces {

using namespace parts;

namespace {

// The steps of challengeRig, with the places they share: a spot `ahead` of the start (so far along the path,
// so far to its right, so high), the figures in a row ahead, and the shots of them.
struct ChallengeBuilder {
    const ChallengeInputs& in;
    ChallengeRig rig;
    GameObject* root = nullptr;
    gamecontroller* gc_ = nullptr;
    GameObject* presented = nullptr;   // riders standing in a row ahead of the start
    GameObject* racing = nullptr;      // riders riding the course from the start
    GameObject* balloonGroup = nullptr;
    GameObject* ui_ = nullptr;
    vec3 base{0.0f}, fwd{0, 0, 1}, right{1, 0, 0};

    explicit ChallengeBuilder(const ChallengeInputs& inputs) : in(inputs) {
        Spot start{in.path, in.startAt, 0, 0};
        base = positionOf(start);
        if (in.path) {
            fwd = in.path->tangent(in.startAt);
            right = in.path->right(in.startAt);
        }
    }
    vec3 ahead(float f, float s, float u = 0) const { return base + fwd * f + right * s + vec3(0, u, 0); }

    eng::Ref<GameObject> presentedRider(const std::string& name, int i) {
        return hidden(figure(*presented, name, 2 + i, ahead(6.0f + 3.0f * float(i), (i % 2 ? 1.5f : -1.5f))));
    }
    eng::Ref<GameObject> racingRider(const std::string& name, int i) {
        GameObject& r = figure(*racing, name, 2 + i, ahead(2.0f + 2.0f * float(i), 0));
        if (in.path) {
            auto& f = r.add<eng::SplineFollower>();
            f.setPath(in.path);
            f.offset = {i % 2 ? 1.2f : -1.2f, 0};
            f.setPosition(in.startAt + (2.0f + 2.0f * float(i)) / std::max(1.0f, in.path->length()));
            f.speed = in.raceSpeed - 0.5f * float(i);
        }
        return hidden(r);
    }
    // A shot of presented rider i.
    eng::Ref<GameObject> shotOf(const std::string& name, int i, int depth) {
        vec3 subject = ahead(6.0f + 3.0f * float(i), (i % 2 ? 1.5f : -1.5f), 0.8f);
        return hidden(camera(*root, name, subject + fwd * 4.0f + vec3(0, 1.5f, 0) + right * (i % 2 ? 2.0f : -2.0f),
                             subject, depth));
    }
    eng::Ref<GameObject> balloon(const std::string& name, int i) {
        GameObject& b = balloonGroup->runtime().create(name, balloonGroup);
        b.transform.setPosition(ahead(8.0f + 2.0f * float(i), -3.0f + 1.5f * float(i), 3.0f));
        mesh(b, "balloon", {0.8f, 1.0f, 0.8f}, {1.0f, 0.3f + 0.15f * float(i), 0.4f, 1});
        return hidden(b);
    }

    void rootAndController() {
        root = &child(*in.world, "Challenge");
        gc_ = &root->add<gamecontroller>();
        rig.root = root;
        rig.controller = gc_;
        gc_->gameplay = *in.gameplay;
        gc_->players = {*in.rider, in.riderShown ? *in.riderShown : *in.rider};
        presented = &child(*root, "Presented");
        racing = &child(*root, "Racing");
    }

    void riders() {
        gamecontroller& gc = *gc_;
        for (int i = 0; i < 4; ++i) gc.waypoints.push_back(presentedRider("Rider11_" + std::to_string(i), i));
        for (int i = 0; i < 4; ++i) gc.waypoints.push_back(racingRider("Racer11_" + std::to_string(i), i));
        for (int i = 0; i < 3; ++i) gc.playerelevel12.push_back(racingRider("Racer12_" + std::to_string(i), i));
        for (int i = 0; i < 3; ++i) gc.playerelevel12.push_back(presentedRider("Rider12_" + std::to_string(i), i));
        for (int i = 0; i < 2; ++i) gc.playerelevel13.push_back(presentedRider("Rider13_" + std::to_string(i), i));
        for (int i = 0; i < 2; ++i) gc.playerelevel13.push_back(racingRider("Racer13_" + std::to_string(i), i));
        gc.playerlast.push_back(presentedRider("Rider14_0", 0));
        gc.playerlast.push_back(racingRider("Racer14_0", 0));
    }

    // Level 11's shot 0 looks back at the rider, shots 1..4 at the presented riders (0, 3, 2, 1).
    void cameras() {
        gamecontroller& gc = *gc_;
        vec3 riderAt = in.rider->transform.position();
        auto backAtRider = [&](const char* name) {   // a shot from ahead, back at the rider
            return eng::Ref<GameObject>(hidden(camera(*root, name, riderAt + fwd * 6.0f + vec3(0, 2.5f, 0), riderAt, 10)));
        };
        gc.cameras.push_back(backAtRider("Cam11_0"));
        const int order11[4] = {0, 3, 2, 1};
        for (int k = 0; k < 4; ++k) gc.cameras.push_back(shotOf("Cam11_" + std::to_string(k + 1), order11[k], 10));
        for (int k = 0; k < 3; ++k) gc.level_12_cameras.push_back(shotOf("Cam12_" + std::to_string(k), k, 10));
        gc.level_12_cameras.push_back(backAtRider("Cam12_3"));
        gc.level_13_cameras.push_back(backAtRider("Cam13_0"));
        gc.level_13_cameras.push_back(shotOf("Cam13_1", 1, 10));
        gc.level_13_cameras.push_back(shotOf("Cam13_2", 0, 10));
        gc.level_14_cameras.push_back(shotOf("Cam14_0", 0, 10));
        gc.level_14_cameras.push_back(backAtRider("Cam14_1"));
    }

    // The animated rider of the first seconds, and the balloons floating over the start.
    void figureAndBalloons() {
        gamecontroller& gc = *gc_;
        GameObject& anim = hidden(figure(*root, "PlayerAnim", 1, ahead(3.0f, 0)));
        auto& a = anim.add<eng::Animator>();
        a.clip = "wave";
        anim.add<controller>();   // the right arrow makes it hop while it is shown
        gc.Player_anim = anim;
        balloonGroup = &child(*root, "Balloons");
        for (int i = 0; i < 5; ++i) {
            gc.ballons.push_back(balloon("Balloon11_" + std::to_string(i), i));
            if (in.level == 11) gc.ballons.back()->setActive(true);   // level 11's set-up leaves them as built
        }
        for (int i = 0; i < 4; ++i) gc.blloonslevel12.push_back(balloon("Balloon12_" + std::to_string(i), i));
        for (int i = 0; i < 3; ++i) gc.blloonslevel13.push_back(balloon("Balloon13_" + std::to_string(i), i));
        for (int i = 0; i < 2; ++i) gc.ballonslast.push_back(balloon("Balloon14_" + std::to_string(i), i));
        GameObject& ingredient = hidden(child(*root, "Level12Ingredient"));
        ingredient.transform.setPosition(ahead(12.0f, 0, 2.0f));
        mesh(ingredient, "flag", {1.5f, 1.0f, 0.05f}, {0.3f, 0.9f, 0.4f, 1});
        gc.level12ingredient = ingredient;
    }

    // The interface: the start button, then the challenge board, countdown, panels and flash.
    void startButton() {
        gamecontroller& gc = *gc_;
        ui_ = &rect(in.canvas->runtime(), "ChallengeUI", *in.canvas, {0, 0}, {1, 1});
        // Under the ride's buttons, the control choice and the pause and end panels, which all draw over it.
        const auto& layers = in.canvas->children();
        auto under = std::find(layers.begin(), layers.end(), in.gameplay);
        if (under != layers.end()) ui_->setSiblingIndex(static_cast<size_t>(under - layers.begin()));
        eng::Button& button = flatButton(ui_->runtime(), "StartButton", *ui_, {0.35f, 0.05f}, {0.65f, 0.2f}, "Start");
        button.click(gc, "startbtnclick");
        GameObject& start_ = hidden(button.gameObject());
        gc.startBtn = start_;
        rig.startButton = &start_;
    }

    // The challenge board: the riders' table on the right, under the pause button, and the goals on the left.
    void board() {
        gamecontroller& gc = *gc_;
        GameObject& mode2 = hidden(rect(ui_->runtime(), "Mode2", *ui_, {0, 0}, {1, 1}));
        gc.Mode2 = mode2;
        GameObject& board = rect(mode2.runtime(), "Board", mode2, {0.7f, 0.48f}, {0.98f, 0.8f}, {0, 0, 0, 0.45f});   // above BOOST
        // One row per rider to beat: the set-up of levels 12 to 14 takes the first rows away, one per level,
        // and the champion on the last row stays to the end (four riders in level 11, one in level 14). Their
        // names are their own, apart from the shop's "Rider 1" to "Rider 3".
        const char* rivals[4] = {"Marina", "Kai", "Coral", "Finn"};
        const int scores[4] = {25, 30, 35, 45};
        for (int i = 0; i < 4; ++i) {
            float y0 = 0.76f - 0.24f * float(i);
            GameObject& name = rect(board.runtime(), "Player" + std::to_string(i), board, {0.05f, y0}, {0.6f, y0 + 0.2f});
            gc.playerss.emplace_back(&widgets::textOn(name, rivals[i], 0.6f));
            GameObject& score = rect(board.runtime(), "Coins" + std::to_string(i), board, {0.6f, y0}, {0.95f, y0 + 0.2f});
            gc.coins.emplace_back(&widgets::textOn(score, std::to_string(scores[i]), 0.6f));
        }
        const char* goals[7] = {"Beat all four riders", "Take the coins on the way", "Stay on the slide",
                                "Collect the ingredient", "Two riders to beat", "Riders ahead", "Last rider to beat"};
        for (int i = 0; i < 7; ++i) {
            GameObject& e = rect(mode2.runtime(), "Eligible" + std::to_string(i), mode2, {0.02f, 0.8f - 0.06f * float(i)},
                               {0.3f, 0.85f - 0.06f * float(i)});
            widgets::textOn(e, goals[i], 0.7f);
            gc.elible.push_back(i < 3 ? e : hidden(e));
        }
        GameObject& words = hidden(rect(mode2.runtime(), "FinalWords", mode2, {0.32f, 0.79f}, {0.68f, 0.85f}));
        gc.FINALWORDS = &widgets::textOn(words, "The final challenge!", 0.7f);
    }

    void countdownAndPanels() {
        gamecontroller& gc = *gc_;
        const char* steps[4] = {"3", "2", "1", "GO!"};
        for (int i = 0; i < 4; ++i) {
            GameObject& c = hidden(rect(ui_->runtime(), std::string("Count") + steps[i], *ui_, {0.4f, 0.4f}, {0.6f, 0.6f}));
            widgets::textOn(c, steps[i], 0.8f);
            gc.counting.push_back(c);
        }
        const char* panels[5] = {"Level 11: beat four riders to the finish", "Race!", "Level 12: beat three riders",
                                 "Level 13: beat two riders", "Level 14: beat Finn, the champion"};
        for (int i = 0; i < 5; ++i) {
            // between the goals and the riders' table, so that neither is covered, and above the middle of the
            // view (the slide ahead) and the control choice
            GameObject& p = hidden(rect(ui_->runtime(), "Challenge" + std::to_string(i), *ui_, {0.32f, 0.7f}, {0.68f, 0.785f},
                                      {0.05f, 0.2f, 0.5f, 0.8f}));
            widgets::textOn(p, panels[i], 0.45f);
            gc.chal.push_back(p);
        }
        GameObject& flash = hidden(rect(ui_->runtime(), "Flash", *ui_, {0, 0}, {1, 1}, {1, 1, 1, 0.9f}));
        gc.splas_h = flash;
    }

    // Rotate buttons: the ordinary one (hidden in the challenge levels) and the challenge one. Stand-ins carry
    // no label, since they are bound to nothing.
    void rotateButtons() {
        gamecontroller& gc = *gc_;
        auto rotateButton = [&](eng::Button* given, const std::string& name, float x) -> eng::Ref<eng::Button> {
            if (given) return given;
            GameObject& b = rect(ui_->runtime(), name, *ui_, {x, 0.3f}, {x + 0.1f, 0.4f}, {0.1f, 0.45f, 0.9f, 1.0f});
            return &b.add<eng::Button>();
        };
        gc.rotatebutton.push_back(rotateButton(in.rotateButton0, "RotateButton0", 0.02f));
        gc.rotatebutton.push_back(rotateButton(in.rotateButton1, "RotateButton1", 0.88f));
        if (!in.rotateButton1) gc.rotatebutton.back()->gameObject().setActive(false);
    }
};

}  // namespace

ChallengeRig challengeRig(const ChallengeInputs& in) {
    if (!in.world || !in.canvas || !in.gameplay || !in.rider)
        throw std::logic_error("challengeRig: world, canvas, gameplay and rider are required");
    ChallengeBuilder b(in);
    b.rootAndController();
    b.riders();
    b.cameras();
    b.figureAndBalloons();
    b.startButton();
    b.board();
    b.countdownAndPanels();
    b.rotateButtons();
    return b.rig;
}

}  // namespace scenes::pieces
