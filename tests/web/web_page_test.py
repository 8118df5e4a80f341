"""End-to-end tests of the web page in headless Chromium: whole dialogues of both
programs read back from the canvas and compared with the golden pictures and with the
native program's snapshots of the same keys; a key that stops a drawing; the break key
and the Break button; Save picture and PrtSc against the native --save file; links that
replay a session; hostile links.

  web_page_test.py --site DIR --biomorph BIN --radiolar BIN --golden DIR --work DIR

DIR is the site that scripts/web.sh --build made (scripts/test.sh makes it before the
tests); without it the tests are skipped (exit status 77).
"""
import argparse
import os
import shutil
import subprocess
import sys
import unittest
import urllib.parse

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

ARGS = None
SITE = None
BROWSER = None



def setUpModule():
    global SITE, BROWSER
    SITE = browser.Site(ARGS.site)
    BROWSER = browser.Browser()


def tearDownModule():
    BROWSER.close()
    SITE.close()


def native_run(program, script, folder):
    """Runs the native program on the headless display; its snapshots and pictures go to `folder`."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    binary = ARGS.biomorph if program == "biomorph" else ARGS.radiolar
    done = subprocess.run([binary, "--headless", "--save", folder], input=script.encode(), capture_output=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr.decode(errors="replace")


def snapshot_cursor(path):
    with open(path, encoding="utf-8") as f:
        last = f.read().splitlines()[-1].split()
    return int(last[1]), int(last[2])


def differing_pixels(actual, expected, cursor=None):
    """Pixels where two (width, height, pixels) images differ; the cursor's cell (COL,
    ROW), whose lowest lines blink on the page, is left out."""
    (width, height, a), (w2, h2, b) = actual, expected
    if (width, height) != (w2, h2):
        return [f"size {width} x {height}, expected {w2} x {h2}"]
    skip = set()
    if cursor is not None:
        column, row = cursor
        for y in range((row - 1) * 8 + 6, row * 8):
            for x in range((column - 1) * 8, column * 8):
                skip.add(y * width + x)
    return [(i % width, i // width) for i in range(len(a)) if a[i] != b[i] and i not in skip]


def link_of(page):
    page.click("copy-link")
    page.driver.implicitly_wait(0)
    return page.driver.find_element("id", "link").get_attribute("value")


def press_print_screen(page):
    for kind in ("keyDown", "keyUp"):
        page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "PrintScreen", "code": "PrintScreen", "windowsVirtualKeyCode": 44})


def take_download(page, name):
    data = page.wait_for_download(name)
    os.remove(os.path.join(page.downloads, name))
    return data


class WholeDialogues(unittest.TestCase):
    def test_each_program_matches_the_golden_picture_and_the_native_screens(self):
        # The page's keys and the same keys as the native key script: F5, Tab and
        # Backspace stay with the program while the canvas has focus.
        cases = [
            ("biomorph", ["-2x", Keys.BACKSPACE, Keys.F5, "\n-2\n4\ny1\n"], "-2x{Bksp}{F5}\n-2\n4\ny1\n",
             "biomorph-formula-1.png"),
            ("radiolar", ["-2x", Keys.TAB, Keys.BACKSPACE, "\n-2\n4\ny3\n"], "-2x{Tab}{Bksp}\n-2\n4\ny3\n",
             "radiolar-method-3.png"),
        ]
        for program, page_keys, script_keys, golden in cases:
            with self.subTest(program=program):
                work = os.path.join(ARGS.work, "dialogue-" + program)
                native_run(program, "{snap banner}" + script_keys + "{snap picture}\n{snap again}n\n", work)
                page = BROWSER
                page.open(SITE.url + "#program=" + program)
                cursor = snapshot_cursor(f"{work}/banner.txt")
                self.assertEqual(differing_pixels(page.screen_pixels(), browser.read_png(f"{work}/banner.png"),
                                                  cursor), [])
                self.assertEqual(page.cursor_phases(*cursor), [0x000000, 0xAAAAAA])  # it blinks where it stands
                page.type(page_keys)
                page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting" and s["mode"] == "graphics",
                                "the whole picture")
                shown = page.screen_pixels()
                self.assertEqual(differing_pixels(shown, browser.read_png(os.path.join(ARGS.golden, golden))), [])
                self.assertEqual(differing_pixels(shown, browser.read_png(f"{work}/picture.png")), [])
                page.type("\n")
                page.wait_until(lambda s: s["state"] == "waiting" and s["mode"] == "text", "Again ?")
                self.assertEqual(differing_pixels(page.screen_pixels(), browser.read_png(f"{work}/again.png"),
                                                  snapshot_cursor(f"{work}/again.txt")), [])
                page.type("n\n")
                status = page.wait_until(lambda s: s["state"] == "ended", "the end")
                self.assertEqual(status["end"], "ended")
                self.assertEqual(page.text_of("ended"), "The program ended. Start again")


class OnScreenKeyboard(unittest.TestCase):
    def test_where_the_pointer_is_a_finger_the_text_field_types_a_whole_dialogue(self):
        page = BROWSER
        touch = [("Emulation.setTouchEmulationEnabled", "enabled"), ("Emulation.setEmitTouchEventsForMouse", "enabled")]
        for command, key in touch:
            page.driver.execute_cdp_cmd(command, {key: True})
        try:
            page.open(SITE.url)
            field = page.driver.find_element("id", "typing")
            self.assertTrue(field.is_displayed())
            field.send_keys("-2x", Keys.BACKSPACE, "5")
            # An on-screen keyboard's Backspace may come only as an input that deletes
            # the field's blank: "-25" would be out of range and asked again.
            page.driver.execute_script("""
                const field = document.getElementById('typing');
                field.value = '';
                field.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));""")
            self.assertEqual(field.get_attribute("value"), " ")
            field.send_keys("\n-2\n4\ny1\n")
            page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
            self.assertEqual(differing_pixels(page.screen_pixels(), browser.read_png(
                os.path.join(ARGS.golden, "biomorph-formula-1.png"))), [])
        finally:
            for command, key in touch:
                page.driver.execute_cdp_cmd(command, {key: False})


class SavedPictures(unittest.TestCase):
    def test_save_picture_and_print_screen_give_the_native_file_and_a_link_replays_it(self):
        keys = "-3\n-3\n6\ny2\n"
        work = os.path.join(ARGS.work, "saved")
        native_run("biomorph", keys + "n\n", work)
        with open(f"{work}/biomorph-0001.png", "rb") as f:
            native = f.read()
        self.assertEqual(browser.png_text_chunks(native)[0], ("Software", "biomorph"))
        page = BROWSER
        for how in ("button", "PrtSc"):
            with self.subTest(how=how):
                page.open(SITE.url)
                page.type(keys)
                page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
                if how == "button":
                    page.click("save")
                else:
                    press_print_screen(page)
                self.assertEqual(take_download(page, "biomorph-0001.png"), native)
        link = link_of(page)
        self.assertEqual(urllib.parse.parse_qs(urllib.parse.urlsplit(link).fragment)["keys"], [keys])
        page.open(link)
        page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the replayed picture")
        page.click("save")
        self.assertEqual(take_download(page, "biomorph-0001.png"), native)


class StoppedDrawing(unittest.TestCase):
    def test_a_key_stops_the_drawing_and_the_link_replays_the_stopped_picture(self):
        page = BROWSER
        page.open(SITE.url)
        page.type("-4\n-4\n8\ny5")
        page.wait_until(lambda s: s["state"] == "waiting", "the menu's question")
        # The page runs ten times slower, so that the key comes while the picture is drawn.
        page.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 10})
        try:
            page.type(["\n", "q"])
            page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting" and s["mode"] == "text",
                            "Again ? after the stopped picture", timeout=60)
        finally:
            page.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        page.click("save")
        stopped = take_download(page, "biomorph-0001.png")
        path = os.path.join(ARGS.work, "stopped.png")
        with open(path, "wb") as f:
            f.write(stopped)
        _, _, pixels = browser.read_png(path)
        _, _, whole = browser.read_png(os.path.join(ARGS.golden, "biomorph-formula-5.png"))
        self.assertNotEqual(pixels, whole, "the key came after the whole picture")
        link = link_of(page)
        keys = urllib.parse.parse_qs(urllib.parse.urlsplit(link).fragment)["keys"][0]
        self.assertRegex(keys, r"^-4\n-4\n8\ny5\n\{after-polls [0-9]+\}q$")
        page.open(link)
        page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting" and s["mode"] == "text",
                        "the replayed stopped picture")
        page.click("save")
        self.assertEqual(take_download(page, "biomorph-0001.png"), stopped)


class Breaking(unittest.TestCase):
    def test_ctrl_c_and_the_break_button_end_the_program_which_starts_again(self):
        page = BROWSER
        for how in ("Ctrl-C", "Break button"):
            with self.subTest(how=how):
                page.open(SITE.url + "#program=radiolar")
                page.type("-2")
                if how == "Ctrl-C":
                    page.type(Keys.CONTROL + "c")
                else:
                    page.click("break")
                status = page.wait_until(lambda s: s["state"] == "ended", "the end")
                self.assertEqual(status["end"], "break")
                self.assertTrue(page.driver.find_element("id", "ended").is_displayed())
                page.click("restart")
                status = page.wait_until(lambda s: s["state"] == "waiting", "the new session's first prompt")
                self.assertEqual(status["prompts"], 1)


class HostileLinks(unittest.TestCase):
    def test_a_malformed_or_hostile_fragment_shows_the_key_scripts_error_as_text(self):
        cases = [
            ("{<img src=x onerror=window.injected=1>", "line 1: '{' opens no {NAME}; write {lbrace} for a '{' key"),
            ("1\n{<script>window.injected=1</script>}", "line 2: unknown key name {<script>window.injected=1</script>}"),
            ("{snap ../../../etc/passwd}", "line 1: a snapshot name is letters, digits, '-', '_' and '.', not starting with '.'"),
            # Longer than the program's stack: the keys go to the program on its heap.
            ("1" * 1500000 + "{", "line 1: '{' opens no {NAME}; write {lbrace} for a '{' key"),
        ]
        page = BROWSER
        for keys, error in cases:
            with self.subTest(keys=keys[:60]):
                page.driver.get("about:blank")
                page.driver.get(SITE.url + "#" + urllib.parse.urlencode({"program": "biomorph", "keys": keys}))
                status = page.wait_until(lambda s: s["state"] == "ended", "the refused link")
                self.assertEqual(status["end"], "script")
                self.assertEqual(page.text_of("message"), "The link\u2019s keys cannot be replayed: " + error)
                self.assertEqual(page.driver.execute_script(
                    "return [document.querySelectorAll('#message *').length, window.injected === undefined]"),
                    [0, True])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--site", "--biomorph", "--radiolar", "--golden", "--work"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.path.isfile(os.path.join(ARGS.site, "index.html")):
        print(f"SKIP: the page is not built in {ARGS.site} (scripts/web.sh --build builds it; "
              f"scripts/test.sh does so before the tests)")
        sys.exit(77)
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
