#!/usr/bin/env python3
"""The real programs started as a hostile or unlucky user starts them: closed standard
descriptors, file size, process and memory limits, a terminal that reads nothing,
damaged or planted window modules, key scripts of billions of lines, filesystems
without hard links, --force at devices and FIFOs, names as long as a folder takes,
signals at any moment. Whatever happens, no file is left half written or corrupted,
no hidden temporary file stays, and the program ends as it says.

Usage: nothing_lost_test.py PROGRAM_BINARY CASE [--sanitized] [--planted-module PATH]
Exit status 0 when the case passes, 1 when it fails, 77 when it cannot run here.
"""

import array
import fcntl
import grp
import os
import resource
import select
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
NO_CORE = [(resource.RLIMIT_CORE, 0)]  # SIGQUIT ends the program without a core file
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

    def read_for(self, seconds):
        """What the program writes within `seconds`."""
        data = b""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], max(0.0, deadline - time.monotonic()))
            if ready:
                data += os.read(self.master, 65536)
        return data

    def check_restored(self, what):
        if termios.tcgetattr(self.slave) != self.settings:
            raise Failure(f"{what}: the terminal's settings are not those it had before")


def frozen_terminal(work):
    for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1,
                          signal.SIGALRM):
        name = signal.Signals(signal_number).name
        with Terminal() as terminal:
            program = terminal.start(["--terminal"], limits=NO_CORE)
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
        # Messages are broken between words to fit 80 columns.
        if result.returncode != 1 or "is damaged" not in " ".join(result.stderr.split()):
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
        if result.returncode != 1 or (not loadable and "is not loaded" not in " ".join(result.stderr.split())):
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
    if f"line {lines + 1}: bytes that are not UTF-8 text".encode() not in b" ".join(result.stderr.split()):
        raise Failure(f"the fault after 2^31 lines is said as {result.stderr!r}")

# ---- Filesystems without hard links (FAT, exFAT): pictures are still written, and
# nothing that is there is replaced without --force.

def mount_fat(image, folder):
    if shutil.which("mkfs.vfat") is None or shutil.which("fusefat") is None:
        raise Skip("mkfs.vfat or fusefat is not installed (scripts/setup.sh installs them)")
    subprocess.run(["truncate", "-s", "32M", image], check=True)
    subprocess.run(["mkfs.vfat", image], check=True, capture_output=True)
    mounted = subprocess.run(["fusefat", "-o", "rw+", image, folder], capture_output=True, text=True)
    if mounted.returncode != 0:
        raise Skip(f"fusefat cannot mount here: {mounted.stderr.strip()}")
    return lambda: subprocess.run(["fusermount", "-u", folder], capture_output=True)


def mount_exfat(image, folder):
    for tool in ("mkfs.exfat", "mount.exfat-fuse", "losetup"):
        if shutil.which(tool) is None:
            raise Skip(f"{tool} is not installed (scripts/setup.sh installs it)")
    subprocess.run(["truncate", "-s", "64M", image], check=True)
    subprocess.run(["mkfs.exfat", image], check=True, capture_output=True)
    device = subprocess.run(["losetup", "-f", "--show", image], capture_output=True, text=True)
    if device.returncode != 0:
        raise Skip(f"no loop device: {device.stderr.strip()}")
    loop = device.stdout.strip()
    mounted = subprocess.run(["mount.exfat-fuse", loop, folder], capture_output=True, text=True)
    if mounted.returncode != 0:
        subprocess.run(["losetup", "-d", loop])
        raise Skip(f"mount.exfat-fuse cannot mount here: {mounted.stderr.strip()}")

    def unmount():
        subprocess.run(["umount", folder], capture_output=True)
        subprocess.run(["losetup", "-d", loop], capture_output=True)
    return unmount


FILESYSTEMS = {"FAT (fusefat)": mount_fat, "exFAT (exfat-fuse on a loop device)": mount_exfat}


def no_hard_links(work):
    if os.geteuid() != 0:
        raise Skip("mounting a filesystem image needs root")
    tried = []
    for name, mount in FILESYSTEMS.items():
        folder = os.path.join(work, f"mount-{len(tried)}")
        os.mkdir(folder)
        try:
            unmount = mount(os.path.join(work, f"image-{len(tried)}"), folder)
        except Skip as skip:
            print(f"note: no {name}: {skip}")
            continue
        try:
            check_without_links(name, folder, work)
        finally:
            unmount()
        tried.append(name)
    if not tried:
        raise Skip("no filesystem without hard links could be mounted")


def check_without_links(name, folder, work):
    # The filesystem must really have none, else this case shows nothing.
    with open(os.path.join(folder, "probe"), "w", encoding="ascii"):
        pass
    try:
        os.link(os.path.join(folder, "probe"), os.path.join(folder, "probe-link"))
        raise Failure(f"{name} has hard links after all")
    except OSError:
        os.remove(os.path.join(folder, "probe"))
    result = run(render_arguments("picture.png"), folder)
    expect_status(result, 0, f"--render on {name}")
    check_png(os.path.join(folder, "picture.png"))
    with open(os.path.join(folder, "picture.png"), "rb") as file:
        first = file.read()
    result = run(render_arguments("picture.png", size="50"), folder)
    expect_status(result, 2, f"--render on {name} to a name that is there")
    with open(os.path.join(folder, "picture.png"), "rb") as file:
        if file.read() != first:
            raise Failure(f"--render on {name} without --force changed the file that was there")
    result = run(render_arguments("picture.png", size="50") + ["--force"], folder)
    expect_status(result, 0, f"--render --force on {name}")
    check_png(os.path.join(folder, "picture.png"))
    keys = os.path.join(work, "keys.txt")
    with open(keys, "w", encoding="utf-8") as file:
        file.write(SESSION_KEYS)
    for _ in range(2):
        result = run(["--headless", "--keys", keys, "--save", "saved"], folder)
        expect_status(result, 0, f"a session saving on {name}")
    saved = files_in(os.path.join(folder, "saved"))
    wanted = sorted([f"{os.path.basename(PROGRAM)}-0001.png", f"{os.path.basename(PROGRAM)}-0002.png",
                     "picture.png", "picture.txt"])
    if saved != wanted:
        raise Failure(f"two sessions saving on {name} left {saved}, not {wanted}")
    if files_in(folder) != ["picture.png", "saved"]:
        raise Failure(f"on {name} the folder holds {files_in(folder)}")


# ---- --force replaces files and symbolic links only.

def make_fifo(path):
    os.mkfifo(path)


def make_device(path):
    if os.geteuid() != 0:
        raise Skip("making a device needs root")
    os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3))  # as /dev/null


def make_socket(path):
    import socket
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(path)
    listener.close()


def make_folder(path):
    os.mkdir(path)


def make_file(path):
    with open(path, "wb") as file:
        file.write(b"old")


def link_to(make):
    def make_link(path):
        make(path + "-target")
        os.symlink(os.path.basename(path) + "-target", path)
    return make_link


# (what is at the name, how it is made, whether --force replaces it)
FORCE_CASES = [
    ("a file", make_file, True),
    ("a symbolic link to a file", link_to(make_file), True),
    ("a symbolic link that leads nowhere", lambda path: os.symlink("nowhere", path), True),
    ("a FIFO", make_fifo, False),
    ("a character device", make_device, False),
    ("a socket", make_socket, False),
    ("a folder", make_folder, False),
    ("a symbolic link to a FIFO", link_to(make_fifo), False),
    ("a symbolic link to a device", link_to(make_device), False),
]


def kind_of(path):
    return stat.S_IFMT(os.lstat(path).st_mode)


def force_kinds(work):
    for what, make, replaced in FORCE_CASES:
        folder = tempfile.mkdtemp(dir=work)
        path = os.path.join(folder, "out.png")
        try:
            make(path)
        except Skip as skip:
            print(f"note: not tried with {what}: {skip}")
            continue
        before = sorted((name, kind_of(os.path.join(folder, name))) for name in files_in(folder))
        result = run(render_arguments("out.png") + ["--force"], folder, timeout=20)
        if replaced:
            expect_status(result, 0, f"--force at {what}")
            check_png(path)
            if os.path.exists(path + "-target") and kind_of(path + "-target") == stat.S_IFREG:
                with open(path + "-target", "rb") as file:
                    if file.read() != b"old":
                        raise Failure(f"--force at {what} wrote through the link")
        else:
            expect_status(result, 2, f"--force at {what}")
            after = sorted((name, kind_of(os.path.join(folder, name))) for name in files_in(folder))
            if after != before:
                raise Failure(f"--force at {what} changed the folder from {before} to {after}")


# ---- Signals: every ending signal removes the unfinished file; a killed run's is
# removed by the next; once the file is in place, the render has succeeded.

RENDER_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM,
                  signal.SIGPIPE)


def start_slow_render(folder):
    return subprocess.Popen([PROGRAM] + render_arguments("slow.png", size="6000") + ["--threads", "1", "--quiet"],
                            cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))


def wait_for_hidden_file(folder, program):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline and program.poll() is None:
        hidden = [name for name in files_in(folder) if name.startswith(".")]
        if hidden:
            return hidden
        time.sleep(0.005)
    raise Failure(f"the render made no hidden temporary file (status {program.poll()}, {files_in(folder)})")


def ending_signals(work):
    for signal_number in RENDER_SIGNALS:
        name = signal.Signals(signal_number).name
        folder = tempfile.mkdtemp(dir=work)
        program = start_slow_render(folder)
        wait_for_hidden_file(folder, program)
        program.send_signal(signal_number)
        status = program.wait(timeout=TIMEOUT)
        if status != -signal_number or files_in(folder):
            raise Failure(f"{name} during a render: status {status}, left {files_in(folder)}")
    # A headless session writing pictures and snapshots, signalled at moments spread
    # over its run: most land in a write.
    keys = os.path.join(work, "keys.txt")
    with open(keys, "w", encoding="utf-8") as file:
        file.write("-2\n-2\n4\ny1\n" + "".join(f"{{snap s{i}}}" for i in range(200)) + "qn\n")
    for attempt in range(30):
        signal_number = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)[attempt % 3]
        folder = tempfile.mkdtemp(dir=work)
        program = subprocess.Popen([PROGRAM, "--headless", "--keys", keys, "--save", folder], cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.05 + 0.01 * attempt)
        program.send_signal(signal_number)
        program.wait(timeout=TIMEOUT)
        hidden = [name for name in files_in(folder) if name.startswith(".")]
        if hidden:
            raise Failure(f"{signal.Signals(signal_number).name} during a headless session's writes left {hidden}")


def stale_temporaries(work):
    folder = tempfile.mkdtemp(dir=work)
    program = start_slow_render(folder)
    left = wait_for_hidden_file(folder, program)
    program.kill()
    program.wait()
    if files_in(folder) != left:
        raise Failure(f"SIGKILL left {files_in(folder)}, not {left}")
    # One of a process that still runs (this test) is kept.
    live = left[0].split(".")
    live[-2] = str(os.getpid())
    live = ".".join(live)
    with open(os.path.join(folder, live), "wb"):
        pass
    result = run(render_arguments("slow.png"), folder)
    expect_status(result, 0, "the render after one killed by SIGKILL")
    if files_in(folder) != sorted([live, "slow.png"]):
        raise Failure(f"the next render of the same file left {files_in(folder)}, not the killed run's removed "
                      f"and {live} kept")


def signal_after_placed(work):
    """Signals sent just as the file appears: the file is there and the status 0, or no
    file is there and the render ended by the signal; never a file and a signal."""
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "quick.png")
    for attempt in range(200):
        for name in files_in(folder):
            os.remove(os.path.join(folder, name))
        program = subprocess.Popen([PROGRAM] + render_arguments("quick.png", size="64") + ["--quiet"], cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while not os.path.exists(path) and program.poll() is None:
            pass
        appeared = time.monotonic()
        while time.monotonic() - appeared < 0.00002 * (attempt % 40):
            pass
        program.send_signal(signal.SIGINT)
        status = program.wait(timeout=TIMEOUT)
        there = os.path.exists(path)
        if (there and status != 0) or (not there and status != -signal.SIGINT):
            raise Failure(f"SIGINT as the file appeared: status {status} with the file "
                          f"{'there' if there else 'missing'}")
        if there:
            check_png(path)
        if [name for name in files_in(folder) if name.startswith(".")]:
            raise Failure(f"SIGINT as the file appeared left {files_in(folder)}")


# ---- Names as long as the folder takes.

LONG_NAMES = ["p" * 251 + ".png", "q" * 244 + ".png", "\u00e9" * 125 + "r.png", "s" * 4 + ".png"]


def long_names(work):
    limit = os.pathconf(work, "PC_NAME_MAX")
    for name in LONG_NAMES:
        if len(name.encode()) > limit:
            continue
        folder = tempfile.mkdtemp(dir=work)
        result = run(render_arguments(name), folder)
        expect_status(result, 0, f"--render to a name of {len(name.encode())} bytes")
        if files_in(folder) != [name]:
            raise Failure(f"--render to a name of {len(name.encode())} bytes left {files_in(folder)}")
        check_png(os.path.join(folder, name))



# ---- Alt+Shift+O typed fast before other keys: those keys are kept.

def alt_shift_o(work):
    with Terminal() as terminal:
        program = terminal.start(["--terminal"])
        try:
            shown = b""
            deadline = time.monotonic() + 20
            while b"part?" not in shown and time.monotonic() < deadline:  # the first question
                shown += terminal.read_for(0.2)
            if b"part?" not in shown:
                raise Failure(f"the first question is not shown: {shown[-300:]!r}")
            terminal.read_for(0.5)  # the answers to its queries no longer awaited
            os.write(terminal.master, b"\x1bO-123")  # Alt+Shift+O, then -123 at once
            echoed = terminal.read_for(1.0)
        finally:
            program.kill()
            program.wait()
    if b"-123" not in echoed:
        raise Failure(f"after Alt+Shift+O, -123 is echoed as {echoed!r}")


CASES = {
    "closed-descriptors": closed_descriptors,
    "file-size-limit": file_size_limit,
    "thread-limits": thread_limits,
    "thread-memory": thread_memory,
    "frozen-terminal": frozen_terminal,
    "damaged-module": damaged_module,
    "planted-module": planted_module,
    "key-script-lines": key_script_lines,
    "no-hard-links": no_hard_links,
    "force-kinds": force_kinds,
    "ending-signals": ending_signals,
    "stale-temporaries": stale_temporaries,
    "signal-after-placed": signal_after_placed,
    "long-names": long_names,
    "alt-shift-o": alt_shift_o,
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
