#!/usr/bin/env python3
"""Pixel-exact graphics through a real terminal emulator: xterm as a VT340 under Xvfb.

The program runs in `xterm -ti vt340`, which answers the device attributes query with
sixel support; keys are typed with xdotool. When the picture stands, a screenshot of the
X screen, cropped where the picture lies and reduced by the whole scale that the display
chose, must equal the picture saved with --save pixel for pixel. Sixel gives colours in
whole percent, so 55 hex (33 %) is shown as 54 hex: each colour is compared as the
protocol can carry it. Every other colour, and where every pixel lies, must be exact.

Usage: xterm_sixel.py PROGRAM_BINARY COLUMNS ROWS EXPECTED_SCALE
Exit status 0 when it passes, 1 when it fails, 77 when a tool is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402

SKIP = 77
TIMEOUT = 30.0


class Failure(Exception):
    pass


def wait_for(condition, what, timeout=TIMEOUT):
    deadline = time.time() + timeout
    while time.time() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


def read_ppm(path_or_bytes):
    data = path_or_bytes
    parts = data.split(maxsplit=4)
    if parts[0] != b"P6" or parts[3] != b"255":
        raise Failure("unexpected image format from convert")
    return int(parts[1]), int(parts[2]), parts[4]


def as_ppm(path):
    return read_ppm(subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                                   check=True).stdout)


def through_sixel(rgb):
    """A colour as the sixel protocol carries it: each channel in whole percent."""
    return tuple((round(c * 100 / 255) * 255 + 50) // 100 for c in rgb)


def bounds(width, height, pixels):
    """The smallest box (x0, y0, x1, y1) that holds every pixel that is not black."""
    xs, ys = [], []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        if row.strip(b"\x00"):
            ys.append(y)
            first = (len(row) - len(row.lstrip(b"\x00"))) // 3
            last = (len(row.rstrip(b"\x00")) - 1) // 3
            xs += [first, last]
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def compare(screen, picture):
    """Finds the scale and place of the picture on the screen, where black surrounds it
    (the X screen's root and xterm's background are black); returns (mismatches, scale, x, y)."""
    sw, sh, s = screen
    pw, ph, p = picture
    want = [through_sixel(tuple(p[i:i + 3])) for i in range(0, pw * ph * 3, 3)]

    def shown(x, y):
        i = (y * sw + x) * 3
        return tuple(s[i:i + 3]) if 0 <= x < sw and 0 <= y < sh else None

    shown_box, picture_box = bounds(sw, sh, s), bounds(pw, ph, p)
    if shown_box is None:
        return [(0, 0, None, want[0])], 0, 0, 0
    scale = (shown_box[2] - shown_box[0] + 1) // (picture_box[2] - picture_box[0] + 1)
    scale = max(scale, 1)
    ox, oy = shown_box[0] - picture_box[0] * scale, shown_box[1] - picture_box[1] * scale
    # Every screen pixel of the enlarged picture, not only one of each block.
    mismatches = []
    for y in range(ph * scale):
        for x in range(pw * scale):
            if shown(ox + x, oy + y) != want[(y // scale) * pw + x // scale]:
                mismatches.append((x // scale, y // scale, shown(ox + x, oy + y), want[(y // scale) * pw + x // scale]))
    return mismatches, scale, ox, oy


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xterm", "xdotool", "convert", "import"):
        if shutil.which(tool) is None:
            print("%s is not installed" % tool)
            return SKIP
    binary = os.path.abspath(sys.argv[1])
    columns, rows, expected_scale = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    program = os.path.basename(binary)
    choice = "1" if program == "biomorph" else "2"
    work = tempfile.mkdtemp(prefix="xterm-sixel-")
    processes = []
    try:
        server, display = xvfb.start_xvfb("1600x1200x24", options=["-br"])
        processes.append(server)
        env = dict(os.environ, DISPLAY=display)
        env.pop("BIOMORPH_GRAPHICS", None)
        title = "sixel-test-%d" % os.getpid()
        # The window stays after the program, so that the last key's release still finds it.
        inner = "cd %s && %s --terminal --save saved; echo $? > status; sleep 60" % (work, binary)
        xterm = subprocess.Popen(["xterm", "-ti", "vt340", "-bg", "black", "-fg", "grey", "-T", title, "-geometry", "%dx%d+0+0" % (columns, rows),
                                  "-xrm", "XTerm*allowSendEvents: true", "-e", "bash", "-c", inner], env=env,
                                 stderr=subprocess.DEVNULL)
        processes.append(xterm)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", title], env=env, capture_output=True,
                                text=True, timeout=TIMEOUT).stdout.split()[0]

        def xdotool(*args):
            result = subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True)
            if result.returncode != 0:
                raise Failure("xdotool %s: %s" % (" ".join(args), result.stderr.strip()))

        def key(*names):
            xdotool("key", "--window", window, *names)

        def typed(text):
            xdotool("type", "--window", window, "--", text)

        time.sleep(0.5)
        for text in ("-2", "-2", "4"):
            typed(text)
            key("Return")
        typed("y" + choice)
        key("Return")
        saved = os.path.join(work, "saved")
        picture_path = wait_for(lambda: next((os.path.join(saved, n) for n in sorted(os.listdir(saved))
                                              if n.endswith(".png")), None) if os.path.isdir(saved) else None,
                                "the picture to stand")
        picture = as_ppm(picture_path)
        shot = os.path.join(work, "screen.png")
        result = None
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True)
            result = compare(as_ppm(shot), picture)
            if not result[0]:
                break
            time.sleep(0.3)
        mismatches, scale, ox, oy = result
        if mismatches and scale:
            keep = os.path.join(tempfile.gettempdir(), "xterm-sixel-%s-%dx%d.png" % (program, columns, rows))
            shutil.copy(shot, keep)
            raise Failure("%d pixels differ (scale %d at %d,%d), first at %d,%d: shown %s, expected %s; "
                          "screenshot kept as %s" % ((len(mismatches), scale, ox, oy) + mismatches[0] + (keep,)))
        if scale != expected_scale:
            raise Failure("the picture is shown at scale %d, expected %d" % (scale, expected_scale))
        typed("x")
        typed("n")
        key("Return")
        status_path = os.path.join(work, "status")
        wait_for(lambda: os.path.exists(status_path) and open(status_path).read().strip(), "the program to end")
        status = int(open(status_path).read())
        if status != 0:
            raise Failure("exit status %d" % status)
        print("PASS %s %dx%d: the picture is shown pixel-exact at scale %d" % (program, columns, rows, scale))
        return 0
    except (Failure, xvfb.XvfbDidNotStart, subprocess.TimeoutExpired) as failure:
        print("FAIL %s %dx%d: %s" % (program, columns, rows, failure))
        return 1
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
