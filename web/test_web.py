"""Plays the browser build in headless Chromium through the DevTools protocol, as a player on a phone would:
launch, consent, menu, Classic level 1 ridden to its end with touches (a lean button held while BOOST is tapped
by a second finger), the new coin balance on the menu; then a reload, after which the balance and the completion
counter must still be there (the save is kept in IndexedDB). Screenshots of the menu and of the ride are checked
by region against the controls' own rectangles. Usage: test_web.py BUILD_FOLDER [SCREENSHOT_FOLDER]"""
import json
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, StaticServer  # noqa: E402
from pixels import read_png, region_stats  # noqa: E402

W, H = 1280, 720
checks = []


def check(ok, what):
    checks.append((bool(ok), what))
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    return ok


class Game:
    def __init__(self, browser):
        self.b = browser

    def state(self):
        return json.loads(self.b.eval("Module.ccall('splash_inspect', 'string', [], [])"))

    def wait_running(self):
        self.b.wait_for("window.Module && Module.gameState", 30, "the game to start")
        state = self.b.eval("Module.gameState")
        if state != "running":
            raise AssertionError("the game did not start: %s" % state)

    def control(self, match, timeout=20, reachable=True):
        """Waits for a shown, usable control whose path ends with `match` or that is bound to `match` (CLASS.OP)."""
        deadline = time.time() + timeout
        while True:
            s = self.state()
            for c in reversed(s["controls"]):
                if (c["path"].endswith(match) or match in bound_ops(c)) \
                        and c["usable"] and (c["reachable"] or not reachable):
                    return c
            if time.time() > deadline:
                raise AssertionError("no usable control %s in scene %s; shown: %s" % (
                    match, s["scene"]["name"], [c["path"] for c in s["controls"]]))
            time.sleep(0.05)

    def tap(self, match, finger=1, timeout=20):
        c = self.control(match, timeout)
        x, y = c["x"] + c["w"] / 2, c["y"] + c["h"] / 2
        self.b.touch("touchStart", [(x, y, finger)])
        time.sleep(0.05)
        self.b.touch("touchEnd", [])
        time.sleep(0.1)
        return c

    def held_becomes(self, held, timeout=3):
        """The state once the held buttons are `held` (events reach the game on its next frame), or at the timeout."""
        deadline = time.time() + timeout
        while True:
            s = self.state()
            if s["held"] == held or time.time() > deadline:
                return s
            time.sleep(0.03)

    def wait_scene(self, index, timeout):
        deadline = time.time() + timeout
        while self.state()["scene"]["index"] != index:
            if time.time() > deadline:
                raise AssertionError("scene %d did not open (now %s)" % (index, self.state()["scene"]))
            time.sleep(0.1)


def bound_ops(c):
    """CLASS.OP and CLASS.OP(ARG) of every binding of a control."""
    ops = [op for lst in c["button"]["Button"].values() if isinstance(lst, list) for op in lst]
    return ops + [op.split("(")[0] for op in ops]


def find_bound(s, op):
    return next((c for c in reversed(s["controls"]) if op in bound_ops(c)), None)


def complete_home(s):
    """The Home button of a level-complete panel, when one is shown."""
    return next((c for c in s["controls"] if "Complete" in c["path"] and c["reachable"] and
                 ({"PlayerController.home", "GameManagerSlide.OnHomebtnclikc"} & set(bound_ops(c)))), None)


def centre(c):
    return c["x"] + c["w"] / 2, c["y"] + c["h"] / 2


def main():
    build = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("SPLASH_SCREENSHOT_DIR") or tempfile.mkdtemp(
        prefix="splash-web-shots-")
    os.makedirs(shots, exist_ok=True)
    server = StaticServer(build)
    browser = Browser(W, H)
    g = Game(browser)
    try:
        browser.navigate(server.url)
        g.wait_running()
        check(True, "the page loads and the game starts (WebGL 2 through SwiftShader)")

        # Consent, then the start-up scene's loading bar leads to the menu.
        g.tap("AdsManager.accept", timeout=20)
        g.wait_scene(1, 20)
        g.control("MainMenu.PlayBtn")
        time.sleep(1.0)
        s = g.state()
        check(s["prefs"].get("PolicyAccepted") == 1, "the consent tap is stored")
        coins_before = s["prefs"].get("coinscore", 0)
        done_before = s["prefs"].get("levelcomplete", 0)
        menu_png = os.path.join(shots, "web-menu.png")
        browser.screenshot(menu_png)
        check_menu(menu_png, s)

        # The browser's Escape is the back key: it opens the quit dialog on the menu and closes it again.
        # The first tap (the consent) took the page full screen, and in full screen the browser keeps the first
        # Escape for itself: it leaves full screen.
        check(browser.eval("!!document.fullscreenElement"), "the first tap takes the page full screen")
        browser.key("Escape", "Escape", 27)
        time.sleep(0.3)
        check(not browser.eval("!!document.fullscreenElement"), "Escape leaves full screen")
        browser.key("Escape", "Escape", 27)
        time.sleep(0.3)
        check(find_bound(g.state(), "MainMenu.yes"), "Escape (the back key) opens the quit dialog")
        browser.key("Escape", "Escape", 27)
        time.sleep(0.3)
        check(not find_bound(g.state(), "MainMenu.yes") and find_bound(g.state(), "MainMenu.PlayBtn"),
              "Escape again closes it")

        # Sound runs through Web Audio, started by the first tap.
        check(browser.eval("!!(Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running')"),
              "Web Audio is running after the first tap")

        # A store link opens in a new tab that cannot reach back into the game's page.
        browser.eval("""window.splashOpened = []; window.open = function (url, target, features) {
            window.splashOpened.push([url, target, features]); return null; }""")
        g.tap("MainMenu.rateus")
        opened = browser.wait_for("window.splashOpened.length && window.splashOpened[0]", 5, "the store page")
        check(re.match(r"https?://", opened[0]) and opened[1] == "_blank" and "noopener" in (opened[2] or ""),
              "Rate us opens %s in a new tab (noopener)" % opened[0])

        # Classic level 1: Play (with the mouse), the tube and rider pages, Classic, level 1.
        browser.click(*centre(g.control("MainMenu.PlayBtn")))
        time.sleep(0.3)
        check(find_bound(g.state(), "MainMenu.levelselection"), "a mouse click on Play opens the tube page")
        g.tap("MainMenu.levelselection")
        g.tap("MainMenu.char_selection")
        g.tap("MainMenu.Mode_Slection(1)")
        g.tap("MainMenu.ClassicLevels(1)")
        g.wait_scene(2, 30)
        check(True, "Classic level 1 opens")
        ride(g, browser, shots)

        # The level-complete panel: Home returns to the menu, which shows the new balance.
        s = g.state()
        home = complete_home(s)
        coins_after = s["prefs"].get("coinscore", 0)
        done_after = s["prefs"].get("levelcomplete", 0)
        check(done_after >= max(1, done_before), "level 1 counts as completed (levelcomplete %d -> %d)" % (
            done_before, done_after))
        check(coins_after > coins_before, "the ride earned coins (%d -> %d)" % (coins_before, coins_after))
        x, y = centre(home)
        browser.touch("touchStart", [(x, y, 1)])
        browser.touch("touchEnd", [])
        g.wait_scene(1, 30)
        g.control("MainMenu.PlayBtn")
        time.sleep(0.5)
        labels = g.state()["labels"]
        check(any(str(coins_after) in t for t in labels), "the menu shows the new coin balance %d" % coins_after)

        # Everything written is in IndexedDB once the last write-back has finished; a reload keeps it.
        browser.wait_for("Module.splashSave.written > 0 && !Module.splashSave.busy", 10, "the save's write-back")
        browser.navigate(server.url)
        time.sleep(0.3)
        g.wait_running()
        g.wait_scene(1, 20)
        s = g.state()
        check(s["prefs"].get("coinscore") == coins_after, "after a reload the balance is still %d (now %s)" % (
            coins_after, s["prefs"].get("coinscore")))
        check(s["prefs"].get("levelcomplete") == done_after, "after a reload the completion counter is still %d" % done_after)
        check(s["prefs"].get("PolicyAccepted") == 1, "after a reload the consent is remembered (no consent panel)")

        # A damaged save is moved aside, kept, and play goes on from a fresh store.
        browser.eval("""new Promise(function (done) {
            FS.writeFile("/save/prefs.sqlite", "this is not a database, it only sits where one should be");
            FS.syncfs(false, done); })""")
        browser.navigate(server.url)
        time.sleep(0.3)
        g.wait_running()
        g.control("AdsManager.accept", timeout=20)
        check(g.state()["prefs"].get("coinscore", 0) == 0, "a damaged save: play starts from a fresh store (consent asked)")
        browser.wait_for("!Module.splashSave.busy", 10, "the write-back")
        browser.navigate(server.url)
        time.sleep(0.3)
        g.wait_running()
        kept = browser.eval("""(function () { try { return FS.readFile("/save/prefs.sqlite.damaged-1",
            {encoding: "utf8"}); } catch (e) { return null; } })()""")
        check(kept and kept.startswith("this is not a database"),
              "the damaged file is kept beside it as prefs.sqlite.damaged-1, in IndexedDB too")
        phone_and_old_browser(server)
    except Exception as e:  # noqa: BLE001 - every failure is reported with the page's console
        check(False, "%s: %s" % (type(e).__name__, e))
        try:
            browser.screenshot(os.path.join(shots, "web-failure.png"))
        except Exception:
            pass
    finally:
        errors = [l for l in browser.console if l.startswith("exception")]
        check(not errors, "no script errors in the page" + ("" if not errors else ": " + errors[0]))
        if any(not ok for ok, _ in checks):
            print("--- page console (last 40 lines)\n" + "\n".join(browser.console[-40:]))
        browser.close()
        server.close()
    passed = sum(ok for ok, _ in checks)
    print("screenshots in %s" % shots)
    print("%d passed, %d failed" % (passed, len(checks) - passed))
    return 0 if passed == len(checks) else 1


def ride(g, browser, shots):
    """Starts the ride and keeps it going with touches until the level-complete panel shows."""
    g.tap("Canvas/HUD/StartButton", timeout=20)
    # Hold a lean button with one finger and tap BOOST with another, then let go; repeat until the end.
    deadline = time.time() + 150
    held_tap = False
    shot = None
    attempts = 0
    while time.time() < deadline:
        s = g.state()
        paths = {c["path"]: c for c in s["controls"] if c["usable"]}
        if complete_home(s):
            break
        choice = paths.get("Canvas/ControlChoice/Buttons")
        if choice and choice["reachable"]:   # the level asks how to steer: lean buttons
            x, y = centre(choice)
            browser.touch("touchStart", [(x, y, 1)])
            browser.touch("touchEnd", [])
            continue
        left = next((c for p, c in paths.items() if p.endswith("GamePlayButtons/Left") and c["reachable"]), None)
        boost = next((c for p, c in paths.items() if p.endswith("/RaceButton") and c["reachable"]), None)
        if left and boost and not held_tap:
            if shot is None:
                time.sleep(0.5)
                shot = os.path.join(shots, "web-ride.png")
                browser.screenshot(shot)
                check_ride(shot, g.state())
            lx, ly = centre(left)
            bx, by = centre(boost)
            both = sorted([left["path"], boost["path"]])
            browser.touch("touchStart", [(lx, ly, 1)])
            time.sleep(0.2)
            browser.touch("touchStart", [(lx, ly, 1), (bx, by, 2)])
            first = g.held_becomes(both)
            browser.lift((bx, by, 2), [(lx, ly, 1)])
            second = g.held_becomes([left["path"]])
            browser.touch("touchEnd", [])
            attempts += 1
            # A hurdle's or barrier's panel may hide the ride's buttons meanwhile: then the next try counts.
            if (first["held"] != both or second["held"] != [left["path"]]) and attempts < 5:
                time.sleep(0.5)
                continue
            check(first["held"] == both, "two fingers: the lean button held while BOOST is tapped (held: %s)" % first["held"])
            check(second["held"] == [left["path"]],
                  "BOOST let go while the lean button is still held (held: %s)" % second["held"])
            held_tap = True
            # Tilt: the motion sensor's gravity along the screen's X axis, in g, like the keys' stand-in.
            motion = """window.dispatchEvent(new DeviceMotionEvent("devicemotion", {accelerationIncludingGravity:
                        {x: %f, y: 0, z: 8.5}, interval: 16}))"""
            browser.eval(motion % -4.903)
            time.sleep(0.2)
            tilt = g.state()["tilt"]
            check(abs(tilt - 0.5) < 0.02, "a device tilted 30 degrees to the right reads tilt 0.5 (%.3f)" % tilt)
            browser.eval(motion % 0.0)
        time.sleep(0.25)
    else:
        raise AssertionError("the ride did not reach its end in 150 s")
    check(True, "the ride reaches the level-complete panel")


def phone_and_old_browser(server):
    """A phone held upright gets the turn-your-phone card, in landscape the game at its device pixel ratio; a
    browser without WebGL 2 gets a clear message instead of the game."""
    phone = Browser(390, 844)
    try:
        phone.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True)
        phone.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        phone.navigate(server.url)
        Game(phone).wait_running()
        card = "getComputedStyle(document.getElementById('turn')).display"
        check(phone.eval(card) != "none", "a phone held upright shows the turn-your-phone card")
        phone.call("Emulation.setDeviceMetricsOverride", width=844, height=390, deviceScaleFactor=3, mobile=True)
        canvas = phone.wait_for("""(function () { var c = JSON.parse(Module.ccall('splash_inspect', 'string', [], [])).canvas;
            return c.width === 844 ? c : null; })()""", 10, "the canvas to follow the turn")
        check(phone.eval(card) == "none", "turned to landscape, the card goes")
        check(canvas["pixelWidth"] == 844 * 3 and canvas["pixelHeight"] == 390 * 3,
              "the canvas is drawn at the device pixel ratio (%dx%d pixels for 844x390 at 3)" % (
                  canvas["pixelWidth"], canvas["pixelHeight"]))
    finally:
        phone.close()
    old = Browser(extra_args=["--disable-3d-apis"])
    try:
        old.navigate(server.url)
        why = old.wait_for("getComputedStyle(document.getElementById('problem')).display !== 'none' && document.getElementById('why').textContent",
                           10, "the message")
        check("WebGL 2" in why and not old.eval("!!window.Module"), "without WebGL 2 the page says so and loads nothing")
    finally:
        old.close()


def check_menu(path, s):
    img = read_png(path)
    play = find_bound(s, "MainMenu.PlayBtn")
    inside = region_stats(img, play["x"] + play["w"] * 0.2, play["y"] + play["h"] * 0.2, play["w"] * 0.6,
                          play["h"] * 0.6)
    check(inside["colourful"] > 0.3, "menu screenshot: the Play button is drawn where it is (colour %.2f)" % inside["colourful"])
    whole = region_stats(img, 0, 0, img.width, img.height)
    check(whole["spread"] > 40, "menu screenshot: the menu is drawn, not one flat colour (spread %.0f)" % whole["spread"])


def check_ride(path, s):
    img = read_png(path)
    sky = region_stats(img, 0, 0, img.width, img.height * 0.15)
    check(sky["blue"] > 0.5, "ride screenshot: sky above (blue share %.2f)" % sky["blue"])
    low = region_stats(img, img.width * 0.3, img.height * 0.55, img.width * 0.4, img.height * 0.4)
    check(low["spread"] > 30, "ride screenshot: the slide and rider below (spread %.0f)" % low["spread"])
    buttons = [c for c in s["controls"] if "GamePlayButtons/" in c["path"]]
    check(buttons, "ride screenshot: the lean buttons are shown")
    for c in buttons:
        r = region_stats(img, c["x"], c["y"], c["w"], c["h"])
        check(r["spread"] > 20, "ride screenshot: %s drawn where it is" % c["path"].split("/")[-1])


if __name__ == "__main__":
    sys.exit(main())
