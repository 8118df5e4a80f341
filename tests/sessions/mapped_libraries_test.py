#!/usr/bin/env python3
"""Which shared libraries a session of the real program loads: a headless session (a
whole picture) and a terminal session (in a pseudo-terminal, with a desktop named)
must load no SDL library; --window loads the window display's module and SDL with it
(the check's own proof that it sees a loaded SDL). No session loads the libraries that
only films and posters use (FFmpeg's, libvips and GLib with it): they take milliseconds
to load, so whatever needs them is a module loaded when needed, as the window is. Nor
does any session load a library named after the case (LINKED_IN: SLEEF's and Nettle's,
which only the fast arithmetic and SHA-256 of --render load, and libspng's when the
build links it into the program), since mapping each costs every start of the programs.

The dynamic loader names every library it loads, at start and by dlopen, in its
LD_DEBUG=files log; the running terminal session's /proc/PID/maps is read as well.

    mapped_libraries_test.py PROGRAM CASE [LINKED_IN]   (CASE: headless, terminal, window;
                                                        LINKED_IN: e.g. sleef,nettle,spng)
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

DEADLINE = 20.0
SDL = re.compile(r"libSDL2[-.\w]*\.so")
# Libraries of films and posters alone, and the large libraries they bring.
HEAVY = re.compile(r"lib(avcodec|avformat|avutil|swscale|swresample|vips|glib-2\.0|gobject-2\.0|x264|x265|vpx)"
                   r"[-.\w]*\.so")


class Failure(Exception):
    pass


def loaded_libraries(log_folder):
    """Every library the loader's logs in `log_folder` say it opened."""
    libraries = set()
    for name in os.listdir(log_folder):
        with open(os.path.join(log_folder, name), encoding="utf-8", errors="replace") as file:
            for line in file:
                match = re.search(r"file=(\S+)\s+\[\d+\];\s+(?:needed by|dynamically loaded by)", line)
                if match:
                    libraries.add(match.group(1))
    return libraries


def loader_environment(log_folder, **extra):
    environment = dict(os.environ, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(log_folder, "ld"), **extra)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        environment.pop(name, None)
    environment.update(extra)
    return environment


def headless(program, work):
    """A whole formula-1 (or method-1) picture, then the end."""
    result = subprocess.run([program, "--headless"], input=b"-2\n-2\n4\ny1\nqn\n", capture_output=True,
                            env=loader_environment(work, DISPLAY=":99"), timeout=DEADLINE)
    if result.returncode != 0:
        raise Failure(f"the headless session ended with status {result.returncode}: {result.stderr[-2000:]!r}")
    return loaded_libraries(work), None


def terminal(program, work):
    """A terminal session, with a desktop named, up to its first question."""
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        environment = loader_environment(work, DISPLAY=":99", TERM="xterm-256color", BIOMORPH_GRAPHICS="cells")
        os.execve(program, [program, "--terminal"], environment)
    try:
        output = b""
        end = time.monotonic() + DEADLINE
        # The hint below the first question is its last word (the screen is drawn word by word).
        while b"Range" not in output:
            if time.monotonic() > end:
                raise Failure(f"the terminal session showed no first question in {DEADLINE} s: {output[-500:]!r}")
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    output += os.read(master, 65536)
                except OSError:
                    break
        with open(f"/proc/{pid}/maps", encoding="utf-8") as file:
            mapped = {line.split()[-1] for line in file if "/" in line}
    finally:
        os.close(master)  # the terminal hangs up: the program ends
        end = time.monotonic() + DEADLINE
        while os.waitpid(pid, os.WNOHANG) == (0, 0):
            if time.monotonic() > end:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                raise Failure("the terminal session did not end when its terminal hung up")
            time.sleep(0.05)
    return loaded_libraries(work), mapped


def window(program, work):
    """--window with a desktop named that does not answer: the module and SDL load,
    then the window cannot open."""
    result = subprocess.run([program, "--window"], stdin=subprocess.DEVNULL, capture_output=True,
                            env=loader_environment(work, DISPLAY=":99"), timeout=DEADLINE)
    if result.returncode != 1:
        raise Failure(f"--window without a desktop ended with status {result.returncode}, not 1")
    return loaded_libraries(work), None


CASES = {
    # case: (how to run it, whether SDL must be loaded)
    "headless": (headless, False),
    "terminal": (terminal, False),
    "window": (window, True),
}


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    program, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    linked_in = sys.argv[3].split(",") if len(sys.argv) == 4 else []
    not_loaded = re.compile(r"(^|/)lib(" + "|".join(map(re.escape, linked_in)) + r")\.so") if linked_in else None
    run, wants_sdl = CASES[case]
    work = tempfile.mkdtemp(prefix=f"mapped-{case}-{os.getpid()}-")
    try:
        loaded, mapped = run(program, work)
        if not loaded:
            raise Failure("the loader's log names no library at all")
        sdl_loaded = sorted(name for name in loaded if SDL.search(name))
        sdl_mapped = sorted(name for name in (mapped or ()) if SDL.search(name))
        if wants_sdl and not sdl_loaded:
            raise Failure(f"{case}: SDL was not loaded; loaded: {sorted(loaded)}")
        if not wants_sdl and (sdl_loaded or sdl_mapped):
            raise Failure(f"{case}: the session loaded {sdl_loaded or sdl_mapped}")
        heavy = sorted(name for name in loaded | set(mapped or ()) if HEAVY.search(name))
        if heavy:
            raise Failure(f"{case}: the session loaded {heavy}, which only films or posters need: "
                          "load them in a module when they are needed")
        shared = sorted(name for name in loaded | set(mapped or ()) if not_loaded and not_loaded.search(name))
        if shared:
            raise Failure(f"{case}: the session loaded {shared}, which the program has linked in or loads "
                          "only when the fast arithmetic runs")
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ok: {case}: " + ("SDL loaded" if wants_sdl else f"no SDL among {len(loaded)} libraries loaded"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
