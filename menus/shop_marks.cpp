/*
 * Both scripts recompute their display from current state on every update and keep none of it
 * between frames. The shop half runs one page routine for tubes and one for riders, passing in
 * ownership and price lookups that take item numbers from 1, while the lists are indexed from 0.
 * The lock half reads the level buttons themselves, and a tap on a lock shows a note that a
 * delayed call hides again.
 */
#include "menus/shop_marks.h"

#include "engine/reflect_impl.h"
#include "menus/MainMenu.h"
#include "shell/keys.h"

namespace menus {

namespace keys = shell::keys;

// ---- ShopMarks

ENG_REFLECT(ShopMarks, r) { r.field("charCoins", &ShopMarks::charCoins); }

// Ownership is tested before price, so an owned item with price 0 reads "Owned", not "Free".
std::string ShopMarks::priceText(int price, bool owned) {
    if (owned) return "Owned";
    return price ? std::to_string(price) : "Free";
}

namespace {
// The marks of one page: item i's label and mark, owned(n) and price(n) for n = i + 1, the item ridden.
template <class Owned, class Price>
void markPage(std::vector<eng::Ref<eng::Text>>& prices, std::vector<eng::Ref<eng::GameObject>>& marks, int riding,
              Owned owned, Price price) {
    // Labels and marks are walked separately, so the two lists may differ in length, and an empty
    // entry is skipped without shifting the numbering of the rest.
    for (size_t i = 0; i < prices.size(); ++i)
        if (eng::Text* t = prices[i].get()) t->setText(ShopMarks::priceText(price(int(i) + 1), owned(int(i) + 1)));
    for (size_t i = 0; i < marks.size(); ++i)
        if (eng::GameObject* m = marks[i].get()) m->setActive(int(i) + 1 == riding);
}
// A choice never made (or not an item) rides item 1, as the gameplay scenes do.
int ridden(int choice, int count) { return choice >= 1 && choice <= count ? choice : 1; }
}  // namespace

void ShopMarks::update() {
    eng::Runtime& r = rt();
    markPage(tubePrices, tubeMarks, ridden(shell::get(r, keys::SelectTube), shell::kTubes),
             [&](int t) { return shell::ownsTube(r, t); }, MainMenu::tubePrice);
    markPage(charPrices, charMarks, ridden(shell::get(r, keys::SelectChar), shell::kChars),
             [&](int c) { return shell::ownsChar(r, c); }, MainMenu::charPrice);
    if (eng::Text* t = charCoins.get()) t->setText(std::to_string(shell::get(r, keys::coinscore)));
}

// ---- LevelLocks

ENG_REFLECT(LevelLocks, r) {
    r.field("note", &LevelLocks::note);
    r.field("noteSeconds", &LevelLocks::noteSeconds);
    r.op("lockedTap", &LevelLocks::lockedTap);
    r.op("hideNote", &LevelLocks::hideNote);
}

void LevelLocks::update() {
    // Stops at the end of the shorter list, since a lock needs its button at the same index.
    for (size_t i = 0; i < buttons.size() && i < locks.size(); ++i) {
        eng::GameObject* b = buttons[i].get();
        eng::GameObject* lock = locks[i].get();
        if (!b || !lock) continue;
        auto* button = b->get<eng::Button>();
        // A button that is itself switched off gets no lock, nor does an object without a Button
        // component.
        lock->setActive(b->activeSelf() && button && !button->interactable);
    }
}

// For level 3 the note reads "Finish level 2 to open level 3"; level 1 has no level before it, so
// it gets the plain text.
void LevelLocks::lockedTap(int level) {
    if (eng::Text* t = noteText.get())
        t->setText(level > 1 ? "Finish level " + std::to_string(level - 1) + " to open level " + std::to_string(level)
                             : "This level is locked");
    note->setActive(true);
    // Drops the hide still pending from an earlier tap, so that it can't cut this note short.
    cancelInvoke("hideNote");
    invoke("hideNote", noteSeconds);
}

void LevelLocks::hideNote() { note->setActive(false); }

}  // namespace menus
