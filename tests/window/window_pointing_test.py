#!/usr/bin/env python3
"""Exploring by pointing in the window, end to end, under a virtual X server.

Runs the program with --window --save DIR, types the first view with xdotool, then
points with the real mouse events of xdotool: a box dragged (the box must show in the
window while dragging), a click, a wheel turn, the right button (back), the forward
button and a flood of wheel notches (one view at a time, the last winning). Each next picture's text chunks (Method, Origin, Side) must be the view that
the action picks, to half a pixel, and the files must equal, pixel for pixel, the
pictures of the same views typed by hand on the headless display: no box reaches a
saved file. At the end the program says the render command of each view pointed at.

Exit status 77 (skipped) only when a tool it needs is not installed.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pointed_views import view_of  # noqa: E402
from window_session_test import (Failure, read_png, run, sample_window, type_keys, under_xvfb, wait_for_file,  # noqa: E402
                                 write_ppm)  # noqa: E402

SKIP = 77
SIDE = 4.0
INC = SIDE / 150  # the picture's step from one pixel to the next, near enough for half-pixel checks


class Window:
    def __init__(self, env, window):
        self.env, self.window = env, window
        values = {}
        for line in run(env, "xdotool", "getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = value
        self.x0, self.y0 = int(values["X"]), int(values["Y"])

    def at(self, column, row):
        """The window's place of the picture's pixel (column, row), from its top-left."""
        return str(self.x0 + int((51 + column + 0.5) * 3)), str(self.y0 + int((row + 0.5) * 3.6))

    def move(self, column, row):
        run(self.env, "xdotool", "mousemove", "--sync", *self.at(column, row))


def pointer_shown(title, name, re, im):
    """Whether `title` is "NAME - RE + IMi" within a pixel of re + im i."""
    prefix = f"{name} - "
    if not title.startswith(prefix) or not title.endswith("i"):
        return False
    parts = title[len(prefix):-1].split()
    if len(parts) != 3 or parts[1] not in "+-":
        return False
    shown_re, shown_im = float(parts[0]), float(parts[2]) * (1 if parts[1] == "+" else -1)
    return abs(shown_re - re) <= INC and abs(shown_im - im) <= INC


def check_view(path, wanted, pixel, what):
    """The view of `path`, which must be `wanted` to a pixel of the picture pointed at
    (the mouse's place is known to a pixel of the window's logical size); the typing
    itself is exact to half a pixel, which the unit tests check."""
    x, y, side, method = view_of(path)
    wx, wy, wside = wanted
    if abs(side - wside) > pixel or abs(x - wx) > pixel or abs(y - wy) > pixel:
        raise Failure(f"{what}: {path} shows {x} {y} side {side}, wanted {wx} {wy} side {wside} (to a pixel)")
    return x, y, side, method


def headless_pictures(program, views, choice, work):
    """The pictures of `views` typed by hand, one session, on the headless display."""
    folder = os.path.join(work, "typed")
    os.makedirs(folder)
    keys = ""
    for index, (x, y, side) in enumerate(views):
        if index > 0:
            keys += "\ny\n"
        keys += f"{x!r}\n{y!r}\n{side!r}\ny{choice}\n"
    keys += "\nn\n"
    subprocess.run([program, "--headless", "--save", folder], input=keys.encode(), check=True, timeout=120,
                   capture_output=True)
    return folder


def session(args, env, work):
    name = os.path.basename(args.program)
    save = os.path.join(work, "save")
    os.makedirs(save)
    log_path = os.path.join(work, "program.log")
    log = open(log_path, "w")
    program = subprocess.Popen([args.program, "--window", "--save", save], env=env, stdout=log, stderr=log)
    picture = lambda n: os.path.join(save, f"{name}-{n:04d}.png")
    try:
        window = run(env, "xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{name}$",
                     timeout=30).split()[0]
        run(env, "xdotool", "windowfocus", "--sync", window)
        type_keys(env, ["-2", "Return", "-2", "Return", "4", "Return", "y", args.menu_choice, "Return"])
        wait_for_file(picture(1), program)
        w = Window(env, window)
        views = [(-2.0, -2.0, 4.0)]

        # Where the pointer is: the title names the complex number under it, here the
        # bottom-left pixel of -2 - 2i.
        w.move(0, 149)
        deadline = time.monotonic() + 10
        while not pointer_shown(run(env, "xdotool", "getwindowname", window).strip(), name, -2, -2):
            if time.monotonic() > deadline:
                raise Failure("the title does not show the pointer's place: "
                              + run(env, "xdotool", "getwindowname", window).strip())
            time.sleep(0.1)

        # A box from (30, 90) to (60, 120): 30 pixels a side, its lower-left corner 30
        # pixels up and across. It shows in white while dragging.
        w.move(30, 90)
        run(env, "xdotool", "mousedown", "1")
        for step in range(1, 7):
            w.move(30 + 5 * step, 90 + 5 * step)
        time.sleep(0.5)
        rows = sample_window(env, window, 320, 200)
        if rows[105][51 + 30] != 0xFFFFFF or rows[105][51 + 60] != 0xFFFFFF:
            write_ppm(os.path.join(work, "dragging.ppm"), rows)
            raise Failure("the box is not drawn while dragging (see dragging.ppm)")
        run(env, "xdotool", "mouseup", "1")
        wait_for_file(picture(2), program)
        views.append(check_view(picture(2), (-2 + 30 * INC, -2 + 30 * INC, 30 * INC), INC, "the box")[:3])

        # A click re-centres, the side kept.
        x, y, side = views[-1]
        inc = side / 150
        w.move(100, 50)
        run(env, "xdotool", "click", "1")
        wait_for_file(picture(3), program)
        views.append(check_view(picture(3), (x + 100 * inc - side / 2, y + 100 * inc - side / 2, side), inc, "the click")[:3])

        # The wheel towards the picture halves the side about the pointer.
        x, y, side = views[-1]
        inc = side / 150
        w.move(75, 75)
        run(env, "xdotool", "click", "4")
        wait_for_file(picture(4), program)
        px, py = x + 75 * inc, y + 75 * inc
        views.append(check_view(picture(4), (px - (px - x) / 2, py - (py - y) / 2, side / 2), inc, "the wheel")[:3])

        # Back (the right button) and forward (the mouse's forward button).
        run(env, "xdotool", "click", "3")
        wait_for_file(picture(5), program)
        if view_of(picture(5))[:3] != view_of(picture(3))[:3]:
            raise Failure("back did not go to the view before")
        run(env, "xdotool", "click", "9")
        wait_for_file(picture(6), program)
        if view_of(picture(6))[:3] != view_of(picture(4))[:3]:
            raise Failure("forward did not go to the view after")
        views += [view_of(picture(5))[:3], view_of(picture(6))[:3]]

        # A flood of the wheel, six notches at once: one view at a time, the last
        # wins, all six steps compounded about the pointer.
        x, y, side = views[-1]
        inc = side / 150
        notches = 6
        w.move(60, 90)  # elsewhere than the last wheel's place, or --sync waits for a motion that never comes
        run(env, "xdotool", "click", "--repeat", str(notches), "--delay", "0", "4")
        flood_from = len(views) + 1
        wait_for_file(picture(flood_from), program)
        deadline = time.monotonic() + 30
        while True:
            made = flood_from
            while os.path.exists(picture(made + 1)):
                made += 1
            if abs(view_of(picture(made))[2] - side / 2 ** notches) < side / 2 ** notches / 150:
                break
            if time.monotonic() > deadline:
                raise Failure(f"the flood ended at {view_of(picture(made))}, not side {side / 2 ** notches}")
            time.sleep(0.1)
        time.sleep(1)
        if os.path.exists(picture(made + 1)):
            raise Failure("a view was typed after the flood's last")
        if made - flood_from + 1 >= notches:
            raise Failure(f"the flood of {notches} notches typed {made - flood_from + 1} views: one a notch")
        px, py = x + 60 * inc, y + (150 - 90) * inc
        shrink = 2 ** notches
        check_view(picture(made), (px - (px - x) / shrink, py - (py - y) / shrink, side / shrink), inc, "the flood")
        views += [view_of(picture(n))[:3] for n in range(flood_from, made + 1)]

        # Keys typed by hand after pointing: the dialogue is where a person left it.
        type_keys(env, ["x"])
        deadline = time.monotonic() + 10
        while run(env, "xdotool", "getwindowname", window).strip() != name:
            if time.monotonic() > deadline:
                raise Failure("the title keeps the pointer's place at the text screen")
            time.sleep(0.1)
        type_keys(env, ["n", "Return"])
        try:
            status = program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end at the answer n")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()
    with open(log_path) as f:
        output = f.read()
    if "ERROR: LeakSanitizer" in output or "runtime error" in output or "AddressSanitizer" in output:
        raise Failure("the program reported:\n" + output)
    commands = [line for line in output.splitlines() if " --render " in line]
    if len(commands) != len(views) - 1 or not commands[0].startswith(f"{name} --render {name}.png "):
        raise Failure(f"the render commands of the {len(views) - 1} views pointed at were not said:\n" + output)

    typed = headless_pictures(args.program, views, args.menu_choice, work)
    for n in range(1, len(views) + 1):
        pointed, by_hand = picture(n), os.path.join(typed, f"{name}-{n:04d}.png")
        if view_of(pointed) != view_of(by_hand):
            raise Failure(f"picture {n}: {view_of(pointed)} pointed, {view_of(by_hand)} typed")
        if read_png(env, pointed) != read_png(env, by_hand):
            raise Failure(f"picture {n} differs from the same view typed by hand")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--menu-choice", default="1")
    return under_xvfb(parser.parse_args(), session,
                      "box, click, wheel, back and forward typed the views they pick, as typed by hand")


if __name__ == "__main__":
    sys.exit(main())
