// What a ride pays and what its end panels say, on the real scenes: the balance and the totals stop at the
// largest value their keys hold, and the labels never show a negative balance.
#include <limits>

#include "ride_fixture.h"

namespace {

using namespace shell::keys;
constexpr int kMax = std::numeric_limits<int>::max();

struct RideResult : ridetest::Game {};

TEST_F(RideResult, TheBankStopsAtTheLargestBalanceOnEveryPath) {
    // The rider's finish (Classic 2), the level manager's Next (Race 1) and a purchase-sized counter all stop
    // at the top instead of wrapping round to a negative balance.
    setPref(coinscore, kMax - 100);
    setPref(balloonscore, kMax);
    play(1, 2);
    startRide();
    cmd("call PlayerController.levelcomplete");
    EXPECT_EQ(pref(coinscore), kMax);
    EXPECT_EQ(pref(balloonscore), kMax);

    setPref(coinscore, kMax - 100);
    setPref(Coin, kMax);
    play(2, 1);
    startRide();
    touch("Pickup", "coins");
    EXPECT_EQ(pref(Coin), kMax);
    EXPECT_EQ(text("Canvas/HUD/CoinsText"), std::to_string(kMax));
    cmd("call GameManagerSlide.CompleteLevel");
    cmd("seconds 3.1");
    cmd("seconds 3");   // the panel's cover lifts
    cmd("press Canvas/Complete/Next");
    EXPECT_EQ(pref(coinscore), kMax);

    cmd("frames 2");   // the menu
    EXPECT_EQ(text("Canvas/MainPage/CoinBar/CoinLabel"), std::to_string(kMax));

    // A balance that has already wrapped in an older save shows as 0, and buys nothing.
    setPref(coinscore, -5);
    setPref(balloonscore, -7);
    cmd("frames 1");
    EXPECT_EQ(text("Canvas/MainPage/CoinBar/CoinLabel"), "0");
}

}  // namespace
