#!/usr/bin/env python3
"""The terminal display on a bare pseudo-terminal, pointed at with the mouse sequences
of three terminals, each played by this script (it answers the display's queries as
that terminal does and sends its mouse reports):

  xterm  character cells, SGR reports in pixels counted from 1 (it answers DECRQM
         1016), the title (OSC 2) saved (XTWINOPS 22) before it is set;
  kitty  kitty's images, SGR reports in pixels counted from 0;
  tmux   character cells, SGR reports in cells (tmux answers no DECRQM), no title.

Mouse reporting (1002, 1003, 1006, and 1016 where the terminal has it) goes on while a
picture stands and off after it. A box dragged, a click, the wheel and the right button
(back) type the views they pick, and four wheel reports in one write type the first
step's view and then the four steps' as one: each next picture's text chunks (Origin,
Side, Method) are that view to a cell or a pixel, and every saved file equals the same
view typed by hand on the headless display (no box reaches it). Mouse reporting is off, and the title
given back, after the end, after Ctrl-C and after SIGTERM, each during a drag.

  pty_pointing.py BINARY
"""
import os
import fcntl
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pointed_views  # noqa: E402
from pointed_views import PICTURE_LEFT, after_box, after_click, after_wheel_in, check_view  # noqa: E402

TIMEOUT = 30
MOUSE_ON = b"\x1b[?1002h\x1b[?1003h\x1b[?1006h"
PIXELS_ON = b"\x1b[?1016h"
MOUSE_OFF = b"\x1b[?1016l\x1b[?1006l\x1b[?1003l\x1b[?1002l"


class Failure(Exception):
    pass


class Terminal:
    """What one terminal says and how it reports the mouse. `place(sx, sy)` is the
    report's position for the graphics screen's pixel (sx, sy)."""

    def __init__(self, name, env, size, answers, pixels, place, pixel_tolerance):
        self.name, self.env, self.size, self.answers = name, env, size, answers
        self.pixels, self.place, self.pixel_tolerance = pixels, place, pixel_tolerance


# 330 x 105 cells hold the screen a pixel a half cell, from the cell (6, 3): each
# pixel's place is known exactly. xterm's cells are 6 x 13 pixels here.
XTERM = Terminal(
    "xterm", {"TERM": "xterm-256color"}, (330, 105, 1980, 1365),
    b"\x1bP>|XTerm(379)\x1b\\\x1b[6;13;6t\x1b[4;1365;1980t\x1b[?1016;2$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    True, lambda sx, sy: ((5 + sx) * 6 + 3, round(13 * (2 + (sy + 0.5) / 2) + 0.5)), 1)
# kitty in 80 x 25 cells of 9 x 20 pixels: the picture at scale 2 from the cell (5, 3).
KITTY = Terminal(
    "kitty", {"TERM": "xterm-kitty"}, (80, 25, 720, 500),
    b"\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;9t\x1b[4;500;720t\x1b[?1016;2$y\x1b[?62;c",
    True, lambda sx, sy: (36 + 2 * sx, 40 + 2 * sy), 1)
TMUX = Terminal(
    "tmux", {"TERM": "screen", "TMUX": "/tmp/tmux-0/default,1,0"}, (330, 105, 0, 0), b"\x1b[?1;2c",
    False, lambda sx, sy: (6 + sx, 3 + sy // 2), 2)


class Session:
    def __init__(self, binary, terminal, folder):
        self.binary, self.terminal, self.folder = binary, terminal, folder
        self.seen = b""
        self.answered = 0
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            env = dict({"PATH": "/usr/bin:/bin", "HOME": folder}, **terminal.env)
            os.execve(binary, [binary, "--terminal", "--save", folder], env)
        columns, rows, width, height = terminal.size
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, width, height))

    def pump(self, wait=0.05):
        """Reads what the program wrote, answering each round of queries."""
        ready, _, _ = select.select([self.fd], [], [], wait)
        if ready:
            try:
                chunk = os.read(self.fd, 1 << 20)
            except OSError:
                chunk = b""
            self.seen += chunk
            while self.seen.count(b"\x1b[c") > self.answered:
                self.answered += 1
                os.write(self.fd, self.terminal.answers)
            return bool(chunk)
        return False

    def until(self, condition, what):
        deadline = time.monotonic() + TIMEOUT
        while not condition():
            if time.monotonic() > deadline:
                raise Failure("%s: timed out waiting for %s; the last output: %r" %
                              (self.terminal.name, what, self.seen[-300:]))
            self.pump()

    def until_output(self, pattern, what):
        self.until(lambda: re.search(pattern, self.seen), what)

    def pictures(self):
        return sorted(os.path.join(self.folder, n) for n in os.listdir(self.folder) if n.endswith(".png"))

    def until_pictures(self, count):
        self.until(lambda: len(self.pictures()) >= count, "picture %d" % count)

    def mouse_on(self, count):
        """Waits for mouse reporting to go on for the `count`th time, as this terminal has it."""
        on = MOUSE_ON + (PIXELS_ON if self.terminal.pixels else b"")
        self.until(lambda: self.seen.count(on) >= count, "mouse reporting on (%d)" % count)
        if not self.terminal.pixels and PIXELS_ON in self.seen:
            raise Failure("%s: pixel positions asked of a terminal that has none" % self.terminal.name)

    def report_bytes(self, button, column, row, final="M"):
        """A report at the picture's pixel (column, row)."""
        x, y = self.terminal.place(PICTURE_LEFT + column, row)
        return b"\x1b[<%d;%d;%d%s" % (button, x, y, final.encode())

    def report(self, button, column, row, final="M"):
        os.write(self.fd, self.report_bytes(button, column, row, final))

    def drag(self, start, end, release=True):
        self.report(0, *start)
        for step in (1, 2, 3):
            self.report(32, start[0] + (end[0] - start[0]) * step // 3, start[1] + (end[1] - start[1]) * step // 3)
        if release:
            self.report(0, *end, final="m")

    def finish(self):
        """Waits for the end; returns the exit status or the signal's number."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            self.pump()
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done == self.pid:
                while self.pump(0.1):
                    pass
                return os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
        os.kill(self.pid, signal.SIGKILL)
        raise Failure("%s: the program did not end" % self.terminal.name)

    def check_given_back(self, how):
        out = self.seen
        if out.rfind(MOUSE_OFF) < out.rfind(MOUSE_ON):
            raise Failure("%s: mouse reporting is left on after %s" % (self.terminal.name, how))
        if out.rfind(b"\x1b[23;2t") < out.rfind(b"\x1b]2;"):
            raise Failure("%s: the title was not given back after %s" % (self.terminal.name, how))


def first_picture(binary, terminal, folder):
    """A session saving into `folder`, the first view typed, its picture standing with
    mouse reporting on."""
    choice = b"1" if os.path.basename(binary) == "biomorph" else b"2"
    os.makedirs(folder)
    s = Session(binary, terminal, folder)
    s.until_output(rb"Where", "the first question")
    os.write(s.fd, b"-2\r-2\r4\ry%s\r" % choice)
    s.until_pictures(1)
    s.mouse_on(1)
    return s


def explore(binary, terminal, work):
    """The first view typed, then a box, a click, the wheel and back, then the end."""
    program = os.path.basename(binary)
    choice = "1" if program == "biomorph" else "2"
    s = first_picture(binary, terminal, os.path.join(work, "%s-explore" % terminal.name))
    s.report(35, 75, 75)  # a motion, no button down: the place in the title
    if "TMUX" in terminal.env:
        time.sleep(0.3)
        s.pump()
        if b"\x1b]2;" in s.seen:
            raise Failure("tmux: the title was set inside tmux")
    else:
        s.until_output(rb"\x1b\]2;%s - [^\x07]*\x07" % program.encode(), "the place in the title")
        if s.seen.find(b"\x1b[22;2t") < 0 or s.seen.find(b"\x1b[22;2t") > s.seen.find(b"\x1b]2;"):
            raise Failure("%s: the title was not saved before it was set" % terminal.name)
    tolerance = terminal.pixel_tolerance
    views = [(-2.0, -2.0, 4.0)]
    actions = [
        ("the box", lambda: s.drag((30, 90), (60, 120)), lambda v: after_box(v, (30, 90), (60, 120))),
        ("the click", lambda: (s.report(0, 100, 50), s.report(0, 100, 50, "m")), lambda v: after_click(v, (100, 50))),
        ("the wheel", lambda: s.report(64, 75, 75), lambda v: after_wheel_in(v, (75, 75))),
    ]
    for n, (what, act, expected) in enumerate(actions, start=2):
        act()
        s.until(lambda: s.seen.count(MOUSE_OFF) >= n - 1, "mouse reporting off after the picture (%s)" % what)
        s.until_pictures(n)
        views.append(check_view(s.pictures()[n - 1], expected(views[-1]), views[-1], tolerance,
                                terminal.name + ": " + what)[:3])
        s.mouse_on(n)
    s.report(2, 75, 75)  # the right button: back
    s.until_pictures(5)
    if pointed_views.view_of(s.pictures()[4]) != pointed_views.view_of(s.pictures()[2]):
        raise Failure("%s: back gave %r, not %r" % (terminal.name, pointed_views.view_of(s.pictures()[4]),
                                                     pointed_views.view_of(s.pictures()[2])))
    s.mouse_on(5)
    # Four notches of the wheel, towards, in one write: the first view is typed, the
    # other three pend and compound, then are typed as one view once its picture stands.
    back = pointed_views.view_of(s.pictures()[4])[:3]
    os.write(s.fd, b"".join(s.report_bytes(64, 75, 75) for _ in range(4)))
    s.until_pictures(7)
    check_view(s.pictures()[5], after_wheel_in(back, (75, 75)), back, tolerance, terminal.name + ": the flood's first")
    x, y, side = back
    px, py = x + 75 * side / 150, y + 75 * side / 150
    check_view(s.pictures()[6], (px - (px - x) / 16, py - (py - y) / 16, side / 16), back, tolerance,
               terminal.name + ": the flood's four steps")
    s.until(lambda: s.seen.rfind(MOUSE_ON) > s.seen.rfind(MOUSE_OFF), "mouse reporting on the last picture")
    s.drag((20, 20), (80, 80), release=False)  # a drag that the key gives up
    os.write(s.fd, b"x")
    s.until_output(rb"Again", "Again ?")
    os.write(s.fd, b"n\r")
    status = s.finish()
    if status != 0:
        raise Failure("%s: the program ended with %s" % (terminal.name, status))
    s.check_given_back("the end")
    pointed_views.compare_with_typed(binary, s.pictures(), choice, os.path.join(work, "%s-typed" % terminal.name))


def end_while_dragging(binary, terminal, work, how):
    """Ctrl-C or SIGTERM while a box is being dragged."""
    s = first_picture(binary, terminal, os.path.join(work, "%s-%s" % (terminal.name, how)))
    s.drag((30, 30), (90, 90), release=False)
    time.sleep(0.2)
    s.pump()
    if how == "sigterm":
        os.kill(s.pid, signal.SIGTERM)
        expected = signal.SIGTERM
    else:
        os.write(s.fd, b"\x03")
        expected = signal.SIGINT  # the break key ends the program as Ctrl-C ends others
    status = s.finish()
    if status != expected:
        raise Failure("%s: after %s the program ended with %s, expected %s" % (terminal.name, how, status, expected))
    s.check_given_back(how)


def main():
    binary = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="pty-pointing-")
    try:
        for terminal in (XTERM, KITTY, TMUX):
            explore(binary, terminal, work)
            for how in ("ctrl-c", "sigterm"):
                end_while_dragging(binary, terminal, work, how)
    except (Failure, pointed_views.ViewMismatch) as failure:
        print("FAIL:", failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASS: xterm, kitty and tmux's mouse sequences typed the views they pick")
    return 0


if __name__ == "__main__":
    sys.exit(main())
