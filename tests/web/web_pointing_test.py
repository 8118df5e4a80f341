"""Exploring by pointing on the web page, in headless Chromium: a box dragged with the
mouse (drawn on the canvas while dragging), a click, the wheel, the Back and Forward
buttons, the right button, a pinch and a tap on a touch screen, a burst of wheel
notches (one view at a time, the last winning); the pointer's place
beside the screen; the Render command button. The page's link then holds the whole
pointed session: the native program replays it to the same pictures, whose text chunks
are the views the actions pick, and the page replays it to the same last picture.

  web_pointing_test.py --site DIR --biomorph BIN --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

ARGS = None
INC = 4 / 150


class Page:
    def __init__(self, page):
        self.page = page
        self.rect = page.driver.execute_script(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")

    def at(self, column, row):
        """The page's place of the middle of the picture's pixel (column, row)."""
        left, top, width, height = self.rect
        return left + (51 + column + 0.5) * width / 320, top + (row + 0.5) * height / 200

    def mouse(self, kind, column, row, button="left", buttons=1, **extra):
        x, y = self.at(column, row)
        self.page.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": button, "buttons": buttons, "clickCount": 1, **extra})

    def touch(self, kind, points):
        self.page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [dict(zip(("x", "y", "id"), (*self.at(c, r), i))) for i, (c, r) in
                                          enumerate(points)]})

    def wait_picture(self, n):
        self.page.wait_until(lambda s: s["pictures"] == n and s["state"] == "waiting" and s["mode"] == "graphics",
                             f"picture {n}")


def views_of(folder, name):
    views = []
    n = 1
    while os.path.exists(os.path.join(folder, f"{name}-{n:04d}.png")):
        with open(os.path.join(folder, f"{name}-{n:04d}.png"), "rb") as f:
            chunks = dict(browser.png_text_chunks(f.read()))
        x, y = (float(v) for v in chunks["Origin"].split())
        views.append((x, y, float(chunks["Side"]), chunks["Method"]))
        n += 1
    return views


class Pointing(unittest.TestCase):
    def test_pointed_session_types_the_views_and_its_link_replays_them(self):
        site = browser.Site(ARGS.site)
        page = browser.Browser()
        try:
            self.session(page, site)
        finally:
            page.close()
            site.close()

    def session(self, page, site):
        page.open(site.url)
        page.type("-2\n-2\n4\ny1\n")
        p = Page(page)
        p.wait_picture(1)

        # The place under the pointer, beside the screen.
        p.mouse("mouseMoved", 0, 149, buttons=0, button="none")
        place = page.text_of("place")
        self.assertRegex(place, r"^-1\.9\d* - 1\.9\d*i$")

        # A box from (30, 90) to (60, 120), drawn on the canvas while dragging.
        p.mouse("mousePressed", 30, 90)
        for step in range(1, 7):
            p.mouse("mouseMoved", 30 + 5 * step, 90 + 5 * step)
        page.driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        _, _, pixels = page.screen_pixels()
        self.assertEqual(pixels[105 * 320 + 51 + 30], 0xFFFFFF, "the box's left edge")
        self.assertEqual(pixels[105 * 320 + 51 + 60], 0xFFFFFF, "the box's right edge")
        p.mouse("mouseReleased", 60, 120, buttons=0)
        p.wait_picture(2)

        p.mouse("mousePressed", 100, 50)  # a click: re-centred
        p.mouse("mouseReleased", 100, 50, buttons=0)
        p.wait_picture(3)
        p.mouse("mouseWheel", 75, 75, buttons=0, button="none", deltaX=0, deltaY=-120)  # towards: zoom in
        p.wait_picture(4)
        page.click("view-back")
        p.wait_picture(5)
        page.click("view-forward")
        p.wait_picture(6)
        p.mouse("mousePressed", 75, 75, button="right", buttons=2)  # the right button: back
        p.mouse("mouseReleased", 75, 75, button="right", buttons=0)
        p.wait_picture(7)
        # Two fingers moving apart about the middle: zoom in. One finger's tap: re-centre.
        p.touch("touchStart", [(60, 75), (90, 75)])
        p.touch("touchMove", [(40, 75), (110, 75)])
        p.touch("touchEnd", [])
        p.wait_picture(8)
        p.touch("touchStart", [(20, 130)])
        p.touch("touchEnd", [])
        p.wait_picture(9)
        # A burst of five wheel notches in one turn of the page: the first view is typed,
        # the other four pend and compound, typed as one view once its picture stands.
        page.driver.execute_script(
            "const canvas = document.getElementById('screen');"
            "for (let i = 0; i < 5; ++i) canvas.dispatchEvent(new WheelEvent('wheel',"
            " {deltaY: -120, clientX: arguments[0], clientY: arguments[1], cancelable: true}));", *p.at(75, 75))
        p.wait_picture(11)
        time.sleep(1)
        self.assertEqual(page.status()["pictures"], 11, "one view at a time: the first notch's, then the last's")

        page.click("render-command")
        command = page.driver.find_element("id", "command").get_attribute("value")
        self.assertRegex(command, r"^biomorph --render biomorph\.png --formula 1 --origin=\S+,\S+ --side \S+ --exact$")
        side_shown = float(command.split("--side ")[1].split()[0])
        page.click("save")
        last = page.wait_for_download("biomorph-0001.png")
        os.remove(os.path.join(page.downloads, "biomorph-0001.png"))

        page.click("copy-link")
        link = page.driver.find_element("id", "link").get_attribute("value")
        keys = urllib.parse.parse_qs(urllib.parse.urlsplit(link).fragment)["keys"][0]
        folder = os.path.join(ARGS.work, "replayed")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        subprocess.run([ARGS.biomorph, "--headless", "--save", folder], input=(keys + "\nn\n").encode(), check=True,
                       timeout=120, capture_output=True)
        views = views_of(folder, "biomorph")
        self.assertEqual(len(views), 11)
        self.assertTrue(all(v[3] == "Z <- Z^3 + C" for v in views))

        def near(view, x, y, side, pixel):
            self.assertLessEqual(abs(view[0] - x), pixel, view)
            self.assertLessEqual(abs(view[1] - y), pixel, view)
            self.assertLessEqual(abs(view[2] - side), pixel, view)

        near(views[1], -2 + 30 * INC, -2 + 30 * INC, 30 * INC, INC)
        x, y, side, _ = views[1]
        near(views[2], x + 100 * side / 150 - side / 2, y + 100 * side / 150 - side / 2, side, side / 150)
        x, y, side, _ = views[2]
        near(views[3], (x + 75 * side / 150 + x) / 2, (y + 75 * side / 150 + y) / 2, side / 2, side / 150)
        self.assertEqual(views[4], views[2], "Back")
        self.assertEqual(views[5], views[3], "Forward")
        self.assertEqual(views[6], views[2], "the right button")
        self.assertAlmostEqual(views[7][2], views[6][2] / 2, delta=views[6][2] / 150, msg="the pinch")
        self.assertEqual(views[8][2], views[7][2], "the tap keeps the side")
        x, y, side, _ = views[8]
        near(views[9], (x + 75 * side / 150 + x) / 2, (y + 75 * side / 150 + y) / 2, side / 2, side / 150)
        px, py = x + 75 * side / 150, y + 75 * side / 150
        near(views[10], px - (px - x) / 32, py - (py - y) / 32, side / 32, side / 150)
        self.assertAlmostEqual(views[10][2], side / 32, delta=side / 32 / 150, msg="five notches compounded")
        self.assertAlmostEqual(side_shown, views[10][2], delta=side / 32 * 1e-6, msg="the render command is the last view's")
        with open(os.path.join(folder, "biomorph-0011.png"), "rb") as f:
            self.assertEqual(f.read(), last, "the page's last picture is the native one of the same keys")

        # The page replays the link to the same last picture.
        page.open(link)
        page.wait_until(lambda s: s["pictures"] == 11 and s["state"] == "waiting", "the replayed session", timeout=60)
        page.click("save")
        self.assertEqual(page.wait_for_download("biomorph-0001.png"), last)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--site", "--biomorph", "--work"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.path.isfile(os.path.join(ARGS.site, "index.html")):
        print(f"SKIP: the page is not built in {ARGS.site}")
        sys.exit(77)
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
