"""The views of pictures pointed at, for the end-to-end tests of exploring by pointing:
the view a saved picture's text chunks name, the view an action should pick (to a
tolerance: a display knows the pointer's place only to its own cells or pixels), and
the same views typed by hand on the headless display, whose files the pointed ones must
equal byte for byte (so no box drawn while dragging reaches a saved file).
"""
import os
import struct
import subprocess
import zlib

# The picture's square on the graphics screen: columns 51 to 200, rows 0 to 149.
PICTURE_LEFT = 51
PICTURE_SIZE = 150


class ViewMismatch(Exception):
    pass


def text_chunks(path):
    """The tEXt and zTXt chunks of a PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"tEXt":
            key, _, value = body.partition(b"\0")
            chunks[key.decode()] = value.decode("latin-1")
        elif kind == b"zTXt":
            key, _, rest = body.partition(b"\0")
            chunks[key.decode()] = zlib.decompress(rest[1:]).decode("latin-1")
        at += 12 + length
    return chunks


def view_of(path):
    """(real part, imaginary part, side, method) of a saved picture."""
    chunks = text_chunks(path)
    x, y = (float(part) for part in chunks["Origin"].split())
    return x, y, float(chunks["Side"]), chunks["Method"]


def after_box(view, corner, other):
    """The view that a box dragged from picture pixel `corner` to `other` (column, row
    from the picture's top-left) picks from `view` (x, y, side): the square that holds
    it, its lower-left corner the origin."""
    x, y, side = view[:3]
    inc = side / PICTURE_SIZE
    left, right = sorted((corner[0], other[0]))
    top, bottom = sorted((corner[1], other[1]))
    size = max(right - left, bottom - top)
    return x + left * inc, y + (PICTURE_SIZE - bottom) * inc, size * inc


def after_click(view, at):
    x, y, side = view[:3]
    inc = side / PICTURE_SIZE
    return x + at[0] * inc - side / 2, y + (PICTURE_SIZE - at[1]) * inc - side / 2, side


def after_wheel_in(view, at):
    x, y, side = view[:3]
    inc = side / PICTURE_SIZE
    px, py = x + at[0] * inc, y + (PICTURE_SIZE - at[1]) * inc
    return px - (px - x) / 2, py - (py - y) / 2, side / 2


def check_view(path, wanted, shown, pixels, what):
    """The view of `path`, which must be `wanted` to `pixels` of the picture pointed at
    (of view `shown`): a display knows where the pointer is to its own cells or pixels."""
    x, y, side, method = view_of(path)
    wx, wy, wside = wanted
    tolerance = pixels * shown[2] / PICTURE_SIZE * 1.01
    if abs(side - wside) > tolerance or abs(x - wx) > tolerance or abs(y - wy) > tolerance:
        raise ViewMismatch("%s: %s shows %r %r side %r, wanted %r %r side %r (to %s pixels)" %
                           (what, os.path.basename(path), x, y, side, wx, wy, wside, pixels))
    return x, y, side, method


def typed_by_hand(program, views, choice, folder):
    """The pictures of `views` (x, y, side) typed by hand, one session, on the headless
    display, into `folder`."""
    os.makedirs(folder, exist_ok=True)
    keys = "".join(("\ny\n" if i else "") + "%r\n%r\n%r\ny%s\n" % (x, y, side, choice)
                   for i, (x, y, side) in enumerate(views)) + "\nn\n"
    subprocess.run([program, "--headless", "--save", folder], input=keys.encode(), check=True, timeout=120,
                   capture_output=True)
    return folder


def compare_with_typed(program, pointed, choice, folder):
    """Each of the files `pointed` (in order) equals, byte for byte, the picture of its
    own view typed by hand; raises ViewMismatch naming the first that does not."""
    views = [view_of(path)[:3] for path in pointed]
    by_hand = typed_by_hand(program, views, choice, folder)
    for path in pointed:
        other = os.path.join(by_hand, os.path.basename(path))
        with open(path, "rb") as a, open(other, "rb") as b:
            if a.read() != b.read():
                raise ViewMismatch("%s differs from the same view typed by hand (%s)" % (path, other))
