#!/usr/bin/env python3
"""A desktop that does not answer, or goes away, never leaves the program hanging.

Cases (one per run):
  no-answer-window     --window with DISPLAY naming a stopped X server: status 1 and one
                       line saying that display does not answer, after the probe's deadline.
  no-answer-automatic  no display option, at a terminal (a tmux pane) with DISPLAY naming a
                       stopped X server: the terminal serves, the banner shows.
  lost                 the X server ends while the window is open: status 1 and one line
                       naming the display that was lost.
  dies-while-opening   the X server ends at moments while the window is being made: every
                       run ends with status 1 and a message, never by a signal (a crash).
  no-gl                the open window maps no OpenGL driver, whose set-up is what crashes
                       when the X server goes meanwhile.

Usage: desktop_lost_test.py PROGRAM_BINARY CASE
Exit status 0 when the case passes, 1 when it fails, 77 when a tool it needs is missing.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb import XvfbDidNotStart, start_xvfb  # noqa: E402


class Failure(Exception):
    pass

SKIP = 77
TIMEOUT = 20  # far above the probe's deadline, far below a hung X connection


def stopped_server(log):
    server, display = start_xvfb("1280x1024x24", log=log)
    server.send_signal(signal.SIGSTOP)
    return server, display


def end_server(server):
    server.send_signal(signal.SIGCONT)
    server.kill()
    server.wait()


def no_answer_window(binary, log):
    server, display = stopped_server(log)
    try:
        env = dict(os.environ, DISPLAY=display)
        result = subprocess.run([binary, "--window"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=TIMEOUT)
    finally:
        end_server(server)
    if result.returncode != 1:
        raise Failure("exit status %d, expected 1; stderr: %s" % (result.returncode, result.stderr))
    if "the X display %s does not answer" % display not in result.stderr:
        raise Failure("no message naming the display: %r" % result.stderr)


def no_answer_automatic(binary, log, work):
    if shutil.which("tmux") is None:
        raise SystemExit(SKIP)
    server, display = stopped_server(log)
    socket = "biomorph-desktop-%d" % os.getpid()
    tmux = ["tmux", "-L", socket]
    try:
        subprocess.run(tmux + ["-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                               "env DISPLAY=%s TERM=screen %s" % (display, binary)], check=True)
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            shown = subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True, text=True).stdout
            if "Where do you want to start the real part?" in shown:
                return
            time.sleep(0.1)
        raise Failure("the terminal did not take over; the pane shows:\n" + shown)
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        end_server(server)


def lost(binary, log):
    server, display = start_xvfb("1280x1024x24", log=log)
    env = dict(os.environ, DISPLAY=display)
    program = subprocess.Popen([binary, "--window"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        name = os.path.basename(binary)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^%s$" % name], env=env,
                       capture_output=True, timeout=TIMEOUT, check=True)
        server.kill()
        server.wait()
        _, errors = program.communicate(timeout=TIMEOUT)
    finally:
        if program.poll() is None:
            program.kill()
    if program.returncode != 1:
        raise Failure("exit status %d, expected 1; stderr: %s" % (program.returncode, errors))
    lines = errors.strip().split("\n")
    if lines != ["%s: lost the connection to the X display %s" % (name, display)]:
        raise Failure("expected one line naming the display, got %r" % errors)


# How long after the program's start the X server is killed, in seconds: before SDL
# starts, while the window and its renderer are made, and once it is open.
OPENING_MOMENTS = (0.0, 0.02, 0.05, 0.08, 0.11, 0.14, 0.17, 0.2, 0.25, 0.3, 0.4, 0.6)


def dies_while_opening(binary, log):
    for moment in OPENING_MOMENTS:
        server, display = start_xvfb("1280x1024x24", log=log)
        program = subprocess.Popen([binary, "--window"], env=dict(os.environ, DISPLAY=display),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)
        time.sleep(moment)
        server.kill()
        server.wait()
        try:
            _, errors = program.communicate(timeout=TIMEOUT)
        finally:
            if program.poll() is None:
                program.kill()
        if program.returncode != 1 or not errors.strip():
            raise Failure("with the X server killed %.2f s after the start: status %d (a negative one is the "
                          "signal that ended it), stderr %r" % (moment, program.returncode, errors))


GL_LIBRARIES = ("libGL.so", "libGLX", "libEGL.so", "/dri/")


def no_gl(binary, log):
    server, display = start_xvfb("1280x1024x24", log=log)
    env = dict(os.environ, DISPLAY=display)
    program = subprocess.Popen([binary, "--window"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^%s$" % os.path.basename(binary)],
                       env=env, capture_output=True, timeout=TIMEOUT, check=True)
        time.sleep(0.3)  # the first frame drawn
        with open("/proc/%d/maps" % program.pid) as maps:
            mapped = {line.split()[-1] for line in maps if "/" in line}
    finally:
        program.kill()
        program.wait()
        end_server(server)
    gl = sorted(path for path in mapped if any(name in path for name in GL_LIBRARIES))
    if gl:
        raise Failure("the window maps OpenGL: %s" % ", ".join(gl))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed" % tool)
            return SKIP
    binary, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="desktop-lost-")
    try:
        with open(os.path.join(work, "xvfb.log"), "w") as log:
            cases = {
                "no-answer-window": lambda: no_answer_window(binary, log),
                "no-answer-automatic": lambda: no_answer_automatic(binary, log, work),
                "lost": lambda: lost(binary, log),
                "dies-while-opening": lambda: dies_while_opening(binary, log),
                "no-gl": lambda: no_gl(binary, log),
            }
            if case not in cases:
                print("unknown case %s" % case)
                return 2
            cases[case]()
    except (Failure, XvfbDidNotStart, subprocess.TimeoutExpired, subprocess.CalledProcessError) as failure:
        print("FAIL %s %s: %s" % (os.path.basename(binary), case, failure))
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASS %s %s" % (os.path.basename(binary), case))
    return 0


if __name__ == "__main__":
    sys.exit(main())
