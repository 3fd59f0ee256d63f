// Display scripts of the menu's shop and level pages that follow the saved progress every frame:
//   ShopMarks   on the tube and rider pages: "Owned" in place of an owned item's price, a mark on the item the
//               player rides, and the coin balance on the rider page
//   LevelLocks  on the level pages: a lock over each level that cannot be played yet; tapping it says which
//               level opens it
#pragma once
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/script.h"

namespace menus {

class ShopMarks : public eng::Script {
    ENG_SCRIPT(ShopMarks)
public:
    // Item i is tube i + 1 (or rider i + 1): its price label and its "riding this one" mark (either may be absent).
    std::vector<eng::Ref<eng::Text>> tubePrices, charPrices;
    std::vector<eng::Ref<eng::GameObject>> tubeMarks, charMarks;
    eng::Ref<eng::Text> charCoins;   // the rider page's balance
    void update() override;

    static std::string priceText(int price, bool owned);   // "Owned", "Free" or the price
};

class LevelLocks : public eng::Script {
    ENG_SCRIPT(LevelLocks)
public:
    // Level i + 1's button and the lock drawn over it; the lock shows while the button cannot be used.
    std::vector<eng::Ref<eng::GameObject>> buttons, locks;
    eng::Ref<eng::GameObject> note;   // the message a tap on a lock shows for a while
    eng::Ref<eng::Text> noteText;
    float noteSeconds = 2.0f;
    void update() override;
    void lockedTap(int level);   // level from 1
    void hideNote();
};

}  // namespace menus
