#!/usr/bin/env python3
"""Exploring by pointing in the real terminal emulators under Xvfb, with xdotool's mouse.

The program runs in the emulator as a user starts it there; the first view is typed,
then the real mouse points: a box dragged (while the button is down, the emulator's
screen must show the saved picture with the box's outline in red over it, pixel for
pixel, in a pixel protocol), a click, the wheel and the right button (back). Each next
picture's text chunks (Origin, Side, Method) must be the view the action picks, to a
pixel of the picture pointed at (the terminal reports the pointer in pixels, mode 1016),
and every saved file must equal the same view typed by hand on the headless display: no
box reaches a saved file. The program must end with status 0.

Usage: emulator_pointing.py PROGRAM_BINARY EMULATOR COLUMNS ROWS SCALE
  EMULATOR: xterm-vt340 (sixel), kitty (kitty graphics) or xterm (character cells,
  SCALE 0).
Exit status 0 when it passes, 1 when it fails, 77 when a tool or the emulator cannot run.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import emulator_pictures as emulators  # noqa: E402
import pointed_views  # noqa: E402
import xvfb  # noqa: E402
from emulator_pictures import Failure, Skip  # noqa: E402
from pointed_views import PICTURE_LEFT, after_box, after_click, after_wheel_in, check_view  # noqa: E402

XTERM_BORDER = 2  # xterm's internal border, in pixels, around its cells


class Places:
    """Where the graphics screen's pixels stand on the X screen."""

    def __init__(self, left, top, pixel_width, pixel_height):
        self.left, self.top, self.pixel_width, self.pixel_height = left, top, pixel_width, pixel_height

    def of(self, sx, sy):
        """The X screen's pixel in the middle of the graphics screen's pixel (sx, sy)."""
        return (int(self.left + (sx + 0.5) * self.pixel_width), int(self.top + (sy + 0.5) * self.pixel_height))


def cells_places(emulator, columns, rows):
    """The graphics screen in xterm's character cells, as the display lays it out: the
    largest centred area of the screen's 4:3 shape for cells of the size xterm has."""
    out = emulator.xdotool("getwindowgeometry", "--shell", emulator.window)
    geometry = dict(line.split("=", 1) for line in out.split())
    cell_w = (int(geometry["WIDTH"]) - 2 * XTERM_BORDER) // columns
    cell_h = (int(geometry["HEIGHT"]) - 2 * XTERM_BORDER) // rows
    aspect = cell_w / cell_h
    height = max(1, min(rows, int(columns * aspect / (4 / 3))))
    width = min(columns, max(1, round(height * (4 / 3) / aspect)))
    left, top = (columns - width) // 2, (rows - height) // 2
    origin_x = int(geometry["X"]) + XTERM_BORDER
    origin_y = int(geometry["Y"]) + XTERM_BORDER
    return Places(origin_x + left * cell_w, origin_y + top * cell_h, width * cell_w / 320, height * cell_h / 200)


def with_box(picture, left, top, right, bottom):
    """The picture with a box's outline over it in red, as the display draws it."""
    boxed = picture.copy()
    red = (255, 0, 0)
    boxed[top, left:right + 1] = boxed[bottom, left:right + 1] = red
    boxed[top:bottom + 1, left] = boxed[top:bottom + 1, right] = red
    return boxed


def session(binary, name, columns, rows, scale, work, env):
    program = os.path.basename(binary)
    choice = "1" if program == "biomorph" else "2"
    saved = os.path.join(work, "saved")
    emulator = emulators.start_emulator(name, columns, rows, binary, env, work)
    try:
        def pictures():
            return sorted(os.path.join(saved, n) for n in os.listdir(saved) if n.endswith(".png")) \
                if os.path.isdir(saved) else []

        def wait_pictures(count):
            emulators.wait_for(lambda: len(pictures()) >= count, "picture %d" % count)

        def mouse(*args):
            emulator.xdotool(*args)

        def box_seen(condition, where):
            try:
                emulators.wait_for(condition, "the box " + where, timeout=15)
            except Failure:
                keep = os.path.join(tempfile.gettempdir(), "emulator-pointing-%s-%s.png" % (program, name))
                shutil.copy(os.path.join(work, "screen.png"), keep)
                raise Failure("the box is not shown %s while dragging; screenshot kept as %s" % (where, keep))

        def move_to(column, row):
            mouse("mousemove", "--sync", *(str(v) for v in places.of(PICTURE_LEFT + column, row)))

        emulators.type_first_view(emulator, choice)
        wait_pictures(1)
        picture = emulators.read_image(pictures()[0])
        sixel = name == "xterm-vt340"
        if scale:
            x0, y0, _ = emulators.check_picture(env, work, picture, scale, sixel, program + "-" + name)
            places = Places(x0, y0, scale, scale)
        else:
            emulators.check_cells(env, work, picture, program + "-" + name)
            places = cells_places(emulator, columns, rows)
        views = [(-2.0, -2.0, 4.0)]

        # A box from (30, 90) to (60, 120), dragged in steps.
        move_to(30, 90)
        mouse("mousedown", "1")
        for step in range(1, 7):
            move_to(30 + 5 * step, 90 + 5 * step)
        if scale:
            want = with_box(picture, PICTURE_LEFT + 30, 90, PICTURE_LEFT + 60, 120)
            want = emulators.through_sixel(want) if sixel else want

            def box_shown():
                found = emulators.find_enlarged(emulators.screenshot(env, work)[0], want, scale)
                return found and found[2] == 0 and found[:2] == (x0, y0)
            box_seen(box_shown, "over the picture")
        else:
            # In cells the outline is as fine as the cells: red fills the cells along the
            # box's edge, at least a screen pixel thick all round, and nowhere else.
            top_left, bottom_right = places.of(PICTURE_LEFT + 30, 90), places.of(PICTURE_LEFT + 60, 120)
            perimeter = 2 * (bottom_right[0] - top_left[0] + bottom_right[1] - top_left[1])
            cell = (places.pixel_width * 320 / columns * 2, places.pixel_height * 200 / rows * 2)

            def red_box_shown():
                screen = emulators.screenshot(env, work)[0].astype(int)
                red = (screen[:, :, 0] >= 0xA0) & (screen[:, :, 1] < 0x60) & (screen[:, :, 2] < 0x60)
                ys, xs = emulators.numpy.nonzero(red)
                inside = ((xs >= top_left[0] - cell[0]) & (xs <= bottom_right[0] + cell[0]) &
                          (ys >= top_left[1] - cell[1]) & (ys <= bottom_right[1] + cell[1]))
                return len(xs) >= perimeter and inside.all()
            box_seen(red_box_shown, "in the cells")
        mouse("mouseup", "1")
        wait_pictures(2)
        views.append(check_view(pictures()[1], after_box(views[-1], (30, 90), (60, 120)), views[-1], 1,
                                "the box")[:3])
        time.sleep(0.5)  # the picture stands: its keys are typed, mouse reporting is on again

        move_to(100, 50)
        mouse("click", "1")
        wait_pictures(3)
        views.append(check_view(pictures()[2], after_click(views[-1], (100, 50)), views[-1], 1, "the click")[:3])
        time.sleep(0.5)

        move_to(75, 75)
        mouse("click", "4")
        wait_pictures(4)
        views.append(check_view(pictures()[3], after_wheel_in(views[-1], (75, 75)), views[-1], 1, "the wheel")[:3])
        time.sleep(0.5)

        mouse("click", "3")
        wait_pictures(5)
        if pointed_views.view_of(pictures()[4]) != pointed_views.view_of(pictures()[2]):
            raise Failure("back gave %r, not %r" % (pointed_views.view_of(pictures()[4]),
                                                    pointed_views.view_of(pictures()[2])))
        time.sleep(0.5)
        emulator.type("x")
        time.sleep(0.5)
        emulator.type("n")
        emulator.key("Return")
        status_path = os.path.join(work, "status")
        emulators.wait_for(lambda: os.path.exists(status_path) and open(status_path).read().strip(),
                           "the program to end")
        status = int(open(status_path).read())
        if status != 0:
            raise Failure("exit status %d; standard error: %s" % (status, open(os.path.join(work, "errors")).read()))
        pointed_views.compare_with_typed(binary, pictures(), choice, os.path.join(work, "typed"))
    finally:
        emulator.close()


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    name = sys.argv[2]
    columns, rows, scale = (int(a) for a in sys.argv[3:6])
    label = "%s-%s-%dx%d" % (os.path.basename(binary), name, columns, rows)
    work = tempfile.mkdtemp(prefix="emulator-pointing-")
    server = None
    try:
        for tool in ("Xvfb", "xdotool", "convert", "import"):
            if shutil.which(tool) is None:
                raise Skip("%s is not installed" % tool)
        if emulators.numpy is None:
            raise Skip("python3-numpy is not installed")
        server, display = xvfb.start_xvfb("1600x1200x24", options=["-br"])
        session(binary, name, columns, rows, scale, work, emulators.emulator_environment(display))
        print("PASS %s: box (shown while dragging), click, wheel and back typed the views they pick" % label)
        return 0
    except Skip as why:
        print("SKIP %s: %s" % (label, why))
        return emulators.SKIP
    except (Failure, pointed_views.ViewMismatch, subprocess.TimeoutExpired, xvfb.XvfbDidNotStart) as failure:
        print("FAIL %s: %s" % (label, failure))
        return 1
    finally:
        if server:
            xvfb.stop(server)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
