#!/usr/bin/env python3
"""Screenshot checks for the X11 suite.

Screenshots are raw RGB8 dumps of the root window (import ... rgb:FILE).
Reference frames are the back buffers demo-render writes (DIR/bump-N.png).

  shots.py picture SHOT SCREEN_W SCREEN_H X Y W H DEPTH FRAMES_DIR
      The client rectangle X,Y,W,H of the screenshot must show one bump frame
      of FRAMES_DIR stretched as the display stretches it: letterboxed by
      H div 12 above and below when the screen is taller than 0.74 of its
      width, nearest-neighbour, black outside the picture. At depth 16 the
      comparison is at 5-6-5 precision. Prints the matching frame.
  shots.py same SHOT_A SHOT_B SCREEN_W X Y W H
      The rectangle is identical in both screenshots.
  shots.py window SHOT SCREEN_W SCREEN_H R G B
      Prints "X Y W H", the rectangle of the rows and columns with more than
      64 pixels unlike the background colour R G B: a window on an empty
      desktop (a pointer is smaller).
"""
import sys
import zlib

FIVE = bytes(v & 0xF8 for v in range(256))
SIX = bytes(v & 0xFC for v in range(256))


def read_png(path):
    """RGB8 rows of a PNG as demo-render writes it (8-bit RGB, filter 0)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width = int.from_bytes(body[0:4], "big")
            height = int.from_bytes(body[4:8], "big")
            if body[8] != 8 or body[9] != 2:
                raise SystemExit(f"{path}: not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if row[0] != 0:
            raise SystemExit(f"{path}: row {y} uses filter {row[0]}")
        rows.append(row[1:])
    return width, height, rows


def quantise(row, depth):
    """A row at the precision the screen's format keeps."""
    if depth != 16:
        return bytes(row)
    out = bytearray(row)
    out[0::3] = out[0::3].translate(FIVE)
    out[1::3] = out[1::3].translate(SIX)
    out[2::3] = out[2::3].translate(FIVE)
    return bytes(out)


def crop(shot, screen_w, x, y, w, h):
    return [shot[((y + j) * screen_w + x) * 3:((y + j) * screen_w + x + w) * 3] for j in range(h)]


def expected_rows(frame, dest, w, h):
    """The client image of width w and height h showing `frame` in `dest`."""
    pw, ph, rows = frame
    dx, dy, dw, dh = dest
    black = bytes(3 * w)
    columns = [(x - dx) * pw // dw if dx <= x < dx + dw else -1 for x in range(w)]
    stretched = {}
    out = []
    for y in range(h):
        if not dy <= y < dy + dh:
            out.append(black)
            continue
        sy = (y - dy) * ph // dh
        if sy not in stretched:
            src = rows[sy]
            stretched[sy] = b"".join(src[3 * c:3 * c + 3] if c >= 0 else b"\0\0\0" for c in columns)
        out.append(stretched[sy])
    return out


def picture(args):
    shot_path, screen_w, screen_h, x, y, w, h, depth, frames_dir = args
    screen_w, screen_h, x, y, w, h, depth = map(int, (screen_w, screen_h, x, y, w, h, depth))
    shot = open(shot_path, "rb").read()
    if len(shot) != screen_w * screen_h * 3:
        raise SystemExit(f"{shot_path}: {len(shot)} bytes, not a {screen_w}x{screen_h} RGB screenshot")
    client = [quantise(r, depth) for r in crop(shot, screen_w, x, y, w, h)]

    c = h // 12 if screen_h / screen_w > 0.74 else 0
    dest = (0, c, w, h - 2 * c)
    frames = {}
    n = 1
    while True:
        try:
            frames[n] = read_png(f"{frames_dir}/bump-{n}.png")
        except FileNotFoundError:
            break
        n += 1
    if not frames:
        raise SystemExit(f"no reference frames in {frames_dir}")

    # Pick the frame that fits a sample of client pixels best, then compare all.
    samples = [(dest[0] + (i * 7919) % dest[2], dest[1] + (i * 104729) % dest[3]) for i in range(600)]

    def sample_error(frame):
        pw, ph, rows = frame
        err = 0
        for sx, sy in samples:
            fx = (sx - dest[0]) * pw // dest[2]
            fy = (sy - dest[1]) * ph // dest[3]
            want = quantise(rows[fy][3 * fx:3 * fx + 3], depth)
            got = client[sy][3 * sx:3 * sx + 3]
            err += sum(abs(a - b) for a, b in zip(want, got))
        return err

    best = min(frames, key=lambda k: sample_error(frames[k]))
    want = [quantise(r, depth) for r in expected_rows(frames[best], dest, w, h)]

    lit = sum(1 for r in want for i in range(0, len(r), 3) if r[i] or r[i + 1] or r[i + 2])
    if lit < w * h // 5:
        print(f"picture: the best reference frame {best} is mostly black ({lit} lit pixels)")
        return 1
    bad_rows = [j for j in range(h) if client[j] != want[j]]
    if not bad_rows:
        print(f"picture: client {w}x{h} shows bump frame {best} in rows {dest[1]}..{dest[1] + dest[3] - 1}, "
              f"black bands of {c} rows, exact{' at 5-6-5 precision' if depth == 16 else ''}")
        return 0
    j = bad_rows[0]
    i = next(i for i in range(0, len(want[j]), 3) if want[j][i:i + 3] != client[j][i:i + 3])
    lit_rows = [k for k in range(h) if any(client[k])]
    print(f"picture: {len(bad_rows)} of {h} client rows differ from bump frame {best} "
          f"stretched into rows {dest[1]}..{dest[1] + dest[3] - 1} (bands of {c}); first at "
          f"({i // 3}, {j}): want {tuple(want[j][i:i + 3])}, got {tuple(client[j][i:i + 3])}; "
          f"non-black client rows {lit_rows[0] if lit_rows else '-'}..{lit_rows[-1] if lit_rows else '-'}")
    return 1


def same(args):
    a_path, b_path, screen_w, x, y, w, h = args
    screen_w, x, y, w, h = map(int, (screen_w, x, y, w, h))
    a = crop(open(a_path, "rb").read(), screen_w, x, y, w, h)
    b = crop(open(b_path, "rb").read(), screen_w, x, y, w, h)
    bad = [j for j in range(h) if a[j] != b[j]]
    if not bad:
        print(f"same: {w}x{h} at ({x}, {y}) identical")
        return 0
    print(f"same: {len(bad)} of {h} rows differ, first row {bad[0]}")
    return 1


def window(args):
    shot_path, screen_w, screen_h, r, g, b = args
    screen_w, screen_h = int(screen_w), int(screen_h)
    shot = open(shot_path, "rb").read()
    if len(shot) != screen_w * screen_h * 3:
        raise SystemExit(f"{shot_path}: {len(shot)} bytes, not a {screen_w}x{screen_h} RGB screenshot")
    background = bytes((int(r), int(g), int(b)))
    rows = [0] * screen_h
    columns = [0] * screen_w
    for y in range(screen_h):
        line = shot[y * screen_w * 3:(y + 1) * screen_w * 3]
        if line.count(background) == screen_w:  # fast path: an empty row
            continue
        for x in range(screen_w):
            if line[3 * x:3 * x + 3] != background:
                rows[y] += 1
                columns[x] += 1
    ys = [y for y in range(screen_h) if rows[y] > 64]
    xs = [x for x in range(screen_w) if columns[x] > 64]
    if not ys or not xs:
        print("window: none on the screenshot")
        return 1
    print(xs[0], ys[0], xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1)
    return 0


if __name__ == "__main__":
    commands = {"picture": (picture, 9), "same": (same, 7), "window": (window, 6)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands or len(sys.argv) - 2 != commands[sys.argv[1]][1]:
        print(__doc__)
        sys.exit(2)
    sys.exit(commands[sys.argv[1]][0](sys.argv[2:]))
