"""PNG screenshots read with the standard library, and colour statistics over a region (CSS pixels)."""
import struct
import zlib


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb   # rgb: bytes, 3 per pixel, rows top to bottom


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise ValueError("only 8-bit RGB or RGBA PNGs are read")
            channels = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray(width * height * 3)
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        for x in range(width):
            out[(y * width + x) * 3:(y * width + x) * 3 + 3] = line[x * channels:x * channels + 3]
    return Image(width, height, bytes(out))


def region_stats(img, x, y, w, h, step=2):
    """Mean colour, the spread of brightness (max - min of pixel brightness), the share of colourful pixels
    (saturation above 0.3) and the share of blue-dominated pixels, over a rectangle (clipped to the image)."""
    x0, y0 = max(0, int(x)), max(0, int(y))
    x1, y1 = min(img.width, int(x + w)), min(img.height, int(y + h))
    n = colourful = blue = 0
    lo, hi = 255, 0
    total = [0, 0, 0]
    for yy in range(y0, y1, step):
        row = yy * img.width
        for xx in range(x0, x1, step):
            r, g, b = img.rgb[(row + xx) * 3:(row + xx) * 3 + 3]
            n += 1
            total[0] += r
            total[1] += g
            total[2] += b
            v = (r + g + b) // 3
            lo, hi = min(lo, v), max(hi, v)
            mx, mn = max(r, g, b), min(r, g, b)
            if mx > 0 and (mx - mn) / mx > 0.3:
                colourful += 1
            if b > r + 20 and b >= g - 10:
                blue += 1
    n = max(n, 1)
    return {"mean": [t / n for t in total], "spread": hi - lo if hi >= lo else 0, "colourful": colourful / n,
            "blue": blue / n}
