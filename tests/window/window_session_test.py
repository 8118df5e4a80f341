#!/usr/bin/env python3
"""A whole session in the window, end to end, under a virtual X server.

Starts Xvfb on a free display, runs the program with --window --save DIR, types the
session with xdotool (XTEST key events, as a keyboard gives them), and checks what the
window shows: the picture, sampled back from the 960 x 720 window to 320 x 200, must
equal DIR/PROGRAM-0001.png pixel for pixel, and the "Again ? " text screen, sampled back
to 640 x 200, must equal the snapshot the headless display takes of the same session.
Then it closes the window as a window manager would and expects exit status 0.

Exit status 77 (skipped) only when a tool it needs is not installed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402

SKIP = 77
# Origin -2 - 2i, side 4, confirmed; then the menu choice (given per program, so that
# the picture uses all four colours where the program has a method that does).
def session_keys(choice):
    return ["-2", "Return", "-2", "Return", "4", "Return", "y", choice, "Return"]


class Failure(Exception):
    pass


def need(tool):
    if shutil.which(tool) is None:
        print(f"SKIP: {tool} is not installed (scripts/setup.sh installs it)")
        sys.exit(SKIP)


def run(env, *command, timeout=30):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def read_ppm(data):
    """Decodes a binary PPM (P6, maxval 255) into (width, height, rows of 0xRRGGBB)."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure("unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:at + width * height * 3]
    rows = []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        rows.append([(row[i] << 16) | (row[i + 1] << 8) | row[i + 2] for i in range(0, len(row), 3)])
    return width, height, rows


def read_png(env, path):
    """The picture file as rows of 0xRRGGBB, decoded by ImageMagick."""
    result = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], env=env, capture_output=True, timeout=30)
    if result.returncode != 0:
        raise Failure(f"cannot read {path}: {result.stderr.decode().strip()}")
    return read_ppm(result.stdout)


def window_geometry(env, window):
    values = {}
    for line in run(env, "xdotool", "getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.lstrip("-").isdigit() else value
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def sample_window(env, window, width, height):
    """Takes a screenshot of the whole screen and samples the window's picture back to
    width x height: each PC pixel is read at the middle of the block that shows it."""
    x0, y0, window_width, window_height = window_geometry(env, window)
    if (window_width, window_height) != (960, 720):
        raise Failure(f"the window is {window_width} x {window_height}, not 960 x 720")
    shot = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env, capture_output=True,
                          timeout=30)
    if shot.returncode != 0:
        raise Failure(f"screenshot failed: {shot.stderr.decode().strip()}")
    _, _, rows = read_ppm(shot.stdout)
    return [[rows[y0 + int((y + 0.5) * window_height / height)][x0 + int((x + 0.5) * window_width / width)]
             for x in range(width)] for y in range(height)]


def write_ppm(path, rows):
    with open(path, "wb") as out:
        out.write(f"P6\n{len(rows[0])} {len(rows)}\n255\n".encode())
        for row in rows:
            out.write(bytes(b for pixel in row for b in ((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255)))


def first_difference(actual, expected, ignore=lambda x, y: False):
    for y, (row_a, row_e) in enumerate(zip(actual, expected)):
        for x, (a, e) in enumerate(zip(row_a, row_e)):
            if a != e and not ignore(x, y):
                return x, y, a, e
    return None


def wait_for_match(env, window, expected, what, work, ignore=lambda x, y: False):
    """Screenshots until the window shows `expected` (it is drawn a frame later than
    the program reaches the point), or fails with the last screenshot saved."""
    height, width = len(expected), len(expected[0])
    deadline = time.monotonic() + 20
    while True:
        actual = sample_window(env, window, width, height)
        difference = first_difference(actual, expected, ignore)
        if difference is None:
            return
        if time.monotonic() > deadline:
            path = os.path.join(work, f"window-{what}.ppm")
            write_ppm(path, actual)
            x, y, a, e = difference
            raise Failure(f"the window's {what} differs at {x},{y}: {a:06X}, expected {e:06X} (see {path})")
        time.sleep(0.2)


def wait_for_file(path, process, timeout=60):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if process.poll() is not None:
            raise Failure(f"the program ended ({process.returncode}) before {path} was written")
        if time.monotonic() > deadline:
            raise Failure(f"{path} was not written")
        time.sleep(0.1)
    time.sleep(0.2)  # the file is written at once; let it be closed


def type_keys(env, keys):
    for key in keys:
        if key in ("Return",) or "+" in key:
            run(env, "xdotool", "key", key)
        else:
            run(env, "xdotool", "type", "--delay", "20", "--", key)


def headless_text_screen(program, keys_typed, work):
    """The "Again ? " screen of the same session, from the headless display."""
    folder = os.path.join(work, "headless")
    os.makedirs(folder)
    keys = "".join("\n" if key == "Return" else key for key in keys_typed) + "x{snap again}n\n"
    subprocess.run([program, "--headless", "--save", folder], input=keys.encode(), check=True, timeout=120,
                   capture_output=True)
    return os.path.join(folder, "again.png"), os.path.join(folder, "again.txt")


def session(args, env, work):
    name = os.path.basename(args.program)
    save = os.path.join(work, "save")
    os.makedirs(save)
    keys = session_keys(args.menu_choice)
    again_png, again_txt = headless_text_screen(args.program, keys, work)
    with open(again_txt) as f:
        cursor = f.read().splitlines()[-1].split()
    cursor_column, cursor_row = int(cursor[1]), int(cursor[2])
    _, _, expected_text = read_png(env, again_png)

    log = open(os.path.join(work, "program.log"), "w")
    program = subprocess.Popen([args.program, "--window", "--save", save], env=env, stdout=log, stderr=log)
    try:
        window = run(env, "xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{name}$",
                     timeout=30).split()[0]
        run(env, "xdotool", "windowfocus", "--sync", window)
        type_keys(env, keys)

        picture = os.path.join(save, f"{name}-0001.png")
        wait_for_file(picture, program)
        width, height, expected = read_png(env, picture)
        if (width, height) != (320, 200):
            raise Failure(f"{picture} is {width} x {height}")
        wait_for_match(env, window, expected, "picture", work)

        # Ctrl+Shift+S saves the screen as PrtSc does, and the title says so until the
        # next screen.
        type_keys(env, ["ctrl+shift+s"])
        wait_for_file(os.path.join(save, "screen-0001.png"), program)
        title = lambda: run(env, "xdotool", "getwindowname", window).strip()
        deadline = time.monotonic() + 10
        while "screen-0001.png" not in title() and time.monotonic() < deadline:
            time.sleep(0.1)
        if "saved" not in title():
            raise Failure(f"the title after Ctrl+Shift+S is {title()!r}")

        # A key ends the picture; the text screen asks "Again ? ". The cursor blinks,
        # so its two lit lines may show or not.
        type_keys(env, ["x"])
        in_cursor = lambda x, y: (x // 8 == cursor_column - 1 and y // 8 == cursor_row - 1 and y % 8 >= 6)
        wait_for_match(env, window, expected_text, "text screen", work, ignore=in_cursor)
        if title() != name:
            raise Failure(f"the title on the next screen is {title()!r}, not {name!r}")

        run(env, args.close_tool, window)
        try:
            status = program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end when its window was closed")
        if status != 0:
            raise Failure(f"the program ended with status {status} when its window was closed")
        if os.path.exists(os.path.join(save, f"{name}-0002.png")):
            raise Failure("a second picture was drawn")
        if remembered_size(env, name) != (960, 720):
            raise Failure(f"the size kept for the next run is {remembered_size(env, name)}, not 960 x 720")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()
    with open(os.path.join(work, "program.log")) as f:
        output = f.read()
    if "ERROR: LeakSanitizer" in output or "runtime error" in output or "AddressSanitizer" in output:
        raise Failure("the program reported:\n" + output)


def remembered_size(env, name):
    path = os.path.join(env["XDG_STATE_HOME"], "biomorph", f"{name}-window-size")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return tuple(int(n) for n in f.read().split())


def window_sizes(args, work, log):
    """The window opens at a size that follows the desktop's scale (three times the PC's
    320 x 240 at 96 dpi, six times at 192 dpi), and at the size it had when it last
    closed where the user made it another. The second is started as a desktop's launcher
    starts a program: no terminal at all and no display option, so the window opens by
    itself."""
    name = os.path.basename(args.program)
    for screen, dpi, remembered, expected, options in (("3840x2160x24", 192, None, (1920, 1440), ["--window"]),
                                                       ("1280x1024x24", 96, (700, 500), (700, 500), [])):
        server, display = xvfb.start_xvfb(screen, log=log, options=["-dpi", str(dpi)])
        try:
            env = dict(os.environ, DISPLAY=display, XDG_STATE_HOME=os.path.join(work, "state-%d" % dpi))
            for variable in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
                env.pop(variable, None)
            if remembered:
                os.makedirs(os.path.join(env["XDG_STATE_HOME"], "biomorph"))
                with open(os.path.join(env["XDG_STATE_HOME"], "biomorph", f"{name}-window-size"), "w") as f:
                    f.write("%d %d\n" % remembered)
            program = subprocess.Popen([args.program] + options, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=log, start_new_session=True)
            try:
                window = run(env, "xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{name}$",
                             timeout=30).split()[0]
                size = window_geometry(env, window)[2:]
                if size != expected:
                    raise Failure(f"at {dpi} dpi the window opens at {size}, not {expected}")
                # Made larger by the user, it opens at that size the next time.
                run(env, "xdotool", "windowsize", "--sync", window, "1000", "800")
                time.sleep(0.3)
                run(env, args.close_tool, window)
                if program.wait(timeout=20) != 0:
                    raise Failure("the program did not end with status 0 when its window was closed")
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            if remembered_size(env, name) != (1000, 800):
                raise Failure(f"the size kept after a resize to 1000 x 800 is {remembered_size(env, name)}")
        finally:
            xvfb.stop(server)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--close-tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--menu-choice", default="1")
    parser.add_argument("--sizes", action="store_true", help="check the window's sizes instead of a session")
    args = parser.parse_args()
    return under_xvfb(args, session,
                      "the window opened at the size for 192 dpi, at the size it kept, and by itself with no terminal"
                      if args.sizes else
                      "the window showed the picture and the text screen, and closed with status 0")


def under_xvfb(args, session, success):
    """Runs session(args, env, work) on a fresh Xvfb in a fresh args.work (or, with
    args.sizes, the window's sizes on Xvfbs of their own); the exit status."""
    for tool in ("Xvfb", "xdotool", "import", "convert"):
        need(tool)

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    xvfb_log = open(os.path.join(args.work, "xvfb.log"), "w")
    server = None
    try:
        if getattr(args, "sizes", False):
            with open(os.path.join(args.work, "program.log"), "w") as log:
                window_sizes(args, args.work, log)
        else:
            server, display = xvfb.start_xvfb("1280x1024x24", log=xvfb_log)
            env = dict(os.environ, DISPLAY=display, XDG_STATE_HOME=os.path.join(args.work, "state"))
            for variable in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
                env.pop(variable, None)
            session(args, env, args.work)
    except (Failure, xvfb.XvfbDidNotStart) as failure:
        print(f"FAIL: {failure}")
        log = os.path.join(args.work, "program.log")
        if os.path.exists(log):
            with open(log) as f:
                print("program output:\n" + f.read())
        return 1
    finally:
        if server is not None:
            xvfb.stop(server)
        xvfb_log.close()
    print("ok: " + success)
    return 0


if __name__ == "__main__":
    sys.exit(main())
