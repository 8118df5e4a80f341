#!/usr/bin/env python3
"""Whole sessions in the real terminal emulators that Debian ships, under Xvfb.

The program runs in the emulator with no display option, as a user starts it there,
with DISPLAY set: it must stay in the terminal. Keys are typed with xdotool into the
focused window. Where the emulator has a pixel protocol, a screenshot of the X screen
must hold the picture saved with --save, enlarged by the expected whole scale, pixel for
pixel: the picture is found on the screen by its rows, wherever the emulator put it,
and every screen pixel of it is compared. Sixel gives colours in whole percent, so 55
hex (33 %) is shown as 54 hex: there each colour is compared as the protocol carries
it. Where the emulator has none (a default xterm), the pictures show in character
cells: the screen must show the PC's colours and no window may open. The text screen
that follows ("Again ? ") must come, and the program must end with status 0.

Usage: emulator_pictures.py PROGRAM_BINARY EMULATOR COLUMNS ROWS EXPECTED_SCALE [RESIZED_COLUMNS RESIZED_ROWS RESIZED_SCALE]
  EMULATOR: xterm-vt340, xterm, kitty, konsole or mlterm, or one of them and a forced
  protocol (konsole/kitty: BIOMORPH_GRAPHICS=kitty); EXPECTED_SCALE 0 for cells.
  With a resize, the window is resized while the first picture stands, and the picture
  must be shown again at the new scale.
Exit status 0 when it passes, 1 when it fails, 77 when a tool or the emulator cannot run.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402

try:
    import numpy
except ImportError:
    # python3-numpy serves the system's Python: another one in PATH (pyenv) hands over.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    numpy = None

SKIP = 77
TIMEOUT = 30.0
PALETTE = [(0, 0, 0), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0xFF)]


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def wait_for(condition, what, timeout=TIMEOUT):
    deadline = time.time() + timeout
    while time.time() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


def read_image(path):
    """An image file as an array of rows of RGB pixels."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    parts = data.split(maxsplit=4)
    if parts[0] != b"P6" or parts[3] != b"255":
        raise Failure("unexpected image format from convert")
    width, height = int(parts[1]), int(parts[2])
    return numpy.frombuffer(parts[4][:width * height * 3], dtype=numpy.uint8).reshape(height, width, 3)


def through_sixel(picture):
    """Each channel as the sixel protocol carries it: in whole percent."""
    p = picture.astype(numpy.int32)
    return ((numpy.rint(p * 100 / 255).astype(numpy.int32) * 255 + 50) // 100).astype(numpy.uint8)


def find_enlarged(screen, picture, scale):
    """Where `picture` enlarged by `scale` stands on `screen`: the top-left corner of the
    place where its busiest row shows exactly, and the number of screen pixels of the
    whole enlarged picture that differ there (the fewest over every such place), or None."""
    enlarged = picture.repeat(scale, axis=0).repeat(scale, axis=1)
    height, width = enlarged.shape[:2]
    sh, sw = screen.shape[:2]
    if height > sh or width > sw:
        return None
    busy = int(numpy.argmax((enlarged != 0).any(axis=2).sum(axis=1)))
    row = enlarged[busy]
    columns = sw - width + 1
    # Candidates: screen places where a few telling pixels of that row all match.
    telling = sorted(set([0, width - 1] + list(numpy.nonzero(row.any(axis=1))[0][::max(1, width // 16)])))
    match = numpy.ones((sh, columns), dtype=bool)
    for k in telling:
        match &= (screen[:, k:k + columns] == row[k]).all(axis=2)
    best = None
    for y, x in zip(*numpy.nonzero(match)):
        top = int(y) - busy
        if top < 0 or top + height > sh or not (screen[y, x:x + width] == row).all():
            continue
        differ = int((screen[top:top + height, x:x + width] != enlarged).any(axis=2).sum())
        if best is None or differ < best[2]:
            best = (int(x), top, differ)
        if differ == 0:
            break
    return best


def first_difference(screen, picture, scale, x, y):
    enlarged = picture.repeat(scale, axis=0).repeat(scale, axis=1)
    h, w = enlarged.shape[:2]
    wrong = numpy.nonzero((screen[y:y + h, x:x + w] != enlarged).any(axis=2))
    rows = sorted(set(int(r) // scale for r in wrong[0]))
    py, px = int(wrong[0][0]), int(wrong[1][0])
    return ("first at PC pixel %d,%d: shown %s, expected %s; PC rows that differ: %s" %
            (px // scale, py // scale, tuple(screen[y + py, x + px]), tuple(enlarged[py, px]), rows[:12]))


class Emulator:
    """One emulator on its own X server, running one command."""

    def __init__(self, name, columns, rows, inner, env, work):
        self.name, self.env = name, env
        self.title = "emulator-test-%d" % os.getpid()
        if name in ("xterm", "xterm-vt340"):
            command = ["xterm"] + (["-ti", "vt340"] if name == "xterm-vt340" else []) + [
                "-bg", "black", "-fg", "grey", "-T", self.title, "-geometry", "%dx%d+0+0" % (columns, rows),
                "-e", "bash", "-c", inner]
        elif name == "kitty":
            command = ["kitty", "--title", self.title, "--config", "NONE", "-o", "remember_window_size=no",
                       "-o", "initial_window_width=%dc" % columns, "-o", "initial_window_height=%dc" % rows,
                       "-o", "background=#000000", "-o", "update_check_interval=0",
                       "bash", "-c", inner]
        elif name == "konsole":
            command = ["konsole", "--nofork", "--hide-menubar", "--hide-tabbar", "-p",
                       "TerminalColumns=%d" % columns, "-p", "TerminalRows=%d" % rows, "-p",
                       "LocalTabTitleFormat=" + self.title, "-e", "bash", "-c", inner]
        elif name == "mlterm":
            command = ["mlterm", "-T", self.title, "-g", "%dx%d+0+0" % (columns, rows), "-b", "black", "-f", "grey",
                       "-e", "bash", "-c", inner]
        else:
            raise Failure("unknown emulator " + name)
        executable = command[0]
        if shutil.which(executable) is None:
            raise Skip("%s is not installed" % executable)
        self.log = os.path.join(work, "emulator.log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(command, env=env, cwd=work, stdout=subprocess.DEVNULL, stderr=log)
        self.window = None

    def find_window(self):
        def found():
            if self.process.poll() is not None:
                with open(self.log) as f:
                    said = " ".join(f.read().split()[-40:])
                why = "%s ended before its window showed (status %d): %s" % (self.name, self.process.returncode, said)
                if self.process.returncode == 0:
                    raise Failure(why)
                raise Skip(why + "; it cannot run here")
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                    env=self.env, capture_output=True, text=True)
            ids = result.stdout.split()
            if not ids:
                result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", self.title], env=self.env,
                                        capture_output=True, text=True)
                ids = result.stdout.split()
            return ids[-1] if ids else None
        self.window = wait_for(found, "the %s window" % self.name)
        self.xdotool("windowfocus", "--sync", self.window)

    def xdotool(self, *args):
        result = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def type(self, text):
        self.xdotool("type", "--delay", "20", "--", text)

    def key(self, name):
        self.xdotool("key", name)

    def resize(self, width_px, height_px):
        self.xdotool("windowsize", "--sync", self.window, str(width_px), str(height_px))

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def screenshot(env, work):
    shot = os.path.join(work, "screen.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True)
    return read_image(shot), shot


def check_picture(env, work, picture, scale, sixel, label):
    """The picture on the screen at `scale`, pixel for pixel (waiting while it is drawn)."""
    want = through_sixel(picture) if sixel else picture
    found = None
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        screen, shot = screenshot(env, work)
        found = find_enlarged(screen, want, scale)
        if found and found[2] == 0:
            return found
        time.sleep(0.3)
    keep = os.path.join(tempfile.gettempdir(), "emulator-%s.png" % label)
    shutil.copy(shot, keep)
    if found is None:
        for other in range(1, 8):
            if other != scale and (f := find_enlarged(screen, want, other)) and f[2] == 0:
                raise Failure("the picture is shown at scale %d, expected %d; screenshot kept as %s" %
                              (other, scale, keep))
        raise Failure("the picture is nowhere on the screen at scale %d; screenshot kept as %s" % (scale, keep))
    raise Failure("%d screen pixels differ (scale %d at %d,%d), %s; screenshot kept as %s" %
                  (found[2], scale, found[0], found[1], first_difference(screen, want, scale, found[0], found[1]),
                   keep))


def check_cells(env, work, picture, label):
    """A picture in character cells: each colour of the picture on the screen, as near as
    the terminal's own colours come (a 16-colour terminal has 00FFFF for 55FFFF)."""
    used = [c for c in PALETTE[1:] if (picture == numpy.array(c, dtype=numpy.uint8)).all(axis=2).sum() > 20]

    def colours_shown():
        screen, _ = screenshot(env, work)
        near = lambda c: (numpy.abs(screen.astype(numpy.int32) - numpy.array(c)) <= 0x60).all(axis=2).sum()
        return all(near(c) > 100 for c in used)
    try:
        wait_for(colours_shown, "the picture's colours in cells")
    except Failure:
        keep = os.path.join(tempfile.gettempdir(), "emulator-%s.png" % label)
        shutil.copy(os.path.join(work, "screen.png"), keep)
        raise Failure("the picture's colours do not show in cells; screenshot kept as %s" % keep)


def emulator_environment(display, forced=""):
    """The environment the emulators start in: the X server `display`, no other
    terminal named, BIOMORPH_GRAPHICS=`forced` when given."""
    # kitty draws with OpenGL: under Xvfb Mesa's software renderer, named so that no
    # GPU driver is tried. Neither kitty nor Konsole needs a window manager.
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    for variable in ("BIOMORPH_GRAPHICS", "TMUX", "KITTY_WINDOW_ID", "TERM_PROGRAM", "COLORTERM", "WAYLAND_DISPLAY",
                     "KONSOLE_VERSION", "TERM"):
        env.pop(variable, None)
    if forced:
        env["BIOMORPH_GRAPHICS"] = forced
    return env


def start_emulator(name, columns, rows, binary, env, work):
    """The emulator, its window found, running the program with --save saved in `work`
    (its status into work/status, its standard error into work/errors)."""
    # The window stays after the program, so that the last key's release still finds it.
    inner = "cd %s && %s --save saved 2>errors; echo $? > status; sleep 60" % (work, binary)
    # An emulator that ends before its window shows is started once more (on a loaded
    # machine one may not reach the X server at the first try); ending again, it cannot
    # run here.
    for attempt in (1, 2):
        emulator = Emulator(name, columns, rows, inner, env, work)
        try:
            emulator.find_window()
            return emulator
        except Skip:
            emulator.close()
            if attempt == 2:
                raise
            time.sleep(1)


def type_first_view(emulator, choice):
    """-2, -2 and 4 at the questions, y and the menu choice."""
    time.sleep(0.5)
    for text in ("-2", "-2", "4"):
        emulator.type(text)
        emulator.key("Return")
    emulator.type("y" + choice)
    emulator.key("Return")


def main():
    if len(sys.argv) not in (6, 9):
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    name, _, forced = sys.argv[2].partition("/")
    columns, rows, scale = (int(a) for a in sys.argv[3:6])
    resized = [int(a) for a in sys.argv[6:9]] if len(sys.argv) == 9 else None
    program = os.path.basename(binary)
    label = "%s-%s-%dx%d" % (program, sys.argv[2].replace("/", "-"), columns, rows)
    choice = "1" if program == "biomorph" else "2"
    work = tempfile.mkdtemp(prefix="emulator-test-")
    processes = []
    emulator = None
    try:
        for tool in ("Xvfb", "xdotool", "convert", "import"):
            if shutil.which(tool) is None:
                raise Skip("%s is not installed" % tool)
        if numpy is None:
            raise Skip("python3-numpy is not installed")
        server, display = xvfb.start_xvfb("1600x1200x24", options=["-br"])
        processes.append(server)
        env = emulator_environment(display, forced)
        emulator = start_emulator(name, columns, rows, binary, env, work)
        saved = os.path.join(work, "saved")

        def pictures():
            return sorted(n for n in os.listdir(saved) if n.endswith(".png")) if os.path.isdir(saved) else []

        type_first_view(emulator, choice)
        wait_for(pictures, "the picture to stand")
        picture = read_image(os.path.join(saved, pictures()[0]))
        sixel = (forced or ("kitty" if name == "kitty" else "sixel")) == "sixel"
        if scale:
            check_picture(env, work, picture, scale, sixel, label)
        else:
            check_cells(env, work, picture, label)
        # By the window's class: the terminal's own title may begin with the program's name too.
        windows = subprocess.run(["xdotool", "search", "--classname", "^%s$" % program], env=env, capture_output=True,
                                 text=True).stdout.split()
        if windows:
            raise Failure("the program opened a window of its own instead of staying in the terminal")
        if resized:
            cell_w, cell_h = emulator_cell_size(env, emulator, columns, rows)
            emulator.resize(resized[0] * cell_w, resized[1] * cell_h)
            check_picture(env, work, picture, resized[2], sixel, label + "-resized")
        emulator.type("x")
        if scale:
            # The text screen ("Again ? ") takes the picture's place.
            want = through_sixel(picture) if sixel else picture
            last_scale = resized[2] if resized else scale

            def picture_gone():
                found = find_enlarged(screenshot(env, work)[0], want, last_scale)
                return not (found and found[2] == 0)
            wait_for(picture_gone, "the picture to leave for the text screen")
        else:
            time.sleep(0.3)
        emulator.type("n")
        emulator.key("Return")
        status_path = os.path.join(work, "status")
        wait_for(lambda: os.path.exists(status_path) and open(status_path).read().strip(), "the program to end")
        status = int(open(status_path).read())
        if status != 0:
            raise Failure("exit status %d; standard error: %s" % (status, open(os.path.join(work, "errors")).read()))
        print("PASS %s: %s%s" % (label, "the picture shown pixel-exact at scale %d" % scale if scale
                                  else "the picture shown in character cells",
                                  ", then at scale %d after the resize to %dx%d" % (resized[2], resized[0], resized[1])
                                  if resized else ""))
        return 0
    except Skip as why:
        print("SKIP %s: %s" % (label, why))
        return SKIP
    except (Failure, subprocess.TimeoutExpired, xvfb.XvfbDidNotStart) as failure:
        print("FAIL %s: %s" % (label, failure))
        return 1
    finally:
        if emulator:
            emulator.close()
        for process in reversed(processes):
            xvfb.stop(process)
        shutil.rmtree(work, ignore_errors=True)


def emulator_cell_size(env, emulator, columns, rows):
    """The emulator's cell in pixels, from its window's size at `columns` x `rows`."""
    out = emulator.xdotool("getwindowgeometry", "--shell", emulator.window)
    geometry = dict(line.split("=", 1) for line in out.split())
    return int(geometry["WIDTH"]) // columns, int(geometry["HEIGHT"]) // rows


if __name__ == "__main__":
    sys.exit(main())
