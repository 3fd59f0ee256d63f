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
        # Controls are placed from the canvas's corner, which the safe area may move off the page's.
        left, top = self.b.eval("(function () { var r = document.getElementById('canvas').getBoundingClientRect(); "
                                "return [r.left, r.top]; })()")
        x, y = left + c["x"] + c["w"] / 2, top + c["y"] + c["h"] / 2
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
        first_visit(browser, server)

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

        installable(browser)
        offline_ride(g, browser, server, coins_after, done_after, shots)
        update_path(g, browser, server, build)

        # A write to IndexedDB that fails: the notice says so, the write is tried again and never stays busy, and
        # leaving the page meanwhile asks the browser to warn; once the browser stores again, the change is saved.
        browser.eval("""(function () { window.realTransaction = IDBDatabase.prototype.transaction;
            IDBDatabase.prototype.transaction = function () {
              throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); }; })()""")
        browser.eval("Module.ccall('splash_scenario', 'string', ['string'], ['pref coinscore 4321\\n'])")
        browser.wait_for("Module.splashSave.failed > 0", 15, "a failed write to IndexedDB")
        time.sleep(0.5)
        labels = g.state()["labels"]
        check(any("Progress will not be saved" in t for t in labels) and any("QuotaExceededError" in t for t in labels),
              "a failed write to IndexedDB shows the notice with its reason")
        check(not browser.eval("Module.splashSave.busy"), "a failed write does not stay busy")
        unload_warns = """(function () { var e = new Event("beforeunload", {cancelable: true});
            window.dispatchEvent(e); return e.defaultPrevented; })()"""
        check(browser.eval(unload_warns), "leaving the page while the save is not stored asks the browser to warn")
        browser.wait_for("Module.splashSave.failed > 1", 15, "the write tried again")
        browser.eval("IDBDatabase.prototype.transaction = window.realTransaction; 0")
        browser.wait_for("!Module.splashSavePending()", 15, "the write stored once the browser takes it")
        check(not browser.eval(unload_warns), "once stored, leaving the page asks for no warning")

        # Writing that starts failing again after a stored write is told again: once the first notice has had its
        # time, a second stretch of failures brings it back.
        def notice_shown():
            return any("Progress will not be saved" in t for t in g.state()["labels"])
        deadline = time.time() + 12
        while notice_shown() and time.time() < deadline:
            time.sleep(0.2)
        check(not notice_shown(), "the notice goes once the write is stored and its time is up")
        failed = browser.eval("Module.splashSave.failed")
        browser.eval("""IDBDatabase.prototype.transaction = function () {
              throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); }; 0""")
        browser.eval("Module.ccall('splash_scenario', 'string', ['string'], ['pref coinscore 4322\\n'])")
        browser.wait_for("Module.splashSave.failed > %d" % failed, 15, "a write to IndexedDB failing again")
        time.sleep(0.5)
        check(notice_shown(), "failing again after a stored write shows the notice again")
        browser.eval("IDBDatabase.prototype.transaction = window.realTransaction; 0")
        browser.wait_for("!Module.splashSavePending()", 15, "the write stored once the browser takes it again")
        browser.navigate(server.url)
        time.sleep(0.3)
        g.wait_running()
        g.wait_scene(1, 20)
        check(g.state()["prefs"].get("coinscore") == 4322, "the changes made while IndexedDB failed are there after a reload")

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

        # Quit: a page cannot close its tab, so it says that the game has ended and how to start again.
        g.tap("AdsManager.accept", timeout=20)   # the fresh store asks for the consent again
        g.wait_scene(1, 20)
        g.tap("MainMenu.quitbtn")
        g.tap("MainMenu.yes")
        ended = browser.wait_for("getComputedStyle(document.getElementById('ended')).display !== 'none' && "
                                 "document.getElementById('ended').textContent", 10, "the ended page")
        check("has ended" in ended and "Play again" in ended and
              browser.eval("getComputedStyle(document.getElementById('problem')).display") == "none",
              "after Quit the page says the game has ended and how to start again")
        browser.screenshot(os.path.join(shots, "web-ended.png"))
        browser.eval("document.getElementById('again').click()")
        time.sleep(0.5)
        g.wait_running()
        g.wait_scene(1, 20)
        check(True, "Play again starts the game again")
        phone_and_old_browser(server)
        share_a_slide(server, shots)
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
            read_by = time.time() + 3   # read on the game's next frame
            while abs(g.state()["tilt"] - 0.5) >= 0.02 and time.time() < read_by:
                time.sleep(0.05)
            tilt = g.state()["tilt"]
            check(abs(tilt - 0.5) < 0.02, "a device tilted 30 degrees to the right reads tilt 0.5 (%.3f)" % tilt)
            browser.eval(motion % 0.0)
        time.sleep(0.25)
    else:
        raise AssertionError("the ride did not reach its end in 150 s")
    check(True, "the ride reaches the level-complete panel")


PAUSE_OPS = ("PlayerController.resume", "GameManagerSlide.OnResumebtClik")


def build_of(browser):
    return browser.eval("document.querySelector('meta[name=splashride-build]').content")


def installable(browser):
    """The manifest as Chromium reads it, and what the service worker keeps."""
    browser.wait_for("navigator.serviceWorker.controller && navigator.serviceWorker.controller.state === 'activated'",
                     20, "the service worker to take control")
    manifest = browser.call("Page.getAppManifest")
    errors = [e.get("message") for e in manifest.get("errors", [])]
    check(manifest.get("url", "").endswith("manifest.webmanifest") and not errors,
          "the app manifest is read without errors or warnings%s" % ("" if not errors else ": %s" % errors))
    data = json.loads(manifest.get("data") or "{}")
    icons = {i.get("sizes") for i in data.get("icons", [])}
    check({"192x192", "512x512"} <= icons and data.get("display") == "fullscreen" and
          data.get("orientation") == "landscape",
          "the manifest names 192 and 512 pixel icons (%s), full screen and landscape" % sorted(icons))
    installability = browser.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
    check(not installability, "Chromium finds nothing against installing the game%s" % (
        "" if not installability else ": %s" % [e.get("errorId") for e in installability]))
    name = build_of(browser)
    cached = browser.eval("""caches.keys().then(function (k) { return Promise.all(k.map(function (n) {
        return caches.open(n).then(function (c) { return c.keys(); }).then(function (r) {
            return [n, r.map(function (q) { return q.url.split('/').pop(); }).sort()]; }); })); })""")
    check(len(cached) == 1 and cached[0][0] == "splashride-" + name and
          {"index.html", "splashride.js", "splashride.wasm", "splashride.data"} <= set(cached[0][1]),
          "one cache, named after build %s, holds the page, script, wasm and data (%s)" % (name, cached))


def first_visit(browser, server):
    """A first visit, the service worker's own fetch of the build included, stays within 4 MB compressed."""
    browser.wait_for("navigator.serviceWorker.controller && navigator.serviceWorker.controller.state === 'activated'",
                     30, "the service worker to take control")
    raw, gz = server.sent()
    check(0 < gz <= 4 * 1048576, "a first visit downloads %.2f MB, %.2f MB gzip-compressed (4 MB allowed)" % (
        raw / 1048576, gz / 1048576))


def ride_a_little(g, browser):
    """Classic level 1 from the menu, started and steered with the lean buttons; returns once it runs."""
    g.tap("MainMenu.PlayBtn")
    g.tap("MainMenu.levelselection")
    g.tap("MainMenu.char_selection")
    g.tap("MainMenu.Mode_Slection(1)")
    g.tap("MainMenu.ClassicLevels(1)")
    g.wait_scene(2, 30)
    g.tap("Canvas/HUD/StartButton", timeout=20)
    deadline = time.time() + 30
    while time.time() < deadline:
        s = g.state()
        choice = next((c for c in s["controls"] if c["path"] == "Canvas/ControlChoice/Buttons" and c["reachable"]), None)
        if choice:
            x, y = centre(choice)
            browser.touch("touchStart", [(x, y, 1)])
            browser.touch("touchEnd", [])
        elif s["time"]["scale"] > 0.5 and any(c["path"].endswith("GamePlayButtons/Left") and c["reachable"]
                                               for c in s["controls"]):
            return s
        time.sleep(0.2)
    raise AssertionError("the ride did not get going")


def offline_ride(g, browser, server, coins, done, shots):
    """A repeat visit downloads nothing but the worker's check; with the network gone the game starts from the
    cache, keeps the save and rides; hidden mid-ride it pauses and its time stands still; the screen is kept on
    during the ride only."""
    del server.requests[:]
    browser.navigate(server.url)
    time.sleep(0.3)
    g.wait_running()
    g.wait_scene(1, 20)
    fetched = sorted(set(r.split("?")[0] for r in server.requests))
    check(set(fetched) <= {"/sw.js"}, "a repeat visit downloads nothing but the service worker's check (%s)" % fetched)

    server.stop()
    browser.call("Network.enable")
    browser.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)
    try:
        browser.navigate(server.url)
        time.sleep(0.3)
        g.wait_running()
        g.wait_scene(1, 20)
        g.control("MainMenu.PlayBtn")
        s = g.state()
        check(s["prefs"].get("coinscore") == coins and s["prefs"].get("levelcomplete") == done,
              "offline, the game starts from its cache with the save intact (coins %s, levelcomplete %s)" % (
                  s["prefs"].get("coinscore"), s["prefs"].get("levelcomplete")))
        check(browser.eval("Module.wakeLock") in ("none", "released"), "no wake lock on the menu")
        s = ride_a_little(g, browser)
        check(True, "offline, Classic level 1 rides")
        browser.wait_for("Module.wakeLock === 'held'", 5, "the wake lock")
        check(True, "the screen is kept on during the ride (Screen Wake Lock held)")

        written = browser.eval("Module.splashSave.written")
        tab = browser.cover()
        try:
            browser.wait_for("document.visibilityState === 'hidden'", 5, "the page to be hidden")
            before = g.state()["time"]   # the ride's time when the page went
            time.sleep(1.5)
            hidden = g.state()
            sound = browser.eval("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
            lock = browser.eval("Module.wakeLock")
            saved = browser.wait_for("Module.splashSave.written > %d && !Module.splashSave.busy" % written, 5,
                                     "the save to be written")
        finally:
            browser.uncover(tab)
        check(hidden["away"] and sound != "running" and saved,
              "hidden mid-ride: the game holds, its sound stops (%s), the save is written" % sound)
        check(lock != "held", "hidden, the wake lock is let go (%s)" % lock)
        browser.wait_for("document.visibilityState === 'visible'", 5, "the page to show again")
        time.sleep(1.0)
        after = g.state()
        check(not after["away"] and after["time"]["scale"] < 0.001 and after["time"]["scene"] - before["scene"] < 0.05,
              "shown again, the ride is paused and no ride time ran (%.3f s -> %.3f s, time scale %g)" % (
                  before["scene"], after["time"]["scene"], after["time"]["scale"]))
        # The pause panel shows at once; its cover and the advertisement card in front of it go in a few seconds.
        check(any("Pause" in c["path"] for c in after["controls"]), "the pause panel shows")
        resume = None
        deadline = time.time() + 15
        while not resume and time.time() < deadline:
            time.sleep(0.2)
            resume = next((c for c in g.state()["controls"] if c["reachable"] and c["usable"] and
                           set(PAUSE_OPS) & set(bound_ops(c))), None)
        check(resume and g.state()["time"]["scene"] - before["scene"] < 0.05,
              "its Resume button waits for the player, and the ride's time still stands")
        browser.screenshot(os.path.join(shots, "web-paused.png"))
        browser.wait_for("Module.wakeLock === 'held'", 5, "the wake lock again")
        x, y = centre(resume)
        browser.touch("touchStart", [(x, y, 1)])
        browser.touch("touchEnd", [])
        time.sleep(0.5)
        t0 = g.state()["time"]["scene"]
        time.sleep(0.5)
        check(g.state()["time"]["scene"] > t0, "Resume rides on")
        # Home through the pause panel, back on the menu the screen may sleep again.
        g.tap("PlayerController.pause")
        home = g.control("PlayerController.home", timeout=15)
        x, y = centre(home)
        browser.touch("touchStart", [(x, y, 1)])
        browser.touch("touchEnd", [])
        g.wait_scene(1, 30)
        browser.wait_for("Module.wakeLock === 'released'", 5, "the wake lock to be let go")
        check(True, "back on the menu, the wake lock is let go")
    finally:
        browser.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        server.start()


def update_path(g, browser, server, build):
    """A second build on the server: its worker is fetched in the background and waits; the running game and a
    reload keep the first build; the next start (no page of the game open in between) runs the second, and the
    first build's cache is gone."""
    import shutil
    import stamp
    first = build_of(browser)
    second = tempfile.mkdtemp(prefix="splash-web-second-")
    try:
        for f in stamp.KEPT:
            shutil.copy(os.path.join(build, f), os.path.join(second, f))
        page = open(os.path.join(second, "index.html")).read().replace(first, stamp.MARK)
        open(os.path.join(second, "index.html"), "w").write(page.replace("</body>", "<!-- a second build -->\n</body>"))
        name = stamp.stamp(second)
        later = time.time() + 5   # newer than the first build's files, whole seconds apart
        for f in os.listdir(second):
            os.utime(os.path.join(second, f), (later, later))
        server.serve(second)
        browser.eval("navigator.serviceWorker.getRegistration().then(function (r) { return r.update(); }).then(function () { return 1; })")
        browser.wait_for("navigator.serviceWorker.getRegistration().then(function (r) { return !!r.waiting; })", 30,
                         "the second build's worker to be installed")
        check(build_of(browser) == first and g.state()["frames"] > 0,
              "a second build (%s) is fetched in the background; the running game is still %s" % (name, first))
        browser.navigate(server.url)
        time.sleep(0.3)
        g.wait_running()
        check(build_of(browser) == first, "a reload still runs %s (the new build waits for the next start)" % first)
        now = None
        for _ in range(3):   # the next start: no page of the game open, then the game again
            browser.navigate("about:blank")
            time.sleep(1.0)
            browser.navigate(server.url)
            time.sleep(0.3)
            g.wait_running()
            now = build_of(browser)
            if now == name:
                break
        check(now == name, "the next start runs the second build (%s)" % now)
        caches = browser.wait_for("caches.keys().then(function (k) { return k.length === 1 ? k : null; })", 10,
                                  "the old cache to go")
        check(caches == ["splashride-" + name], "the first build's cache is removed (%s)" % caches)
        g.wait_scene(1, 20)
    finally:
        server.serve(build)
        shutil.rmtree(second, ignore_errors=True)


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
        # A notch on the left and the home bar below: the canvas, and the controls on it, keep clear of both.
        phone.call("Emulation.setSafeAreaInsetsOverride", insets={"top": 0, "left": 47, "right": 47, "bottom": 21})
        inside = phone.wait_for("""(function () { var c = JSON.parse(Module.ccall('splash_inspect', 'string', [], []));
            return c.canvas.width === 750 ? c : null; })()""", 10, "the canvas to keep to the safe area")
        box = phone.eval("(function () { var r = document.getElementById('canvas').getBoundingClientRect(); "
                         "return [r.left, r.top, r.right, r.bottom]; })()")
        controls = [c for c in inside["controls"] if c["usable"]]
        check(box == [47, 0, 797, 369] and controls and all(
            c["x"] >= 0 and c["y"] >= 0 and c["x"] + c["w"] <= 750.5 and c["y"] + c["h"] <= 369.5 for c in controls),
              "with a notch and a home bar the canvas keeps to the safe area %s, every control inside it" % box)
        # Quit in full screen: the page leaves full screen and says the game has ended.
        g = Game(phone)
        g.tap("AdsManager.accept", timeout=20)
        g.wait_scene(1, 20)
        g.control("MainMenu.PlayBtn")
        for _ in range(3):   # in full screen (the first tap) the browser keeps the first Escape for itself
            if find_bound(g.state(), "MainMenu.yes"):
                break
            phone.key("Escape", "Escape", 27)
            time.sleep(0.3)
        phone.eval("document.documentElement.requestFullscreen().then(function () { return 1; }, function () { return 0; })",
                   gesture=True)
        full = phone.eval("!!document.fullscreenElement")
        g.tap("MainMenu.yes")
        phone.wait_for("Module.gameState === 'ended'", 10, "the game to end")
        time.sleep(0.3)
        check(full and not phone.eval("!!document.fullscreenElement") and
              phone.eval("getComputedStyle(document.getElementById('ended')).display") != "none" and
              phone.eval("getComputedStyle(document.getElementById('problem')).display") == "none",
              "Quit leaves full screen and shows the ended page")
    finally:
        phone.close()
    old = Browser(extra_args=["--disable-3d-apis"])
    try:
        old.navigate(server.url)
        why = old.wait_for("document.getElementById('problem') && getComputedStyle(document.getElementById('problem')).display !== 'none' && document.getElementById('why').textContent",
                           10, "the message")
        check("WebGL 2" in why and not old.eval("!!window.Module"), "without WebGL 2 the page says so and loads nothing")
    finally:
        old.close()


INSPECT = "JSON.parse(Module.ccall('splash_inspect', 'string', [], []))"


def scenario(browser, commands):
    return browser.eval("Module.ccall('splash_scenario', 'string', ['string'], [%s])" % json.dumps(commands))


def share_a_slide(server, shots):
    """A slide built by touch at a phone's size, shared as a link, opened in a second browser profile (its own
    IndexedDB), checked by the bot there, added to My levels and ridden to its finish."""
    phone = Browser(844, 390)
    link = None
    try:
        phone.call("Emulation.setDeviceMetricsOverride", width=844, height=390, deviceScaleFactor=2, mobile=True)
        phone.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        phone.navigate(server.url)
        g = Game(phone)
        g.wait_running()
        g.tap("AdsManager.accept", timeout=20)
        g.wait_scene(1, 20)
        g.control("MainMenu.PlayBtn")
        # Straight to the My levels page (the way there through the menu is the menu's own test); touch from here.
        scenario(phone, "pref Mode 6\npref myselectionopen 1\nopen 1")
        g.tap("MyLevelPick.make")
        g.wait_scene(6, 20)
        # A curve right, a drop, a tunnel; a coin on the drop; the next park.
        for op in ("SlideMaker.addPiece(2)", "SlideMaker.addPiece(3)", "SlideMaker.prevPiece", "SlideMaker.place",
                   "SlideMaker.nextPiece", "SlideMaker.addPiece(5)", "SlideMaker.nextScenery"):
            g.tap(op)
            time.sleep(0.4)
        labels = g.state()["labels"]
        check("Tunnel  4/4" in labels and "Evening" in labels and "Gold coin 1/1" in labels,
              "a slide built by touch at 844x390: four pieces, a coin, the evening park (labels: %s)" % labels[:12])
        phone.screenshot(os.path.join(shots, "web-maker-phone.png"))
        g.tap("SlideMaker.share")
        link = phone.wait_for("Module.splashShared || null", 10, "the share link")
        check(link.startswith(server.url) and "#slide=SR1" in link, "Share gives a link to the page with the code (%d characters)" % len(link))
    finally:
        phone.close()
    friend = Browser(W, H)
    try:
        friend.navigate(link)
        f = Game(friend)
        f.wait_running()
        check(friend.eval("location.hash") == "", "the page takes the code from its address and clears the fragment")
        f.tap("AdsManager.accept", timeout=20)
        f.wait_scene(6, 30)
        check(f.control("SlideMaker.paste") is not None and
              any("shared with you" in l for l in f.state()["labels"]), "opened by the link, the game offers the slide")
        f.tap("SlideMaker.paste")
        added = friend.wait_for("(function () { var s = %s; return s.labels.filter(function (l) { "
                                "return l.indexOf('Added to My levels') === 0; })[0] || null; })()" % INSPECT, 60,
                                "the slide to be checked and added")
        check("My slide" in added, "in a second browser profile the bot rides the slide and it is added: %s" % added)
        friend.screenshot(os.path.join(shots, "web-shared-slide.png"))
        stored = friend.eval("""(function () { try { return FS.readdir("/save/levels").filter(function (n) {
            return n.slice(-5) === ".json"; }); } catch (e) { return []; } })()""")
        check(stored == ["my-slide.json"], "the slide is a file of the save's levels folder (%s)" % stored)
        friend.wait_for("!Module.splashSave.busy", 10, "the write-back to IndexedDB")
        # Back to My levels, as a player who has ridden the bundled ones (the player's own files open after them).
        f.tap("SlideMaker.back")
        f.wait_scene(1, 20)
        f.control("MyLevelPick.make")   # the My levels page is shown
        s = f.state()
        count = len([c for c in s["controls"] if "/LevelSelection6/Level" in c["path"]])
        scenario(friend, "pref Mode 6\npref Mylevelcomplete %d\npref myselectionopen 1\nopen 1" % (count - 1))
        f.tap("MyLevelPick.choose(%d)" % count)
        f.wait_scene(5, 30)
        f.tap("Canvas/HUD/StartButton", timeout=20)
        deadline = time.time() + 120
        while time.time() < deadline:
            s = f.state()
            if complete_home(s):
                break
            choice = next((c for c in s["controls"] if c["path"] == "Canvas/ControlChoice/Buttons" and c["reachable"]), None)
            if choice:
                x, y = centre(choice)
                friend.touch("touchStart", [(x, y, 1)])
                friend.touch("touchEnd", [])
            time.sleep(0.3)
        check(complete_home(f.state()) is not None, "the shared slide is ridden to its finish in the second profile")
        friend.screenshot(os.path.join(shots, "web-shared-slide-finish.png"))
    finally:
        friend.close()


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
