#!/usr/bin/env python3
"""The terminal display on a bare pseudo-terminal (as xterm or kitty, not tmux): mouse
reporting goes on when the picture stands; a motion report names the complex number
under the pointer in the title (OSC 2), after the title was saved (XTWINOPS 22); four
wheel reports of xterm and kitty in one write type the first step's view and then the
four steps' as one; at the end, and after SIGTERM,
mouse reporting is off and the title given back (23), after the last title set.

  pty_pointing.py BINARY
"""
import os
import fcntl
import pty
import re
import select
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_sessions import png_view  # noqa: E402

TIMEOUT = 20


class Failure(Exception):
    pass


def start(binary, folder):
    pid, fd = pty.fork()
    if pid == 0:
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "HOME": folder, "BIOMORPH_GRAPHICS": "cells"}
        os.execve(binary, [binary, "--terminal", "--save", folder], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
    return pid, fd


def read_until(fd, seen, pattern, what):
    deadline = time.monotonic() + TIMEOUT
    while not re.search(pattern, seen[0]):
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for %s; the last output: %r" % (what, seen[0][-300:]))
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                seen[0] += os.read(fd, 65536)
            except OSError:
                break
    return seen[0]


def wait_exit(pid):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return status
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    raise Failure("the program did not end")


def drain(fd, seen):
    while True:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            return
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return
        if not chunk:
            return
        seen[0] += chunk


def pictures(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".png"))


def session(binary, end_by_signal):
    folder = tempfile.mkdtemp(prefix="pty-pointing-")
    pid, fd = start(binary, folder)
    seen = [b""]
    read_until(fd, seen, rb"\x1b\[\?1049h", "the alternate screen")
    read_until(fd, seen, rb"Where", "the first question")
    os.write(fd, b"-2\r-2\r4\ry1\r")
    read_until(fd, seen, rb"\x1b\[\?1003h\x1b\[\?1006h", "mouse reporting on")
    os.write(fd, b"\x1b[<35;40;12M")  # a motion with no button, in the picture
    out = read_until(fd, seen, rb"\x1b\]2;[a-z]+ - [^\x07]*\x07", "the place in the title")
    if out.find(b"\x1b[22;2t") < 0 or out.find(b"\x1b[22;2t") > out.find(b"\x1b]2;"):
        raise Failure("the title was not saved before it was set")
    # Four notches of the wheel, towards, in one write: the first view is typed, the
    # other three pend and compound, then typed as one view once its picture stands.
    os.write(fd, b"\x1b[<64;40;12M" * 4)
    read_until(fd, seen, rb"\x1b\[\?1006l\x1b\[\?1003l", "mouse reporting off after the picture")
    deadline = time.monotonic() + TIMEOUT
    while len(pictures(folder)) < 3:
        if time.monotonic() > deadline:
            raise Failure("the wheel drew %d pictures, not the first step's and the last's" % len(pictures(folder)))
        drain(fd, seen)
    drain(fd, seen)
    views = [png_view(os.path.join(folder, name)) for name in pictures(folder)]
    if len(views) != 3:
        raise Failure("four notches drew %d pictures, not two" % (len(views) - 1))
    (x0, y0, _), (x1, y1, side1), (x4, y4, side4) = views
    # The place under the pointer stays: from the first step, the point it zooms about.
    px, py = 2 * x1 - x0, 2 * y1 - y0
    pixel = 4.0 / 150
    if side1 != 2 or side4 != 0.25 or abs(x4 - (px - (px - x0) / 16)) > pixel or abs(y4 - (py - (py - y0) / 16)) > pixel:
        raise Failure("four notches gave %r after %r, not side 0.25 about the same point" % (views[2], views[1]))
    if end_by_signal:
        os.kill(pid, signal.SIGTERM)
    else:
        os.write(fd, b"x")
        read_until(fd, seen, rb"Again", "Again ?")
        os.write(fd, b"n\r")
    drain(fd, seen)
    status = wait_exit(pid)
    drain(fd, seen)
    out = seen[0]
    last_on, last_off = out.rfind(b"\x1b[?1003h"), out.rfind(b"\x1b[?1003l")
    if last_off < last_on:
        raise Failure("mouse reporting is left on")
    if out.rfind(b"\x1b[23;2t") < out.rfind(b"\x1b]2;"):
        raise Failure("the title was not given back at the end")
    expected = signal.SIGTERM if end_by_signal else 0
    got = os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
    if got != expected:
        raise Failure("the program ended with %s, expected %s" % (got, expected))


def main():
    binary = os.path.abspath(sys.argv[1])
    try:
        for by_signal in (False, True):
            session(binary, by_signal)
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
