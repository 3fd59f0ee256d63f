"""Measures the browser build and writes its section of BENCHMARKS.md: the compressed download, the time from
navigation to the first drawn frame and to a usable menu on loopback, and frame times of a Classic ride and a
Modern race in headless Chromium's software WebGL (SwiftShader), beside the desktop build's drawing times on the
same machine (Mesa's llvmpipe under Xvfb) when build/splashride is there.
Usage: bench_web.py BUILD_FOLDER [BENCHMARKS.md] (SPLASH_BENCH_RUNS: start-up runs, default 5)"""
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, StaticServer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BEGIN = "<!-- browser build: written by ./web.sh --bench (web/bench_web.py) -->"
END = "<!-- end of the browser build's figures -->"

CLASSIC = """pref PolicyAccepted 1
pref Mode 1
pref level 1
pref SelectTube 1
pref SelectChar 1
open 2
"""
MODERN = """pref PolicyAccepted 1
pref Mode 5
pref levelModern 6
pref SelectTube 2
pref SelectChar 1
open 4
"""


def pct(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, max(0, int(len(s) * p / 100.0 + 0.999) - 1))]


def sizes(build):
    rows, total_gz = [], 0
    for name in ("splashride.wasm", "splashride.js", "splashride.data", "index.html"):
        raw = open(os.path.join(build, name), "rb").read()
        gz = len(gzip.compress(raw, 9))
        if name != "index.html":
            total_gz += gz
        rows.append((name, len(raw), gz))
    return rows, total_gz


def marks(b):
    """Each mark's time (ms from navigation) and detail."""
    return b.eval("""(function () { var o = {}; performance.getEntriesByType("mark").forEach(function (m) {
        if (!(m.name in o)) o[m.name] = m.startTime, o[m.name + ":detail"] = m.detail; }); return o; })()""")


def startup(server, runs):
    """First visit (consent) and returning visit (consent stored) start-up times, milliseconds from navigation."""
    first, menu, menu_net, waits = [], [], [], []
    for _ in range(runs):
        b = Browser()
        try:
            # A browser already running, as a player's is: its GPU process has started and drawn WebGL once.
            b.eval("document.createElement('canvas').getContext('webgl2').clear(0x4000) || 1")
            b.navigate(server.url)
            b.wait_for("performance.getEntriesByName('splash-first-frame').length", 30, "the first frame")
            m = marks(b)
            first.append(m["splash-first-frame"])
            # The consent panel is shown from the first frame on; its button must take taps.
            b.wait_for("""(function () { var s = JSON.parse(Module.ccall('splash_inspect', 'string', [], []));
                return s.controls.some(function (c) { return c.reachable && c.path.indexOf('AcceptButton') >= 0; }); })()""",
                       10, "the consent button")
            b.eval("Module.ccall('splash_scenario', 'string', ['string'], ['press AdsManager/AdsCanvas/ConsentPanel/ConsentCard/AcceptButton'])")
            b.wait_for("performance.getEntriesByName('splash-scene-1').length", 20, "the menu")
            b.wait_for("Module.splashSave.written > 0 && !Module.splashSave.busy", 10, "the save")
            # A returning player: the consent is stored, the loading bar leads to the menu.
            b.navigate(server.url)
            time.sleep(0.5)
            try:
                b.wait_for("window.Module && performance.getEntriesByName('splash-scene-1').length", 30, "the menu again")
            except AssertionError:
                print(b.eval("location.href + ' ' + (window.Module && Module.gameState)"), marks(b), b.console[-8:])
                print(b.eval("Module.ccall('splash_inspect', 'string', [], [])")[:600])
                raise
            m = marks(b)
            # The start-up scene is its loading bar, which fills in game time: that time is the deliberate wait.
            wait = (m.get("splash-scene-1:detail") or 0) * 1000
            menu.append(m["splash-scene-1"])
            waits.append(wait)
            menu_net.append(m["splash-scene-1"] - wait)
        finally:
            b.close()
    return first, menu, menu_net, waits


def ride_times(server, scenario, after_start, seconds):
    """Frame times of a ride opened by scenario commands, started, its control choice made, then `seconds` long."""
    b = Browser()
    try:
        b.navigate(server.url)
        b.wait_for("window.Module && Module.gameState === 'running'", 30, "the game")
        run = lambda cmds: b.eval("Module.ccall('splash_scenario', 'string', ['string'], [%s])" % json.dumps(cmds))
        run(scenario)
        time.sleep(0.3)
        out = run("press Canvas/HUD/StartButton")
        if "error" in out:
            raise RuntimeError("cannot start the ride: " + out)
        time.sleep(3.4)
        run(after_start)
        time.sleep(1.0)
        b.eval("Module.ccall('splash_frame_times', 'string', [], [])")
        time.sleep(seconds)
        t = json.loads(b.eval("Module.ccall('splash_frame_times', 'string', [], [])"))
        state = json.loads(b.eval("Module.ccall('splash_inspect', 'string', [], [])"))
        renderer = b.eval("""(function () { var gl = document.createElement('canvas').getContext('webgl2');
            var e = gl.getExtension('WEBGL_debug_renderer_info');
            return e ? gl.getParameter(e.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER); })()""")
        return t, state["scene"]["name"], renderer
    finally:
        b.close()


def desktop_times(scenario_lines):
    exe = next((p for p in (os.path.join(ROOT, "build-bench", "splashride"), os.path.join(ROOT, "build", "splashride"))
                if os.path.exists(p)), None)
    if not exe or not shutil.which("xvfb-run"):
        return None
    work = tempfile.mkdtemp(prefix="splash-desk-bench-")
    try:
        script = os.path.join(work, "s.txt")
        open(script, "w").write(scenario_lines)
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
        r = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", exe, "--bench-render", "--size", "1280x720",
                            "--frames", "600", "--data-dir", os.path.join(work, "d"), "--script", script],
                           capture_output=True, text=True, env=env, timeout=600)
        line = [l for l in r.stdout.splitlines() if l.startswith("render")]
        return line[-1] if line else None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    build = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "BENCHMARKS.md")
    runs = int(os.environ.get("SPLASH_BENCH_RUNS", "5"))
    server = StaticServer(build)
    try:
        print("== download sizes", file=sys.stderr)
        rows, total_gz = sizes(build)
        print("== start-up, %d runs" % runs, file=sys.stderr)
        first, menu, menu_net, waits = startup(server, runs)
        print("== Classic ride", file=sys.stderr)
        classic, classic_scene, renderer = ride_times(server, CLASSIC, "press Canvas/ControlChoice/Buttons", 10)
        print("== Modern race", file=sys.stderr)
        modern, modern_scene, _ = ride_times(server, MODERN, "press @controlbutton.Select_control(0)", 10)
    finally:
        server.close()
    print("== desktop drawing times", file=sys.stderr)
    desk_classic = desktop_times(CLASSIC.replace("open 2", "open 2\nframes 5\npress Canvas/HUD/StartButton\nseconds 3.4\n"
                                                 "press Canvas/ControlChoice/Buttons\nseconds 1"))
    desk_modern = desktop_times(MODERN.replace("open 4", "open 4\nframes 5\npress Canvas/HUD/StartButton\nseconds 3.4\n"
                                               "press @controlbutton.Select_control(0)\nseconds 1"))

    def ms(v):
        return "%.0f ms" % v

    def frames_row(name, t):
        iv, wk = t["intervals"], t["work"]
        return "| %s | %d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.0f |" % (
            name, len(iv), statistics.median(iv), pct(iv, 99), statistics.median(wk), pct(wk, 99),
            1000.0 / statistics.median(iv))

    def verdict(ok):
        return "pass" if ok else "falls short"

    chromium = subprocess.run(["chromium", "--version"], capture_output=True, text=True).stdout.strip().split(" built")[0]
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    lines = [BEGIN, "", "## Browser build", "",
             "Written by `./web.sh --bench` on %s; commit %s; %s, headless (`--headless=new`, SwiftShader's software "
             "WebGL 2: %s), 1280x720 at device pixel ratio 1, served from loopback by Python's static server; %s cores "
             "shared with other work." % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), commit or "unknown",
                                         chromium, renderer, os.cpu_count()),
             "",
             "| file | size | gzip -9 |", "|---|---|---|"]
    for name, raw, gz in rows:
        lines.append("| `%s` | %.2f MB | %.2f MB |" % (name, raw / 1048576, gz / 1048576))
    lines += ["",
              "Start-up over %d runs, each in a fresh browser profile (no cached files, no save) of a browser already "
              "running (median, slowest): navigation to the first drawn "
              "frame %s, %s (that frame shows the consent panel, whose button takes taps from then on). A returning player "
              "(consent stored): navigation to the menu's first frame %s, %s, of which %s (median) is the start-up "
              "scene's loading bar filling in game time, a deliberate wait; without it %s, %s." % (
                  runs, ms(statistics.median(first)), ms(max(first)),
                  ms(statistics.median(menu)), ms(max(menu)), ms(statistics.median(waits)), ms(statistics.median(menu_net)),
                  ms(max(menu_net))),
              "",
              "Frame times over 10 s of riding, the ride started and its control choice made: *interval* is the time "
              "between two frames of the browser's loop (what the player sees; 16.7 ms is 60 frames a second), "
              "*work* the time inside one frame on the page's thread (the game's step and the drawing calls; "
              "SwiftShader draws in Chromium's GPU process meanwhile).",
              "",
              "| view | frames | interval median | interval p99 | work median | work p99 | frames a second |",
              "|---|---|---|---|---|---|---|",
              frames_row("Classic ride (level 1, \"%s\")" % classic_scene, classic),
              frames_row("Modern race (level 6, \"%s\")" % modern_scene, modern),
              "",
              "The desktop build on the same machine (`--bench-render`, drawing only, Mesa's llvmpipe under Xvfb):",
              "",
              "| view | desktop |", "|---|---|",
              "| Classic ride (level 1) | %s |" % (desk_classic or "not measured (no build/splashride or xvfb-run)"),
              "| Modern race (level 6) | %s |" % (desk_modern or "not measured (no build/splashride or xvfb-run)"),
              "",
              "| budget | figure | result |", "|---|---|---|",
              "| compressed download (wasm + js + data, gzip) at most 4 MB | %.2f MB | %s |" % (
                  total_gz / 1048576, verdict(total_gz <= 4 * 1048576)),
              "| navigation to the first drawn frame at most 1.5 s | %s (slowest %s) | %s |" % (
                  ms(statistics.median(first)), ms(max(first)), verdict(max(first) <= 1500)),
              "| navigation to a usable menu, the deliberate waits apart, at most 2 s | %s (slowest %s) | %s |" % (
                  ms(statistics.median(menu_net)), ms(max(menu_net)), verdict(max(menu_net) <= 2000)),
              "", END]
    section = "\n".join(lines) + "\n"
    text = open(out).read() if os.path.exists(out) else "# Benchmarks\n"
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + section + text[text.index(END) + len(END):].lstrip("\n")
    else:
        text = text.rstrip("\n") + "\n\n" + section
    open(out, "w").write(text)
    print(section)
    print("wrote %s" % out, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
