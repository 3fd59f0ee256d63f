"""Names a browser build after its files: writes the build's name (the first 12 hex digits of a SHA-256 over
the files the service worker keeps) into index.html and sw.js, so that a changed build gets a new worker and a
new cache, and an unchanged one keeps both. Usage: stamp.py BUILD_FOLDER (index.html there still holds the
@BUILD@ mark; sw.js is written from web/sw.js)."""
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
KEPT = ["index.html", "splashride.js", "splashride.wasm", "splashride.data", "manifest.webmanifest",
        "icon-192.png", "icon-512.png"]
MARK = "@BUILD@"


def build_name(folder):
    h = hashlib.sha256()
    for name in KEPT:
        data = open(os.path.join(folder, name), "rb").read()
        h.update(name.encode() + b"\0" + str(len(data)).encode() + b"\0" + data)
    return h.hexdigest()[:12]


def write(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def stamp(folder):
    page = os.path.join(folder, "index.html")
    text = open(page).read()
    if MARK not in text:
        raise SystemExit("stamp.py: %s has no %s mark (copy web/index.html there first)" % (page, MARK))
    name = build_name(folder)
    write(page, text.replace(MARK, name))
    write(os.path.join(folder, "sw.js"), open(os.path.join(HERE, "sw.js")).read().replace(MARK, name))
    return name


if __name__ == "__main__":
    print(stamp(sys.argv[1]))
