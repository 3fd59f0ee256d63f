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


def visits(server):
    """What a first visit (a fresh profile) and a repeat visit fetch from the server: ([paths], bytes as sent,
    bytes gzip-compressed) and [paths]."""
    b = Browser()
    try:
        del server.requests[:]
        del server.responses[:]
        b.navigate(server.url)
        b.wait_for("window.Module && Module.gameState === 'running'", 30, "the game")
        b.wait_for("navigator.serviceWorker.controller && navigator.serviceWorker.controller.state === 'activated'",
                   30, "the service worker")
        time.sleep(1.0)
        first = sorted(set(r.split("?")[0] for r in server.requests))
        raw, gz = server.sent()
        del server.requests[:]
        b.navigate(server.url)
        b.wait_for("window.Module && Module.gameState === 'running'", 30, "the game again")
        time.sleep(1.0)
        return (first, raw, gz), sorted(set(r.split("?")[0] for r in server.requests))
    finally:
        b.close()


def accept_consent(b, run):
    """A fresh profile starts on the consent panel, which would stay over the ride: it is accepted first."""
    b.wait_for("""(function () { var s = JSON.parse(Module.ccall('splash_inspect', 'string', [], []));
        return s.controls.some(function (c) { return c.reachable && c.path.indexOf('AcceptButton') >= 0; }); })()""",
               20, "the consent button")
    run("press AdsManager/AdsCanvas/ConsentPanel/ConsentCard/AcceptButton")


def start_ride(b, server, scenario, after_start, load_seconds, settle):
    """Opens the game, accepts the consent, opens a ride by scenario commands, presses START and, once the
    control choice shows, runs `after_start`; returns when the ride is under way."""
    b.navigate(server.url)
    b.wait_for("window.Module && Module.gameState === 'running'", load_seconds, "the game")
    run = lambda cmds: b.eval("Module.ccall('splash_scenario', 'string', ['string'], [%s])" % json.dumps(cmds))
    accept_consent(b, run)
    run(scenario)
    time.sleep(settle)
    out = run("press Canvas/HUD/StartButton")
    if "error" in out:
        raise RuntimeError("cannot start the ride: " + out)
    time.sleep(3.4)
    run(after_start)
    time.sleep(1.0)
    return run


def ride_times(server, scenario, after_start, seconds):
    """Frame times of a ride opened by scenario commands, started, its control choice made, then `seconds` long."""
    b = Browser()
    try:
        start_ride(b, server, scenario, after_start, 30, 0.3)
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


# Counts, per animation frame, the WebGL calls the game makes: draw calls, the calls that change the pipeline's
# state (program, vertex arrays, buffers, textures, framebuffers, capabilities, blending, depth, faces, masks,
# viewport, scissor), and the triangles drawn. Installed before the page's own scripts run.
GL_COUNTER = r"""(function () {
  var P = WebGL2RenderingContext.prototype, now = {draws: 0, states: 0, triangles: 0};
  window.splashGl = {frames: [], now: now};
  function tris(mode, n) { return mode === 4 ? Math.floor(n / 3) : (mode === 5 || mode === 6) ? Math.max(0, n - 2) : 0; }
  [["drawArrays", 0, 2], ["drawElements", 0, 1], ["drawArraysInstanced", 0, 2, 3], ["drawElementsInstanced", 0, 1, 4],
   ["drawRangeElements", 0, 3]].forEach(function (d) {
    var f = P[d[0]];
    P[d[0]] = function () {
      now.draws++;
      now.triangles += tris(arguments[d[1]], arguments[d[2]]) * (d.length > 3 ? arguments[d[3]] : 1);
      return f.apply(this, arguments);
    };
  });
  ["useProgram", "bindVertexArray", "bindBuffer", "bindTexture", "activeTexture", "bindFramebuffer",
   "bindRenderbuffer", "enable", "disable", "blendFunc", "blendFuncSeparate", "blendEquation", "depthFunc",
   "depthMask", "cullFace", "frontFace", "colorMask", "viewport", "scissor"].forEach(function (n) {
    var f = P[n];
    P[n] = function () { now.states++; return f.apply(this, arguments); };
  });
  var raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (cb) {
    return raf(function (t) {
      if (now.draws) splashGl.frames.push([now.draws, now.states, now.triangles]);
      if (splashGl.frames.length > 20000) splashGl.frames.shift();
      now.draws = now.states = now.triangles = 0;
      cb(t);
    });
  };
})();"""

# Slowed frames are counted over 20 s (some 200 of them), so that the 99th percentile is not just the slowest one.
PHONE_W, PHONE_H, PHONE_DPR, PHONE_THROTTLE, PHONE_SECONDS, PHONE_UNSLOWED = 844, 390, 3, 4, 20, 5


def phone_times(server, scenario, after_start, seconds):
    """The phone-class frame: a 844x390 CSS pixel screen at device pixel ratio 3 with the page's CPU slowed 4
    times; the game's own time inside each frame and what each frame sends to WebGL."""
    b = Browser(PHONE_W, PHONE_H)
    try:
        b.call("Emulation.setDeviceMetricsOverride", width=PHONE_W, height=PHONE_H, deviceScaleFactor=PHONE_DPR,
               mobile=True)
        b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.call("Page.addScriptToEvaluateOnNewDocument", source=GL_COUNTER)
        start_ride(b, server, scenario, after_start, 60, 0.5)
        # The same ride a little further on, first at the CPU's own speed, for comparison.
        b.eval("Module.ccall('splash_frame_times', 'string', [], [])")
        time.sleep(PHONE_UNSLOWED)
        own = json.loads(b.eval("Module.ccall('splash_frame_times', 'string', [], [])"))["work"]
        b.call("Emulation.setCPUThrottlingRate", rate=PHONE_THROTTLE)
        time.sleep(1.0)
        b.eval("Module.ccall('splash_frame_times', 'string', [], []) && (splashGl.frames = []) && 1")
        time.sleep(seconds)
        t = json.loads(b.eval("Module.ccall('splash_frame_times', 'string', [], [])"))
        gl = b.eval("splashGl.frames")
        b.call("Emulation.setCPUThrottlingRate", rate=1)
        state = json.loads(b.eval("Module.ccall('splash_inspect', 'string', [], [])"))
        t["unthrottled"] = own
        return t, gl, state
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
    load_before = os.getloadavg()[0]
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
        print("== phone-class frames: Classic ride", file=sys.stderr)
        phone_classic = phone_times(server, CLASSIC, "press Canvas/ControlChoice/Buttons", PHONE_SECONDS)
        print("== phone-class frames: Modern race", file=sys.stderr)
        phone_modern = phone_times(server, MODERN, "press @controlbutton.Select_control(0)", PHONE_SECONDS)
        print("== repeat visit", file=sys.stderr)
        first_visit, repeat = visits(server)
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

    def phone_row(name, result):
        t, gl, state = result
        wk = t["work"]
        draws = [f[0] for f in gl] or [0]
        states = [f[1] for f in gl] or [0]
        tris = [f[2] for f in gl] or [0]
        own = t.get("unthrottled") or [0]
        return ("| %s | %d | %.1f ms | %.1f ms | %.1f ms, %.1f ms | %d / %d | %d / %d | %d / %d | %.2f |" % (
            name, len(wk), statistics.median(wk), pct(wk, 99), statistics.median(own), pct(own, 99),
            statistics.median(draws), max(draws), statistics.median(states), max(states), statistics.median(tris),
            max(tris), state.get("renderScale", 0)),
            pct(wk, 99), max(draws), max(tris))

    phone_rows = [phone_row("Classic ride (level 1)", phone_classic), phone_row("Modern race (level 6)", phone_modern)]

    chromium = subprocess.run(["chromium", "--version"], capture_output=True, text=True).stdout.strip().split(" built")[0]
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    lines = [BEGIN, "", "## Browser build", "",
             "Written by `./web.sh --bench` on %s; commit %s; %s, headless (`--headless=new`, SwiftShader's software "
             "WebGL 2: %s), 1280x720 at device pixel ratio 1, served from loopback by Python's static server; %s cores "
             "shared with other work (load average %.1f at the start, %.1f at the end: figures taken on a busy machine "
             "are slower than the game's own)." % (
                 time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), commit or "unknown", chromium, renderer,
                 os.cpu_count(), load_before, os.getloadavg()[0]),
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
              "A phone-class frame: the same rides at 844x390 CSS pixels, device pixel ratio 3 (a drawable of "
              "2532x1170), touch, the page's CPU slowed %dx (`Emulation.setCPUThrottlingRate`) as a stand-in for a "
              "phone's processor, over %d s each. *Own time* is the game's time inside a frame on the page's thread "
              "(its step, culling, sending the draws; SwiftShader's rasterising runs in the GPU process and is not "
              "in it). Draw calls, state changes (program, vertex array, buffer, texture, framebuffer, capability, "
              "blend, depth, face, mask, viewport and scissor calls) and triangles are counted per frame at the "
              "WebGL calls, interface included, as median / most. *Scale*: the share of the drawable's width and "
              "height the 3D scene was drawn at (a software renderer keeps to about a million pixels; a GPU "
              "adapts between 0.5 and 1 to the frame time; labels are drawn at full resolution)." % (PHONE_THROTTLE, PHONE_SECONDS),
              "",
              "| view (phone-class, CPU 4x slower) | frames | own time median | own time p99 | unslowed: median, p99 | "
              "draw calls | state changes | triangles | scale |",
              "|---|---|---|---|---|---|---|---|---|"] + [r[0] for r in phone_rows] + [
              "",
              "*Unslowed*: the own time of the same ride over %.0f s just before, at the CPU's own speed. Chromium "
              "slows a page by holding its thread for three quarters of each slice of a fraction of a millisecond, "
              "timed by a thread of its own that sleeps in between; where every core is taken (a load average "
              "above %d) that thread wakes late and the page's thread is held the longer, so the slowed p99 tells "
              "more of the machine's load than of the game." % (PHONE_UNSLOWED, os.cpu_count()),
              "",
              "Downloads, counted at the server: a first visit asked for %s (%.2f MB sent whole, %.2f MB of it "
              "gzip-compressed; the service worker's copies are checked with the server, not fetched again); a repeat "
              "visit asked for %s." % (
                  ", ".join(first_visit[0]), first_visit[1] / 1048576, first_visit[2] / 1048576,
                  ", ".join(repeat) or "nothing"),
              "",
              "| budget | figure | result |", "|---|---|---|",
              "| compressed download (wasm + js + data, gzip) at most 4 MB | %.2f MB | %s |" % (
                  total_gz / 1048576, verdict(total_gz <= 4 * 1048576)),
              "| navigation to the first drawn frame at most 1.5 s | %s (slowest %s) | %s |" % (
                  ms(statistics.median(first)), ms(max(first)), verdict(max(first) <= 1500)),
              "| navigation to a usable menu, the deliberate waits apart, at most 2 s | %s (slowest %s) | %s |" % (
                  ms(statistics.median(menu_net)), ms(max(menu_net)), verdict(max(menu_net) <= 2000)),
              "| a first visit's download, compressed, at most 4 MB | %.2f MB | %s |" % (
                  first_visit[2] / 1048576, verdict(first_visit[2] <= 4 * 1048576)),
              "| a repeat visit downloads nothing but the service worker's check | %s | %s |" % (
                  ", ".join(repeat) or "nothing", verdict(set(repeat) <= {"/sw.js"})),
              ] + [row for n, r in zip(("Classic ride", "Modern race"), phone_rows) for row in (
                  "| phone-class %s: own time p99, CPU 4x slower, at most 8 ms | %.1f ms | %s |" % (n, r[1], verdict(r[1] <= 8)),
                  "| phone-class %s: at most 120 draw calls a frame | %d | %s |" % (n, r[2], verdict(r[2] <= 120)),
                  "| phone-class %s: at most 60,000 triangles a frame | %d | %s |" % (n, r[3], verdict(r[3] <= 60000)))] + [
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
