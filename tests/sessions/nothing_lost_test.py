#!/usr/bin/env python3
"""The real programs started as a hostile or unlucky user starts them: closed standard
descriptors, file size, process and memory limits, a terminal that reads nothing,
damaged or planted window modules, key scripts of billions of lines. Whatever happens,
no file is left half written or corrupted, and the program ends as it says.

Usage: nothing_lost_test.py PROGRAM_BINARY CASE [--sanitized] [--planted-module PATH]
Exit status 0 when the case passes, 1 when it fails, 77 when it cannot run here.
"""

import array
import fcntl
import grp
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77
TIMEOUT = 60
MODULE = "biomorph-window.so"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# A headless session that draws one picture and saves it, and a snapshot of its screen.
SESSION_KEYS = "-2\n-2\n4\ny1\n{snap picture}qn\n"


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def render_arguments(path, size="96", side="4"):
    return ["--render", path, "--formula" if "biomorph" in PROGRAM else "--method", "1", "--origin", "-2,-2",
            "--side", side, "--size", size]


def run(arguments, cwd, closed=(), limits=(), env=None, timeout=TIMEOUT):
    """Runs the program; `closed` descriptors are closed and `limits` (resource, value)
    set in the child just before it starts."""
    def prepare():
        for limit, value in limits:
            resource.setrlimit(limit, (value, value))
        for fd in closed:
            os.close(fd)
    return subprocess.run([PROGRAM] + arguments, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          preexec_fn=prepare, env=env, timeout=timeout)


def check_png(path):
    """The file is one whole PNG: its signature, chunks that follow each other to IEND."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(PNG_SIGNATURE):
        raise Failure(f"{path} does not start as a PNG file: {data[:40]!r}")
    at = len(PNG_SIGNATURE)
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        at += 12 + length
        if kind == b"IEND":
            if at != len(data):
                raise Failure(f"{path} has {len(data) - at} bytes after its IEND chunk")
            return
    raise Failure(f"{path} is no whole PNG file (no IEND chunk where the chunks lead)")


def files_in(folder):
    return sorted(os.listdir(folder))


def expect_status(result, status, what):
    if result.returncode != status:
        raise Failure(f"{what}: status {result.returncode}, not {status}; stderr: {result.stderr!r}")


# ---- Closed standard descriptors: opened on /dev/null, so no file takes their place.

CLOSED_CASES = [(2,), (1, 2), (0, 1, 2)]


def closed_descriptors(work):
    for closed in CLOSED_CASES:
        # A side too small for double precision: the render warns on standard error.
        folder = tempfile.mkdtemp(dir=work)
        result = run(render_arguments("tiny.png", side="1e-300"), folder, closed=closed)
        expect_status(result, 0, f"--render with descriptors {closed} closed")
        check_png(os.path.join(folder, "tiny.png"))
        # A headless session that saves a picture and a snapshot.
        with open(os.path.join(folder, "keys.txt"), "w", encoding="utf-8") as file:
            file.write(SESSION_KEYS)
        result = run(["--headless", "--keys", "keys.txt", "--save", "saved"], folder, closed=closed)
        expect_status(result, 0, f"a headless session with descriptors {closed} closed")
        saved = os.path.join(folder, "saved")
        picture = f"{os.path.basename(PROGRAM)}-0001.png"
        if files_in(saved) != sorted([picture, "picture.png", "picture.txt"]):
            raise Failure(f"with descriptors {closed} closed the session saved {files_in(saved)}")
        check_png(os.path.join(saved, picture))
        check_png(os.path.join(saved, "picture.png"))
        with open(os.path.join(saved, "picture.txt"), encoding="utf-8", errors="replace") as file:
            if "Z" not in file.read() and "biomorph" in PROGRAM:
                raise Failure(f"with descriptors {closed} closed the snapshot holds no caption")


# ---- A file size limit (ulimit -f): a failed write like any other, nothing left.

def file_size_limit(work):
    limit = [(resource.RLIMIT_FSIZE, 2000)]
    folder = tempfile.mkdtemp(dir=work)
    result = run(render_arguments("big.png", size="1024"), folder, limits=limit)
    expect_status(result, 1, "--render under ulimit -f")
    if b"File too large" not in result.stderr:
        raise Failure(f"--render under ulimit -f does not say the file is too large: {result.stderr!r}")
    if files_in(folder):
        raise Failure(f"--render under ulimit -f left {files_in(folder)}")
    with open(os.path.join(folder, "keys.txt"), "w", encoding="utf-8") as file:
        file.write(SESSION_KEYS)
    os.mkdir(os.path.join(folder, "saved"))
    result = run(["--headless", "--keys", "keys.txt", "--save", "saved"], folder, limits=limit)
    expect_status(result, 1, "a session under ulimit -f")
    if b"cannot save the picture" not in result.stderr or b"File too large" not in result.stderr:
        raise Failure(f"a session under ulimit -f does not say why its picture is not saved: {result.stderr!r}")
    left = [name for name in files_in(os.path.join(folder, "saved")) if name.endswith(".png") or
            name.startswith(".")]
    if left:
        raise Failure(f"a session under ulimit -f left {left}")


# ---- Threads that cannot start: fewer do the work, or the program says so.

# Each thread's stack is as large as the stack limit; the address space limit then lets
# only so many start.
SOME_THREADS = [(resource.RLIMIT_STACK, 512 << 20), (resource.RLIMIT_AS, 1400 << 20)]
NO_THREAD = [(resource.RLIMIT_STACK, 4 << 30), (resource.RLIMIT_AS, 1 << 30)]


def thread_limits(work):
    if SANITIZED:
        raise Skip("the sanitizers reserve more address space than any limit that stops threads")
    folder = tempfile.mkdtemp(dir=work)
    result = run(render_arguments("some.png") + ["--threads", "4"], folder, limits=SOME_THREADS)
    expect_status(result, 0, "--render where only some threads can start")
    check_png(os.path.join(folder, "some.png"))
    result = run(render_arguments("none.png"), folder, limits=NO_THREAD)
    expect_status(result, 1, "--render where no thread can start")
    if not result.stderr.decode().startswith(f"{os.path.basename(PROGRAM)}: cannot start a thread: "):
        raise Failure(f"--render where no thread can start says {result.stderr!r}")
    if files_in(folder) != ["some.png"]:
        raise Failure(f"--render where no thread can start left {files_in(folder)}")
    # A terminal session: it says so too, and gives the terminal back as it was.
    with Terminal() as terminal:
        program = terminal.start(["--terminal"], limits=NO_THREAD)
        status = terminal.wait(program)
        said = terminal.read_all()
        if status != 1 or b"cannot start a thread: " not in said:
            raise Failure(f"a terminal session where no thread can start: status {status}, output {said!r}")
        terminal.check_restored("a terminal session where no thread can start")


def thread_memory(work):
    """--threads far above the cores with a wide supersampled picture: memory stays that
    of the cores' threads."""
    folder = tempfile.mkdtemp(dir=work)
    program = subprocess.Popen([PROGRAM] + render_arguments("wide.png", size="65535x1") +
                               ["--supersample", "16", "--threads", "4096"], cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(program.pid, 0)
    errors = program.stderr.read()
    if os.waitstatus_to_exitcode(status) != 0:
        raise Failure(f"--threads 4096: status {os.waitstatus_to_exitcode(status)}, stderr {errors!r}")
    check_png(os.path.join(folder, "wide.png"))
    peak_mb = usage.ru_maxrss / 1024
    limit_mb = 600 if SANITIZED else 300
    if peak_mb > limit_mb:
        raise Failure(f"--threads 4096 --size 65535x1 --supersample 16 took {peak_mb:.0f} MB (at most {limit_mb})")


# ---- A terminal that reads nothing: the ending signals still end the program.

class Terminal:
    """A pseudo-terminal of 80 x 25 whose far end reads only when asked to."""

    def __enter__(self):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.settings = termios.tcgetattr(self.slave)
        return self

    def __exit__(self, *exception):
        os.close(self.master)
        os.close(self.slave)

    def start(self, arguments, limits=()):
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["TERM"] = "xterm-256color"

        def prepare():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)  # the pseudo-terminal is the program's own
            for limit, value in limits:
                resource.setrlimit(limit, (value, value))
        return subprocess.Popen([PROGRAM] + arguments, stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                env=env, preexec_fn=prepare)

    def wait(self, program, timeout=TIMEOUT):
        try:
            return program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            raise Failure(f"the program did not end within {timeout} s")

    def unread(self):
        count = array.array("i", [0])
        fcntl.ioctl(self.master, termios.FIONREAD, count)
        return count[0]

    def read_all(self):
        data = b""
        while self.unread() > 0:
            data += os.read(self.master, 65536)
        return data

    def check_restored(self, what):
        if termios.tcgetattr(self.slave) != self.settings:
            raise Failure(f"{what}: the terminal's settings are not those it had before")


def frozen_terminal(work):
    for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        name = signal.Signals(signal_number).name
        with Terminal() as terminal:
            program = terminal.start(["--terminal"])
            # The terminal answers no query and reads nothing; the screen is drawn again
            # at every change of size until the terminal's buffer is full.
            deadline = time.monotonic() + 20
            size = 0
            while time.monotonic() < deadline and not blocked_writing(program.pid):
                size += 1
                fcntl.ioctl(terminal.master, termios.TIOCSWINSZ,
                            struct.pack("HHHH", 25 + 15 * (size % 2), 80 + 40 * (size % 2), 0, 0))
                time.sleep(0.02)
            if not blocked_writing(program.pid):
                program.kill()
                program.wait()
                raise Skip(f"the program never waited on the full terminal ({terminal.unread()} bytes unread)")
            program.send_signal(signal_number)
            status = terminal.wait(program, timeout=5)
            if status != -signal_number:
                raise Failure(f"{name} to a program writing to a terminal that reads nothing: status {status}")
            terminal.check_restored(f"after {name} on a terminal that reads nothing")


def blocked_writing(pid):
    """Whether the program's main thread waits for the terminal to take its output."""
    try:
        with open(f"/proc/{pid}/wchan", encoding="ascii") as file:
            return file.read() in ("wait_woken", "n_tty_write")
    except OSError:
        return False


# ---- Window modules that are damaged or planted: never loaded.

def program_copy(work, folder_mode):
    """The program copied into a folder of its own with `folder_mode`, as its module's place."""
    folder = tempfile.mkdtemp(dir=work)
    copy = os.path.join(folder, os.path.basename(PROGRAM))
    shutil.copy2(PROGRAM, copy)
    os.chmod(folder, folder_mode)
    return folder, copy


def window_attempt(copy, work, mark=None):
    env = {key: value for key, value in os.environ.items() if key != "WAYLAND_DISPLAY"}
    env["DISPLAY"] = ":99"  # no server: the module is loaded before anyone is asked
    if mark:
        env["BIOMORPH_PLANTED_MARK"] = mark
    return subprocess.run([copy, "--window"], cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          env=env, timeout=TIMEOUT)


def damaged_module(work):
    module = os.path.join(os.path.dirname(PROGRAM), MODULE)
    if not os.path.isfile(module):
        raise Skip(f"this build has no window display ({module})")
    with open(module, "rb") as file:
        whole = file.read()
    # Cut inside its code (the loader dies of SIGBUS touching it), in its debugging
    # sections, and inside its header.
    for kept in (4096, 20000, len(whole) // 2, 10):
        folder, copy = program_copy(work, 0o755)
        with open(os.path.join(folder, MODULE), "wb") as file:
            file.write(whole[:kept])
        result = window_attempt(copy, work)
        if result.returncode != 1 or "is damaged" not in result.stderr:
            raise Failure(f"--window with the module cut to {kept} bytes: status {result.returncode} "
                          f"(a negative one is the signal that ended it), stderr {result.stderr!r}")


# (folder's mode, module's mode, whether the program may load it); the folder's group
# is one that others are in.
PLANTED_CASES = [(0o777, 0o644, False), (0o775, 0o644, False), (0o755, 0o666, False), (0o755, 0o644, True)]
SHARED_GROUP = "users"


def planted_module(work):
    if not PLANTED:
        raise Skip("no planted module was built")
    for folder_mode, module_mode, loadable in PLANTED_CASES:
        folder, copy = program_copy(work, 0o755)
        module = os.path.join(folder, MODULE)
        shutil.copy(PLANTED, module)
        os.chmod(module, module_mode)
        os.chmod(folder, folder_mode)
        try:
            os.chown(folder, -1, grp.getgrnam(SHARED_GROUP).gr_gid)
        except (KeyError, PermissionError):
            if folder_mode & stat.S_IWGRP:
                continue  # no group of others to give it to here
        mark = os.path.join(work, f"mark-{folder_mode:o}-{module_mode:o}")
        result = window_attempt(copy, work, mark)
        what = f"a module planted with mode {module_mode:o} in a folder of mode {folder_mode:o}"
        if os.path.exists(mark) != loadable:
            raise Failure(f"{what} was {'not ' if loadable else ''}loaded; stderr {result.stderr!r}")
        if result.returncode != 1 or (not loadable and "is not loaded" not in result.stderr):
            raise Failure(f"{what}: status {result.returncode}, stderr {result.stderr!r}")


# ---- A key script of more lines than an int counts.

def key_script_lines(work):
    if SANITIZED:
        raise Skip("reading two billion lines takes minutes under the sanitizers")
    with open("/proc/meminfo", encoding="ascii") as file:
        available = next(int(line.split()[1]) for line in file if line.startswith("MemAvailable:"))
    if available < 8 << 20:
        raise Skip(f"{available >> 20} GB of memory available, not the 8 GB this case needs")
    lines = 1 << 31
    path = os.path.join(work, "lines.txt")
    with open(path, "wb") as file:
        chunk = b"\n" * (1 << 24)
        for _ in range(lines // len(chunk)):
            file.write(chunk)
        file.write(b"\xff\n")
    try:
        result = run(["--headless", "--keys", path], work, timeout=300)
    finally:
        os.remove(path)
    expect_status(result, 2, "a key script with a fault after 2^31 lines")
    if f"line {lines + 1}: bytes that are not UTF-8 text".encode() not in result.stderr:
        raise Failure(f"the fault after 2^31 lines is said as {result.stderr!r}")


CASES = {
    "closed-descriptors": closed_descriptors,
    "file-size-limit": file_size_limit,
    "thread-limits": thread_limits,
    "thread-memory": thread_memory,
    "frozen-terminal": frozen_terminal,
    "damaged-module": damaged_module,
    "planted-module": planted_module,
    "key-script-lines": key_script_lines,
}


def main():
    global PROGRAM, SANITIZED, PLANTED
    arguments = sys.argv[1:]
    SANITIZED = "--sanitized" in arguments
    arguments = [a for a in arguments if a != "--sanitized"]
    PLANTED = None
    if "--planted-module" in arguments:
        at = arguments.index("--planted-module")
        PLANTED = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) != 2 or arguments[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    PROGRAM, case = os.path.abspath(arguments[0]), arguments[1]
    work = tempfile.mkdtemp(prefix=f"nothing-lost-{case}-")
    os.chmod(work, 0o755)
    try:
        CASES[case](work)
    except Skip as skip:
        print(f"SKIP {case}: {skip}")
        return SKIP
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAIL {os.path.basename(PROGRAM)} {case}: {failure}\n(the files are kept in {work})")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print(f"PASS {os.path.basename(PROGRAM)} {case}")
    return 0


PROGRAM = SANITIZED = PLANTED = None

if __name__ == "__main__":
    sys.exit(main())
