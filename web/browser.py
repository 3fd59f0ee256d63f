"""Headless Chromium driven over the DevTools protocol, and a static file server on loopback: what the browser
build's test and benchmark share."""
import base64
import gzip
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websocket  # Debian's python3-websocket


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, request, client_address, server):
        super().__init__(request, client_address, server, directory=server.folder)

    def log_message(self, *args):
        pass

    def send_head(self):
        self.server.requests.append(self.path)
        return super().send_head()

    def log_request(self, code="-", size="-"):
        try:
            self.server.responses.append((self.path, int(code)))
        except (TypeError, ValueError):
            pass

    def end_headers(self):
        # Kept by the browser but checked with the server before each use (If-Modified-Since): a copy is used
        # only while it is current, as a web host that serves a changing build should say.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


class StaticServer:
    """Serves a folder on 127.0.0.1 (a free port) from a thread. `requests` lists the paths asked for and
    `responses` (path, status) the answers; stop()
    and start() take the server off the network and back on the same port; `folder` may change between
    requests (another build served at the same address)."""

    def __init__(self, folder):
        self.folder = folder
        self.requests = []
        self.responses = []   # (path, status) of each answer
        self.port = 0
        self.httpd = None
        self.start()
        self.url = "http://127.0.0.1:%d/" % self.port

    def start(self):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), QuietHandler)
        self.httpd.folder = self.folder
        self.httpd.requests = self.requests
        self.httpd.responses = self.responses
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def sent(self):
        """What the answers so far carried whole (status 200, as often as each was sent): bytes as sent and as
        gzip -9 would compress them."""
        raw = gz = 0
        for path, status in list(self.responses):
            if status != 200:
                continue
            f = os.path.join(self.folder, path.split("?")[0].lstrip("/") or "index.html")
            if os.path.isfile(f):
                data = open(f, "rb").read()
                raw += len(data)
                gz += len(gzip.compress(data, 9))
        return raw, gz

    def serve(self, folder):
        self.folder = self.httpd.folder = folder

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    def close(self):
        self.stop()


class Browser:
    """One headless Chromium with one page; call() sends a protocol command and waits for its answer."""

    def __init__(self, width=1280, height=720, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="splash-chromium-")
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            raise RuntimeError("chromium is not installed (scripts/deps.sh --with-web installs it)")
        args = [exe, "--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--ignore-gpu-blocklist", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--autoplay-policy=no-user-gesture-required", "--mute-audio",
                "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
                "--disable-backgrounding-occluded-windows",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
                "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            args.append("--no-sandbox")   # Chromium's sandbox refuses to run as root
        args += list(extra_args) + ["about:blank"]
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.time() > deadline or self.proc.poll() is not None:
                self.close()
                raise RuntimeError("chromium did not start its DevTools endpoint")
            time.sleep(0.05)
        port = int(open(port_file).read().split("\n")[0])
        targets = None
        while not targets:
            import urllib.request
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as r:
                targets = [t for t in json.load(r) if t.get("type") == "page"]
            if not targets:
                time.sleep(0.05)
        self.ws = websocket.create_connection(targets[0]["webSocketDebuggerUrl"], timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.console = []
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)

    def _record(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            args = msg["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif msg.get("method") == "Runtime.exceptionThrown":
            d = msg["params"]["exceptionDetails"]
            self.console.append("exception: " + d.get("exception", {}).get("description", d.get("text", "")))
        else:
            self.events.append(msg)
            del self.events[:-200]

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            self._record(msg)

    def eval(self, expr, gesture=False):
        """The value of a page expression (promises awaited); `gesture`: run as if from a tap, for the APIs that
        need one (full screen)."""
        r = self.call("Runtime.evaluate", expression=expr, returnByValue=True, awaitPromise=True, userGesture=gesture)
        if "exceptionDetails" in r:
            raise RuntimeError("page script failed: %s" % r["exceptionDetails"].get("exception", {}).get(
                "description", r["exceptionDetails"].get("text")))
        return r.get("result", {}).get("value")

    def wait_for(self, expr, timeout, what):
        """Polls a page expression until it is truthy; returns its value."""
        deadline = time.time() + timeout
        while True:
            v = self.eval(expr)
            if v:
                return v
            if time.time() > deadline:
                raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
            time.sleep(0.05)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def cover(self):
        """Opens another tab in front of the page, which is then hidden (as when another app takes the screen);
        returns the tab, for uncover()."""
        return self.call("Target.createTarget", url="about:blank")["targetId"]

    def uncover(self, tab):
        self.call("Target.closeTarget", targetId=tab)
        self.call("Page.bringToFront")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(x, y, id)] in CSS pixels."""
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1} for x, y, i in points])

    def key(self, key, code, keycode):
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=keycode,
                      nativeVirtualKeyCode=keycode)
            time.sleep(0.1)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
            time.sleep(0.05)

    def lift(self, finger, remaining):
        """Lifts one finger while the others stay down. The protocol's touchEnd lifts every finger at once, so
        this one is a touchend event dispatched on the canvas. finger and remaining: (x, y, id)."""
        self.eval("""(function (lifted, kept) {
            var c = document.getElementById("canvas"), r = c.getBoundingClientRect();
            function touch(p) { return new Touch({identifier: p[2], target: c, clientX: r.left + p[0], clientY: r.top + p[1]}); }
            var keep = kept.map(touch);
            c.dispatchEvent(new TouchEvent("touchend", {changedTouches: [touch(lifted)], touches: keep,
                                                        targetTouches: keep, bubbles: true, cancelable: true}));
        })(%s, %s)""" % (json.dumps(list(finger)), json.dumps([list(p) for p in remaining])))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)
