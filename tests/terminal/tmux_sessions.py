#!/usr/bin/env python3
"""End-to-end sessions of a program on the terminal display, driven in tmux.

Each case types a key script into the program running in a tmux pane and checks what a
user would see: every text screen must equal, character for character and with its
cursor, the snapshot that the headless display makes of the same key script; pictures
must be drawn to the end (the saved picture equals the headless one); and on every way
out (the dialogue's end, Ctrl-C, signals) the pane's terminal settings (stty -g) must be
as they were before the program started.

Usage: tmux_sessions.py PROGRAM_BINARY CASE
       tmux_sessions.py --list    the names of the cases, separated by ';'
Exit status 0 when the case passes, 1 when it fails, 77 when tmux is missing.
"""

import os
import re
import shutil
import signal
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


def parse_script(text):
    """The key script as a list of ("keys", literal), ("tmux", key name) and ("snap", name)."""
    items = []
    at = 0
    named = {"Enter": "Enter", "Esc": "Escape", "Ctrl-C": "C-c", "Up": "Up", "Down": "Down",
             "Left": "Left", "Right": "Right", "F1": "F1", "Tab": "Tab"}
    while at < len(text):
        c = text[at]
        if c == "{":
            end = text.index("}", at)
            word = text[at + 1:end]
            if word.startswith("snap "):
                items.append(("snap", word[5:]))
            elif word == "lbrace":
                items.append(("keys", "{"))
            else:
                items.append(("tmux", named[word]))
            at = end + 1
        elif c == "\n":
            items.append(("tmux", "Enter"))
            at += 1
        else:
            items.append(("keys", c))
            at += 1
    return items


class Pane:
    def __init__(self, work, columns=80, rows=25, command=None):
        """A pane running an interactive shell, or `command` as the pane's own process."""
        self.socket = "biomorph-test-%d-%d" % (os.getpid(), int(time.time() * 1000) % 100000)
        self.work = work
        shell = "env -i PATH=/usr/bin:/bin HOME=%s HISTFILE=/dev/null TERM=screen PS1='$ ' bash --norc --noprofile -i"
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", str(columns), "-y", str(rows),
                  "-c", work, command or shell % work)
        self.tmux("set-option", "-t", "t", "status", "off")
        self.tmux("set-option", "-g", "escape-time", "20")
        if command is None:
            self.wait_for(lambda: "$" in self.text(), "the shell's prompt")

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)

    def send_literal(self, text):
        self.tmux("send-keys", "-t", "t", "-l", "--", text)

    def send_key(self, name):
        self.tmux("send-keys", "-t", "t", name)

    def run(self, line):
        self.send_literal(line)
        self.send_key("Enter")

    def lines(self):
        return self.tmux("capture-pane", "-p", "-t", "t").split("\n")

    def text(self):
        return "\n".join(self.lines())

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "-t", "t", "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "t", "-x", str(columns), "-y", str(rows))

    def wait_for(self, condition, what, timeout=TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise Failure("timed out waiting for %s; the pane shows:\n%s" % (what, self.text()))


def read_snapshot(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cursor_line = [l for l in lines if l.startswith("cursor ")][0]
    _, column, row = cursor_line.split()
    grid = lines[:lines.index(cursor_line)]
    return [l.rstrip() for l in grid], (int(column), int(row))


def through_view(grid, cursor, rows):
    """The text screen as a pane of `rows` rows shows it: the rows that hold the cursor."""
    if rows >= len(grid):
        return grid, cursor
    first = min(max(cursor[1] - rows, 0), len(grid) - rows)
    return grid[first:first + rows], (cursor[0], cursor[1] - first)


def screen_matches(pane, grid, cursor):
    shown = [l.rstrip() for l in pane.lines()][:len(grid)]
    shown += [""] * (len(grid) - len(shown))
    return shown == grid and pane.cursor() == cursor


def first_difference(pane, grid, cursor):
    shown = [l.rstrip() for l in pane.lines()]
    for row, want in enumerate(grid):
        got = shown[row] if row < len(shown) else ""
        if got != want:
            return "row %d: expected %r, shown %r" % (row + 1, want, got)
    return "cursor: expected %s, shown %s" % (cursor, pane.cursor())


def label_runs(grid):
    """The printed runs of words on the graphics screen (up to two blanks inside a run),
    a number at either end of a run on its own (an axis value keeps to the picture's edge)."""
    runs = []
    for row, line in enumerate(grid):
        for m in re.finditer(r"\S+(?: {1,2}\S+)*", line):
            words = m.group(0).split(" ")
            first = 1 if len(words) > 1 and re.search(r"\d", words[0]) else 0
            last = len(words) - 1 if len(words) > first + 1 and re.search(r"\d", words[-1]) else len(words)
            pieces = words[:first] + [" ".join(words[first:last])] + words[last:]
            runs += [(row, m.start(), piece) for piece in pieces if piece]
    return runs


class Session:
    """One program in one pane, with the headless snapshots of the same key script."""

    def __init__(self, binary, script, columns=80, rows=25):
        self.columns, self.rows = columns, rows
        self.binary = os.path.abspath(binary)
        self.program = os.path.basename(binary)
        self.work = tempfile.mkdtemp(prefix="terminal-e2e-")
        self.expected = os.path.join(self.work, "expected")
        self.saved = os.path.join(self.work, "saved")
        os.mkdir(self.saved)
        self.script = script
        keys = os.path.join(self.work, "keys.txt")
        with open(keys, "w") as f:
            f.write(script)
        subprocess.run([self.binary, "--headless", "--keys", keys, "--save", self.expected], check=True,
                       capture_output=True)
        self.pane = Pane(self.work, columns, rows)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self.pane.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, extra="", args="", display="--terminal"):
        # The shell records the settings before and after, and how the program ended.
        # A script, since an interactive shell drops the rest of a command line after a
        # program that died by SIGINT.
        with open(os.path.join(self.work, "run.sh"), "w") as f:
            f.write("ulimit -c 0\nstty -g > before\n%s %s %s --save saved %s\necho $? > status\n"
                    "stty -g > after\n" % (extra, self.binary, display, args))
        self.pane.run("cd %s; bash run.sh" % self.work)

    def status(self):
        path = os.path.join(self.work, "status")
        self.pane.wait_for(lambda: os.path.exists(path) and os.path.exists(os.path.join(self.work, "after")),
                           "the program to end")
        time.sleep(0.1)
        with open(path) as f:
            return int(f.read())

    def check_settings_restored(self):
        with open(os.path.join(self.work, "before")) as f:
            before = f.read()
        with open(os.path.join(self.work, "after")) as f:
            after = f.read()
        if before != after:
            raise Failure("terminal settings changed:\n before %s after  %s" % (before, after))

    def check_ended(self, expected_status):
        """The program ended with `expected_status` and left the terminal settings as they were."""
        status = self.status()
        if status != expected_status:
            raise Failure("exit status %d, expected %d" % (status, expected_status))
        self.check_settings_restored()

    def pictures_saved(self):
        return sorted(n for n in os.listdir(self.saved) if n.endswith(".png"))

    def check_snapshot(self, name, timeout=TIMEOUT):
        grid, cursor = read_snapshot(os.path.join(self.expected, name + ".txt"))
        if len(grid[0]) <= 40 and len(grid) == 25 and any(len(l) > 0 for l in grid) and name.startswith("pic"):
            return self.check_picture(name, grid)
        grid, cursor = through_view(grid, cursor, self.rows)
        try:
            self.pane.wait_for(lambda: screen_matches(self.pane, grid, cursor), "snapshot " + name, timeout)
        except Failure:
            raise Failure("snapshot %s differs, %s; the pane shows:\n%s" %
                          (name, first_difference(self.pane, grid, cursor), self.pane.text()))

    def check_picture(self, name, grid):
        """A graphics snapshot: the picture stands (it was saved) and the labels show as text."""
        count = len(self.pictures_saved())
        number = int(re.sub(r"\D", "", name) or "1")
        self.pane.wait_for(lambda: len(self.pictures_saved()) >= number, "picture %d to stand" % number)
        del count

        def labels_shown():
            # Every run of the labels on a row of its own order, at or below the row before.
            shown = self.pane.lines()
            at = 0
            for row, column, text in label_runs(grid):
                found = next((r for r in range(at, len(shown)) if text in shown[r]), None)
                if found is None:
                    return False
                at = found
            return True
        self.pane.wait_for(labels_shown, "the labels of " + name)

    def type_script(self, script=None):
        for kind, value in parse_script(self.script if script is None else script):
            if kind == "snap":
                self.check_snapshot(value)
            elif kind == "keys":
                self.pane.send_literal(value)
            else:
                self.pane.send_key(value)

    def check_pictures_equal_headless(self):
        for name in self.pictures_saved():
            with open(os.path.join(self.saved, name), "rb") as a, open(os.path.join(self.expected, name), "rb") as b:
                if a.read() != b.read():
                    raise Failure("picture %s differs from the headless one" % name)


def check_final_screen(s, snapshot, typed):
    """After the end, the last text screen's rows, from its first non-blank row through
    the cursor's, stand on the normal screen under the command that ran the program."""
    grid, cursor = read_snapshot(os.path.join(s.expected, snapshot + ".txt"))
    first = next(i for i, line in enumerate(grid) if line)
    want = grid[first:cursor[1]]
    want[-1] = want[-1].ljust(cursor[0] - 1) + typed

    def shown():
        lines = [l.rstrip() for l in s.pane.lines()]
        starts = [i for i, l in enumerate(lines) if "bash run.sh" in l]
        return starts and lines[starts[-1] + 1:starts[-1] + 1 + len(want)] == want
    s.pane.wait_for(shown, "the final screen on the normal screen:\n" + "\n".join(want))


def whole_session(binary, choice, columns=80, rows=25):
    script = ("{snap banner}-2\n-2\n4\n{snap confirm}y{snap menu}%s\n{snap pic1}x{snap again}y\n"
              "{snap banner2}-1.5\n-1.5\n3\ny%s\n{snap pic2}x{snap again2}n\n" % (choice, choice))
    with Session(binary, script, columns, rows) as s:
        s.start()
        s.type_script()
        s.check_ended(0)
        if len(s.pictures_saved()) != 2:
            raise Failure("pictures saved: %s" % s.pictures_saved())
        s.check_pictures_equal_headless()
        # The alternate screen was left: the shell's own lines are back, and under them
        # the last screen as the PC left it.
        if "bash run.sh" not in s.pane.text():
            raise Failure("the shell's screen did not come back:\n" + s.pane.text())
        check_final_screen(s, "again2", "n")


def ended_by(binary, how):
    """The program ended by Ctrl-C or a signal, in the dialogue or in graphics mode.

    A picture takes only milliseconds to draw, so "in graphics mode" is while it is drawn
    or while it stands waiting for its key, whichever the break meets."""
    in_graphics = how.endswith("-graphics")
    how = how.replace("-graphics", "")
    script = "{snap banner}-2\n-2\n4\ny1\n" if in_graphics else "{snap banner}-1.2"
    expected_status = {"ctrl-c": 130, "INT": 130, "TERM": 143, "HUP": 129, "QUIT": 131, "SEGV": 139}[how]
    with Session(binary, script) as s:
        s.start("sh -c 'echo $$ > pid; exec \"$0\" \"$@\"'")
        s.type_script()
        if in_graphics:
            s.pane.wait_for(lambda: "REAL PART" in s.pane.text(), "the graphics screen")
        else:
            s.pane.wait_for(lambda: "-1.2" in s.pane.text(), "the echo of the typed keys")
        if how == "ctrl-c":
            s.pane.send_key("C-c")
        else:
            with open(os.path.join(s.work, "pid")) as f:
                os.kill(int(f.read()), getattr(signal, "SIG" + how))
        s.check_ended(expected_status)
        if "bash run.sh" not in s.pane.text():
            raise Failure("the shell's screen did not come back:\n" + s.pane.text())
        # After a break or a signal the program's screen is not printed.
        lines = s.pane.lines()
        after = lines[max(i for i, l in enumerate(lines) if "bash run.sh" in l) + 1:]
        if any(word in l for l in after for word in ("\u2554", "Where", "REAL PART", "Again")):
            raise Failure("the program's screen was printed after a break:\n" + s.pane.text())


def too_small(binary):
    """A pane smaller than 80 x 25 shows a notice; keys typed meanwhile are kept."""
    with Session(binary, "{snap banner}-2\n{snap entered}") as s:
        s.start()
        s.check_snapshot("banner")
        s.pane.resize(70, 20)
        s.pane.wait_for(lambda: "at least 80 x 24" in s.pane.text(), "the notice")
        s.pane.send_literal("-2")
        s.pane.send_key("Enter")
        time.sleep(0.3)
        if "at least 80 x 24" not in s.pane.text():
            raise Failure("the notice went away while the pane was too small:\n" + s.pane.text())
        s.pane.resize(80, 25)
        s.check_snapshot("entered")
        s.pane.send_key("C-c")
        s.check_ended(130)


def suspend(binary):
    """Ctrl-Z gives the shell its terminal back; fg redraws and the dialogue goes on."""
    with Session(binary, "{snap banner}-2\n{snap entered}") as s:
        s.start()
        s.check_snapshot("banner")
        s.pane.send_key("C-z")
        s.pane.wait_for(lambda: "Stopped" in s.pane.text(), "the shell to report the stop")
        s.pane.run("stty -g > stopped; fg")
        s.check_snapshot("banner")
        with open(os.path.join(s.work, "before")) as a, open(os.path.join(s.work, "stopped")) as b:
            if a.read() != b.read():
                raise Failure("the terminal settings were not restored for the stop")
        s.pane.send_literal("-2")
        s.pane.send_key("Enter")
        s.check_snapshot("entered")
        s.pane.send_key("C-c")
        s.check_ended(130)


def suspend_impossible(binary):
    """With no job-control shell (the program is the pane's own process, a session
    leader), Ctrl-Z and SIGTSTP cannot stop it: they are ignored, the terminal stays in
    the program's hands, and the keys typed after them go to the dialogue."""
    with Session(binary, "{snap banner}-2\n{snap entered}-2\n{snap entered2}") as s:
        s.pane.close()
        s.pane = Pane(s.work, command="exec %s --terminal --save saved" % s.binary)
        s.check_snapshot("banner")
        s.pane.send_key("C-z")
        time.sleep(0.3)
        s.pane.send_literal("-2")
        s.pane.send_key("Enter")
        s.check_snapshot("entered")
        pid = int(s.pane.tmux("display-message", "-p", "-t", "t", "#{pane_pid}"))
        os.kill(pid, signal.SIGTSTP)
        time.sleep(0.3)
        s.pane.send_literal("-2")
        s.pane.send_key("Enter")
        s.check_snapshot("entered2")
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        if state == "T":
            raise Failure("the program stopped")


def failed_save(binary):
    """A picture that cannot be saved (a full disk) does not end the session: the dialogue
    goes on, and once the terminal is given back the failure is said with its reason and
    the exit status is 1."""
    if os.geteuid() != 0:
        raise Skip("mounting a small file system needs root")
    with Session(binary, "{snap banner}-2\n-2\n4\ny1\nq{snap again}n\n") as s:
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", s.saved]).returncode != 0:
            raise Skip("cannot mount a tmpfs")
        try:
            fd = os.open(os.path.join(s.saved, "filler"), os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"f" * 4096) > 0:
                    pass
            except OSError:
                pass
            os.close(fd)
            s.start()
            s.type_script()
            s.check_ended(1)
            # Messages are broken between words to fit 80 columns.
            joined = lambda: " ".join(l.strip() for l in s.pane.lines())
            s.pane.wait_for(lambda: "cannot save the picture" in joined(), "the failure to be said")
            if "No space left on device" not in joined():
                raise Failure("the reason is not said:\n" + s.pane.text())
        finally:
            subprocess.run(["umount", s.saved])


# The 16 standard colours by SGR index, as the PC shows them (the display's colours are among them).
STANDARD_COLOURS = [0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF]


def cells_with_colours(text):
    """Decodes capture-pane -e output into rows of (character, foreground, background)."""
    rows = []
    fg, bg = 0xAAAAAA, 0x000000  # tmux carries the colours over from one line to the next
    for line in text.split("\n"):
        row = []
        at = 0
        while at < len(line):
            if line[at] == "\x1b":
                end = line.index("m", at)
                codes = [int(c) if c else 0 for c in line[at + 2:end].split(";")]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0:
                        fg, bg = 0xAAAAAA, 0x000000
                    elif 30 <= c <= 37 or 90 <= c <= 97:
                        fg = STANDARD_COLOURS[c - 30 if c < 90 else c - 82]
                    elif 40 <= c <= 47 or 100 <= c <= 107:
                        bg = STANDARD_COLOURS[c - 40 if c < 100 else c - 92]
                    elif c in (38, 48) and codes[i + 1] == 2:
                        value = (codes[i + 2] << 16) | (codes[i + 3] << 8) | codes[i + 4]
                        fg, bg = (value, bg) if c == 38 else (fg, value)
                        i += 4
                    elif c in (38, 48) and codes[i + 1] == 5:
                        value = STANDARD_COLOURS[codes[i + 2]] if codes[i + 2] < 16 else None
                        fg, bg = (value, bg) if c == 38 else (fg, value)
                        i += 2
                    i += 1
                at = end + 1
            else:
                row.append((line[at], fg, bg))
                at += 1
        rows.append(row)
    return rows


def read_picture(path):
    """The picture as rows of 0xRRGGBB, through ImageMagick."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    magic, width, height, _, pixels = data.split(maxsplit=4)
    width, height = int(width), int(height)
    return [[(pixels[(y * width + x) * 3] << 16) | (pixels[(y * width + x) * 3 + 1] << 8) |
             pixels[(y * width + x) * 3 + 2] for x in range(width)] for y in range(height)]


def half_blocks(binary):
    """In a pane of 320 x 100 cells the picture is shown exactly, two pixels a cell."""
    if shutil.which("convert") is None:
        raise Skip("ImageMagick's convert is not installed")
    choice = "1" if "biomorph" in binary else "2"
    with Session(binary, "-2\n-2\n4\ny%s\n" % choice, 320, 100) as s:
        s.start()
        s.type_script()
        s.pane.wait_for(lambda: s.pictures_saved(), "the picture to stand")
        picture = read_picture(os.path.join(s.saved, s.pictures_saved()[0]))

        def mismatch():
            shown = cells_with_colours(s.pane.tmux("capture-pane", "-e", "-p", "-t", "t"))
            for y in range(200):
                row = shown[y // 2] if y // 2 < len(shown) else []
                for x in range(320):
                    c, fg, bg = row[x] if x < len(row) else (" ", 0, 0)
                    upper = c == "\u2580" and y % 2 == 0
                    lower = c == "\u2584" and y % 2 == 1
                    colour = fg if upper or lower else bg
                    if c not in (" ", "\u2580", "\u2584") or colour != picture[y][x]:
                        return "pixel %d,%d shows %r %06x, the picture has %06x" % (x, y, c, colour or 0,
                                                                                   picture[y][x])
            return None

        try:
            s.pane.wait_for(lambda: mismatch() is None, "the picture in half blocks")
        except Failure:
            raise Failure(mismatch())
        s.pane.send_literal("x")
        s.pane.send_literal("n")
        s.pane.send_key("Enter")
        s.check_ended(0)


def cell_geometry(columns, rows):
    """Where the display puts the graphics screen in a pane of character cells: the
    largest centred area of the screen's 4:3 shape, for cells half as wide as tall."""
    height = max(1, min(rows, int(columns * 0.5 / (4.0 / 3.0))))
    width = min(columns, max(1, int(height * (4.0 / 3.0) / 0.5 + 0.5)))
    return (columns - width) // 2, (rows - height) // 2, width, height


def is_symbol(c):
    return c == " " or "\u2580" <= c <= "\u259f" or "\U0001fb00" <= c <= "\U0001fb3b"


def cells_picture(binary, columns, rows):
    """Forced character cells: every cell shows only colours of the pixels it covers, and
    the real axis's right-hand value begins where it begins on the PC's screen."""
    if shutil.which("convert") is None:
        raise Skip("ImageMagick's convert is not installed")
    choice = "1" if "biomorph" in binary else "2"
    left, top, width, height = cell_geometry(columns, rows)
    with Session(binary, "-2\n-2\n4\ny%s\n{snap pic}" % choice, columns, rows) as s:
        s.start("BIOMORPH_GRAPHICS=cells")
        s.type_script()
        s.pane.wait_for(lambda: s.pictures_saved(), "the picture to stand")
        picture = read_picture(os.path.join(s.saved, s.pictures_saved()[0]))
        # The labels are written as text, in white on black, over the text cells that
        # hold a character.
        grid, _ = read_snapshot(os.path.join(s.expected, "pic.txt"))
        text_cells = {(c, r) for r, line in enumerate(grid) for c, ch in enumerate(line) if ch != " "}

        def fault():
            shown = cells_with_colours(s.pane.tmux("capture-pane", "-e", "-p", "-t", "t"))
            for row in range(height):
                cells = shown[top + row] if top + row < len(shown) else []
                labels = [i for i, cell in enumerate(cells) if not is_symbol(cell[0])]
                y0, y1 = row * 200 // height, -(-(row + 1) * 200 // height)
                for column in range(width):
                    x = left + column
                    # capture-pane leaves out a row's trailing blanks: black ones here.
                    c, fg, bg = cells[x] if x < len(cells) else (" ", 0, 0x000000)
                    if any(abs(x - i) <= 2 for i in labels):
                        continue  # a label written as text
                    x0, x1 = column * 320 // width, -(-(column + 1) * 320 // width)
                    present = {picture[y][px] for y in range(y0, y1) for px in range(x0, x1)}
                    if any((px // 8, y // 8) in text_cells for y in range(y0, y1) for px in range(x0, x1)):
                        present |= {0x000000, 0xFFFFFF}
                    shown_colours = [bg] if c == " " else [fg, bg]
                    for colour in shown_colours:
                        if colour not in present:
                            return "cell %d,%d %r shows %s, its pixels have %s" % (
                                x + 1, top + row + 1, c, "%06x" % colour if colour is not None else None,
                                " ".join("%06x" % p for p in sorted(present)))
            axis = [l for l in s.pane.lines() if "REAL PART" in l]
            expected = left + int(272 * width / 320 + 0.5)
            if not axis or axis[0].rfind("2.00") != expected:
                return "the real axis's right-hand value is not at column %d: %r" % (expected + 1, axis)
            return None

        try:
            s.pane.wait_for(lambda: fault() is None, "the picture in its own colours")
        except Failure:
            raise Failure(fault())
        s.pane.send_literal("x")
        s.pane.send_literal("n")
        s.pane.send_key("Enter")
        s.check_ended(0)


def notes(binary):
    """One line on standard error when the terminal is not used although standard input
    is one, and for a BIOMORPH_GRAPHICS that names no mode, then the terminal as usual."""
    program = os.path.basename(binary)
    with Session(binary, "") as s:
        s.pane.run("cd %s; %s 2>headless-note | cat > out; echo done-$? > status" % (s.work, s.binary))
        time.sleep(0.5)
        s.pane.send_key("C-d")  # the end of the input: the headless display's script is empty
        path = os.path.join(s.work, "status")
        s.pane.wait_for(lambda: os.path.exists(path) and "done" in open(path).read(), "the headless run to end")
        lines = open(os.path.join(s.work, "headless-note")).read().splitlines()
        note = " ".join(lines)
        if any(len(l) > 80 for l in lines) or "headless display" not in note or \
                "standard output is not a terminal" not in note:
            raise Failure("the note for the headless display: %r" % note)
        with open(os.path.join(s.work, "run2.sh"), "w") as f:
            f.write("BIOMORPH_GRAPHICS=bogus %s 2>warning\necho done-$? > status2\n" % s.binary)
        s.pane.run("bash run2.sh")
        s.pane.wait_for(lambda: "Where do you want" in s.pane.text(), "the dialogue in the terminal")
        s.pane.send_key("C-c")
        path = os.path.join(s.work, "status2")
        s.pane.wait_for(lambda: os.path.exists(path) and "done" in open(path).read(), "the program to end")
        lines = open(os.path.join(s.work, "warning")).read().splitlines()
        warning = " ".join(lines)
        if any(len(l) > 80 for l in lines) or "bogus" not in warning or "kitty, sixel, iterm, cells" not in warning:
            raise Failure("the warning for BIOMORPH_GRAPHICS=bogus: %r" % warning)
        del program


def paced(binary):
    """With --pace the picture grows slowly, and a key still stops it at once."""
    choice = "1" if "biomorph" in binary else "2"
    with Session(binary, "-2\n-2\n4\ny%s\n" % choice) as s:
        s.start(args="--pace 2000")
        s.type_script()
        s.pane.wait_for(lambda: "REAL PART" in s.pane.text(), "the graphics screen")
        time.sleep(1)
        if s.pictures_saved():
            raise Failure("at 2000 pixels a second the picture stood after a second")
        s.pane.send_literal("x")
        s.pane.wait_for(lambda: s.pictures_saved(), "the key to stop the drawing", timeout=5)
        with open(os.path.join(s.saved, s.pictures_saved()[0]), "rb") as a, \
                open(os.path.join(s.expected, s.pictures_saved()[0]), "rb") as b:
            if a.read() == b.read():
                raise Failure("the stopped picture is the whole picture")
        s.pane.send_literal("x")
        s.pane.send_literal("n")
        s.pane.send_key("Enter")
        s.check_ended(0)


def stays_in_terminal(binary, forced=""):
    """A desktop is there (DISPLAY names an X server) and tmux has no pixel protocol: the
    session still runs in the terminal, pictures in character cells, after one line that
    names --window; BIOMORPH_GRAPHICS=cells is the same."""
    if shutil.which("Xvfb") is None:
        raise Skip("Xvfb is not installed")
    choice = "1" if "biomorph" in binary else "2"
    server, display = xvfb.start_xvfb("1024x768x24")
    try:
        with Session(binary, "{snap banner}-2\n-2\n4\ny%s\n{snap pic1}x{snap again}n\n" % choice) as s:
            s.start(extra="DISPLAY=%s %s" % (display, forced), display="")
            s.type_script()
            s.check_ended(0)
            if len(s.pictures_saved()) != 1:
                raise Failure("pictures saved: %s" % s.pictures_saved())
            lines = [l.rstrip() for l in s.pane.lines()]
            notes = [l for l in lines if "--window" in l]
            want = "%s: pictures in character cells here; --window shows them pixel-exact." % \
                os.path.basename(binary)
            if notes != [want]:
                raise Failure("the note on the window: %r; the pane shows:\n%s" % (notes, s.pane.text()))
    finally:
        xvfb.stop(server)


def dumb_terminal(binary):
    """TERM=dumb gets no full-screen session: without a display option the headless display
    runs, said on standard error in lines within 80 columns, and reads its key script from
    the terminal (to its end, Ctrl-D); --terminal is refused with the reason, status 1."""
    with Session(binary, "") as s:
        with open(os.path.join(s.work, "run4.sh"), "w") as f:
            f.write("TERM=dumb %s --save saved 2>note; echo done-$? > status\n"
                    "TERM=dumb %s --terminal 2>refusal; echo done-$? > status2\n" % (s.binary, s.binary))
        s.pane.run("cd %s; bash run4.sh" % s.work)
        path = os.path.join(s.work, "note")
        s.pane.wait_for(lambda: os.path.exists(path) and "headless" in open(path).read(), "the note")
        choice = "1" if "biomorph" in binary else "2"
        s.pane.send_literal("-2\n-2\n4\ny%s\nxn\n" % choice)
        s.pane.send_key("C-d")  # the script is read to its end before the session
        status = os.path.join(s.work, "status")
        s.pane.wait_for(lambda: os.path.exists(status) and "done" in open(status).read(), "the headless run to end")
        if open(status).read().strip() != "done-0" or len(s.pictures_saved()) != 1:
            raise Failure("the headless run in a dumb terminal: %s, pictures %s" %
                          (open(status).read().strip(), s.pictures_saved()))
        lines = open(path).read().splitlines()
        if any(len(l) > 80 for l in lines) or "TERM=dumb" not in " ".join(lines):
            raise Failure("the note for TERM=dumb: %r" % lines)
        status2 = os.path.join(s.work, "status2")
        s.pane.wait_for(lambda: os.path.exists(status2) and "done" in open(status2).read(), "--terminal to end")
        refusal = " ".join(open(os.path.join(s.work, "refusal")).read().split())
        if open(status2).read().strip() != "done-1" or "TERM=dumb" not in refusal or "full-screen" not in refusal:
            raise Failure("--terminal with TERM=dumb: %s, %r" % (open(status2).read().strip(), refusal))


def pace_after_stop(binary):
    """The pace is a rate: a session stopped mid-picture (SIGSTOP, then SIGCONT) does not
    race to catch up, so the picture stands as much later as it was stopped."""
    choice = "1" if "biomorph" in binary else "2"
    with Session(binary, "-2\n-2\n4\ny%s\n" % choice) as s:
        # 150 x 150 pixels at 9000 a second: 2.5 s undisturbed.
        s.start(extra="sh -c 'echo $$ > pid; exec \"$0\" \"$@\"'", args="--pace 9000")
        s.type_script()
        s.pane.wait_for(lambda: "REAL PART" in s.pane.text(), "the graphics screen")
        started = time.time()
        with open(os.path.join(s.work, "pid")) as f:
            pid = int(f.read())
        time.sleep(0.8)
        os.kill(pid, signal.SIGSTOP)
        stopped_for = 2.5
        time.sleep(stopped_for)
        os.kill(pid, signal.SIGCONT)
        s.pane.wait_for(lambda: s.pictures_saved(), "the picture to stand", timeout=20)
        took = time.time() - started
        if took < 2.5 + stopped_for - 0.6:
            raise Failure("the picture stood %.1f s after it began, stopped for %.1f s: it raced to catch up" %
                          (took, stopped_for))
        s.pane.send_literal("x")
        s.pane.send_literal("n")
        s.pane.send_key("Enter")
        s.check_ended(0)


def type_ahead(binary):
    """Keys typed while the program starts (before raw mode, during the terminal queries) are kept."""
    with Session(binary, "-2\n-2\n4\n{snap confirm}") as s:
        s.start()
        s.type_script()  # at once, without waiting for the banner
        s.check_snapshot("confirm")
        s.pane.send_key("C-c")
        s.check_ended(130)


class Skip(Exception):
    pass


def choice(binary, first):
    """The menu choice of a whole session: the first or the last of the program's menu."""
    if "biomorph" in os.path.basename(binary):
        return "1" if first else "5"
    return "2" if first else "3"


# Every case, by the name that the build's tests give it (tests/terminal/CMakeLists.txt
# reads this list with --list).
CASES = {
    "whole-session": lambda binary: whole_session(binary, choice(binary, True)),
    "whole-session-last-choice": lambda binary: whole_session(binary, choice(binary, False)),
    "whole-session-80x24": lambda binary: whole_session(binary, choice(binary, True), 80, 24),
    "cells-80x24": lambda binary: cells_picture(binary, 80, 24),
    "cells-100x40": lambda binary: cells_picture(binary, 100, 40),
    "cells-200x60": lambda binary: cells_picture(binary, 200, 60),
    "notes": notes,
    "stays-in-terminal": stays_in_terminal,
    "stays-in-terminal-cells": lambda binary: stays_in_terminal(binary, "BIOMORPH_GRAPHICS=cells"),
    "pace-after-stop": pace_after_stop,
    "dumb-terminal": dumb_terminal,
    "pace": paced,
    "too-small": too_small,
    "suspend": suspend,
    "suspend-impossible": suspend_impossible,
    "failed-save": failed_save,
    "half-blocks": half_blocks,
    "type-ahead": type_ahead,
}
for _how in ("ctrl-c", "ctrl-c-graphics", "TERM", "TERM-graphics", "HUP", "QUIT", "INT", "SEGV-graphics"):
    CASES["end-by-" + _how] = (lambda how: lambda binary: ended_by(binary, how))(_how)


def png_view(path):
    """The Origin and Side text chunks of a saved picture, as numbers."""
    with open(path, "rb") as f:
        data = f.read()
    at, chunks = 8, {}
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"tEXt":
            key, _, value = body.partition(b"\0")
            chunks[key.decode()] = value.decode("latin-1")
        at += 12 + length
    x, y = (float(v) for v in chunks["Origin"].split())
    return x, y, float(chunks["Side"])


def pointing(binary):
    """Exploring with the mouse in tmux: mouse reporting (SGR) is on only while a picture
    stands; the wheel, a drag and the right button (back) sent as the terminal's mouse
    reports type the views they pick, as the same views typed by hand draw them; the
    reporting is off at the text screen, after the end and after SIGTERM."""
    columns, rows = 100, 40
    left, top, width, height = cell_geometry(columns, rows)
    choice = "1" if "biomorph" in binary else "2"

    def cell(column, row):
        """The 1-based cell of the picture's pixel (column, row)."""
        return left + (51 + column) * width // 320 + 1, top + row * height // 200 + 1

    def report(s, button, column, row, final="M"):
        x, y = cell(column, row)
        s.pane.tmux("send-keys", "-t", "t", "-H", *("%02x" % b for b in ("\x1b[<%d;%d;%d%s" % (button, x, y, final)).encode()))

    def flags(s):
        return s.pane.tmux("display-message", "-p", "-t", "t", "#{mouse_sgr_flag}#{mouse_any_flag}").strip()

    def box_cells(s):
        """The cells that show red (the box's colour, as 16 colours have it) in the pane,
        read from its cells' colours (SGR, given where they change)."""
        shown = s.pane.tmux("capture-pane", "-p", "-e", "-t", "t")
        red_fg = red_bg = False
        count = 0
        for sgr, text in re.findall(r"\x1b\[([0-9;]*)m|([^\x1b\n]|\n)", shown):
            for code in sgr.split(";") if sgr else []:
                n = int(code or 0)
                if n == 0 or 30 <= n <= 39 or 90 <= n <= 97:
                    red_fg = n == 31
                if n == 0 or 40 <= n <= 49 or 100 <= n <= 107:
                    red_bg = n == 41
            if text and text != "\n" and ((red_fg and text != " ") or red_bg):
                count += 1
        return count

    def wait_pictures(s, n):
        s.pane.wait_for(lambda: len(s.pictures_saved()) >= n, "picture %d" % n)
        time.sleep(0.1)

    with Session(binary, "-2\n-2\n4\ny%s\n" % choice, columns, rows) as s:
        s.start("BIOMORPH_GRAPHICS=cells")
        s.type_script()
        wait_pictures(s, 1)
        s.pane.wait_for(lambda: flags(s) == "11", "mouse reporting while the picture stands")
        report(s, 64, 75, 75)  # the wheel, towards: half the side
        wait_pictures(s, 2)
        x, y, side = png_view(os.path.join(s.saved, s.pictures_saved()[1]))
        cell_pixels = 4.0 / 150 * 320 / width * 2  # a cell's width (and height) in the plane, with room
        if side != 2 or abs(x + 1) > cell_pixels or abs(y + 1) > cell_pixels:
            raise Failure("the wheel gave %r %r side %r, not -1 -1 side 2 within a cell" % (x, y, side))
        s.pane.wait_for(lambda: flags(s) == "11", "mouse reporting on the next picture")
        report(s, 0, 30, 120)  # a drag from (30, 120) to (90, 60): a box of 60 pixels
        report(s, 32, 60, 90)
        report(s, 32, 90, 60)
        s.pane.wait_for(lambda: box_cells(s) >= 2 * 60 * width // 320, "the box in red cells while dragging")
        report(s, 0, 90, 60, "m")
        wait_pictures(s, 3)
        _, _, boxed = png_view(os.path.join(s.saved, s.pictures_saved()[2]))
        if abs(boxed - 60 * 2.0 / 150) > 2 * 2.0 / 150 * 320 / width:
            raise Failure("the drag gave side %r, not %r within a cell" % (boxed, 60 * 2.0 / 150))
        s.pane.wait_for(lambda: flags(s) == "11", "mouse reporting on the third picture")
        report(s, 2, 75, 75)  # the right button: back
        wait_pictures(s, 4)
        views = [png_view(os.path.join(s.saved, name)) for name in s.pictures_saved()]
        if views[3] != views[1]:
            raise Failure("back gave %r, not %r" % (views[3], views[1]))
        s.pane.send_literal("x")
        s.pane.wait_for(lambda: "Again" in s.pane.text(), "Again ?")
        if flags(s) != "00":
            raise Failure("mouse reporting is still on at the text screen: %s" % flags(s))
        s.pane.send_literal("n")
        s.pane.send_key("Enter")
        s.check_ended(0)
        if flags(s) != "00":
            raise Failure("mouse reporting is still on after the end")
        # The same views typed by hand draw the same pictures.
        typed = "".join(("\ny\n" if i else "") + "%r\n%r\n%r\ny%s\n" % (vx, vy, vs, choice)
                        for i, (vx, vy, vs) in enumerate(views)) + "\nn\n"
        by_hand = os.path.join(s.work, "by-hand")
        subprocess.run([s.binary, "--headless", "--save", by_hand], input=typed.encode(), check=True,
                       capture_output=True, timeout=60)
        for name in s.pictures_saved():
            with open(os.path.join(s.saved, name), "rb") as a, open(os.path.join(by_hand, name), "rb") as b:
                if a.read() != b.read():
                    raise Failure("picture %s differs from the same view typed by hand" % name)

    with Session(binary, "-2\n-2\n4\ny%s\n" % choice, columns, rows) as s:
        s.start("BIOMORPH_GRAPHICS=cells sh -c 'echo $$ > pid; exec \"$0\" \"$@\"'")
        s.type_script()
        wait_pictures(s, 1)
        s.pane.wait_for(lambda: flags(s) == "11", "mouse reporting while the picture stands")
        with open(os.path.join(s.work, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        s.check_ended(143)
        if flags(s) != "00":
            raise Failure("mouse reporting is still on after SIGTERM")

    with Session(binary, "-2\n-2\n4\ny%s\n" % choice, columns, rows) as s:
        s.start("BIOMORPH_GRAPHICS=cells")
        s.type_script()
        wait_pictures(s, 1)
        s.pane.wait_for(lambda: flags(s) == "11", "mouse reporting while the picture stands")
        # Ctrl-Z gives the shell its terminal without mouse reporting; fg brings it back.
        s.pane.send_key("C-z")
        s.pane.wait_for(lambda: "Stopped" in s.pane.text(), "the shell to report the stop")
        if flags(s) != "00":
            raise Failure("mouse reporting is still on at the shell after Ctrl-Z: %s" % flags(s))
        s.pane.run("fg")
        s.pane.wait_for(lambda: flags(s) == "11", "mouse reporting on again after fg")
        report(s, 0, 30, 30)  # a drag, still going when Ctrl-C comes
        report(s, 32, 90, 90)
        s.pane.wait_for(lambda: box_cells(s) > 0, "the box while dragging")
        s.pane.send_key("C-c")
        s.check_ended(130)
        if flags(s) != "00":
            raise Failure("mouse reporting is still on after Ctrl-C")


CASES["pointing"] = pointing


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print(";".join(CASES))
        return 0
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if shutil.which("tmux") is None:
        print("tmux is not installed")
        return SKIP
    binary, case = sys.argv[1], sys.argv[2]
    if case not in CASES:
        print("unknown case %s; cases: %s" % (case, " ".join(sorted(CASES))))
        return 2
    try:
        CASES[case](binary)
    except (Failure, xvfb.XvfbDidNotStart) as failure:
        print("FAIL %s %s: %s" % (os.path.basename(binary), case, failure))
        return 1
    except Skip as why:
        print("SKIP %s %s: %s" % (os.path.basename(binary), case, why))
        return SKIP
    print("PASS %s %s" % (os.path.basename(binary), case))
    return 0


if __name__ == "__main__":
    sys.exit(main())
