"""Finds squares of deep zooms on the escape edges, with the native programs' own
80-bit arithmetic (--render --exact at 150 pixels, the screen's picture): from a whole
view, again and again, the square 16 times smaller centred on the edge pixel nearest
the centre, down to the side asked for. Prints one square a line, "PROGRAM CHOICE X Y
SIDE" (X, Y the lower-left corner, with every digit a double has), for pictures.cpp
and the web page's tests.

  edge_points.py BIOMORPH RADIOLAR SIDE COUNT
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import browser  # noqa: E402  (its PNG reader)

SIZE = 150
START = {"biomorph": {1: (-2, -2, 4), 2: (-3, -3, 6), 3: (-3, -3, 6), 4: (-1.5, -1.5, 3), 5: (-4, -4, 8)},
         "radiolar": {1: (-2, -2, 4), 2: (-2, -2, 4), 3: (-2, -2, 4)}}


def render(binary, program, choice, x, y, side, folder):
    path = os.path.join(folder, "square.png")
    kind = "--formula" if program == "biomorph" else "--method"
    subprocess.run([binary, "--render", path, kind, str(choice), "--origin", f"{x!r},{y!r}", "--side", repr(side),
                    "--size", str(SIZE), "--exact", "--quiet", "--force"], check=True, timeout=60)
    _, _, pixels = browser.read_png(path)
    return pixels


def edge_pixels(pixels):
    """The pixels (column, row) with a neighbour of another colour."""
    edges = []
    for r in range(SIZE):
        for c in range(SIZE):
            p = pixels[r * SIZE + c]
            if (c + 1 < SIZE and pixels[r * SIZE + c + 1] != p) or (r + 1 < SIZE and pixels[(r + 1) * SIZE + c] != p):
                edges.append((c, r))
    return edges


def zoom(binary, program, choice, final_side, rng, folder):
    x, y, side = START[program][choice]
    while True:
        pixels = render(binary, program, choice, x, y, side, folder)
        edges = edge_pixels(pixels)
        if not edges:
            return None
        if side <= final_side:
            return x, y, side
        # An edge pixel near the centre, picked at random among the nearest few.
        edges.sort(key=lambda e: (e[0] - SIZE / 2) ** 2 + (e[1] - SIZE / 2) ** 2)
        c, r = rng.choice(edges[:8])
        # Column c is the point origin + (c + 1) * side / 150; row r is 150 - r steps up.
        centre_x = x + (c + 1) * side / SIZE
        centre_y = y + (SIZE - r) * side / SIZE
        side = max(final_side, side / 16)
        x, y = centre_x - side / 2, centre_y - side / 2


def main():
    biomorph, radiolar, final_side, count = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(20261224)
    with tempfile.TemporaryDirectory() as folder:
        for program, binary in (("biomorph", biomorph), ("radiolar", radiolar)):
            for choice in START[program]:
                found = 0
                for _ in range(4 * count):
                    square = zoom(binary, program, choice, final_side, rng, folder)
                    if square is None:
                        continue
                    x, y, side = square
                    print(f"{program} {choice} {x!r} {y!r} {side!r}", flush=True)
                    found += 1
                    if found == count:
                        break


if __name__ == "__main__":
    main()
