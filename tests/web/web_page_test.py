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
import contextlib
import os
import shutil
import subprocess
import sys
import time
import unittest
import urllib.parse

from selenium.webdriver.common.action_chains import ActionChains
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


@contextlib.contextmanager
def touch_screen(page):
    """The page as on a phone: the pointer is a finger, so the text field shows."""
    touch = [("Emulation.setTouchEmulationEnabled", "enabled"), ("Emulation.setEmitTouchEventsForMouse", "enabled")]
    for command, key in touch:
        page.driver.execute_cdp_cmd(command, {key: True})
    try:
        yield
    finally:
        for command, key in touch:
            page.driver.execute_cdp_cmd(command, {key: False})


class OnScreenKeyboard(unittest.TestCase):
    def test_where_the_pointer_is_a_finger_the_text_field_types_a_whole_dialogue(self):
        page = BROWSER
        with touch_screen(page):
            page.open(SITE.url)
            field = page.driver.find_element("id", "typing")
            self.assertTrue(field.is_displayed())
            field.send_keys("-2x", Keys.BACKSPACE, "5")
            # An on-screen keyboard's Backspace may come only as an input that deletes
            # (no key name): "-25" would be out of range and asked again.
            delete = """
                const field = document.getElementById('typing');
                field.value = field.value.slice(0, -1);
                field.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));"""
            page.driver.execute_script(delete)
            self.assertEqual(field.get_attribute("value"), " -2")
            field.send_keys("\n")
            self.assertEqual(field.get_attribute("value"), " ")
            # A field emptied whole, its blank too, is a Backspace for each character and the blank.
            field.send_keys("-27")
            page.driver.execute_script(delete.replace("field.value.slice(0, -1)", "''"))
            self.assertEqual(field.get_attribute("value"), " ")
            field.send_keys("-2\n4\ny1\n")
            page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
            self.assertEqual(differing_pixels(page.screen_pixels(), browser.read_png(
                os.path.join(ARGS.golden, "biomorph-formula-1.png"))), [])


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
            # A NUL would cut the keys short; format characters would turn the message round.
            ("-2\n-2\r\n4\0\ny1\n", "line 3: a NUL character, which no key types"),
            ("{\u202eF5}", "line 1: unknown key name {\\xe2\\x80\\xaeF5}"),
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


def link_keys(link):
    return urllib.parse.parse_qs(urllib.parse.urlsplit(link).fragment)["keys"][0]


def snapshot_rows(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")[:25]


class KeyboardAlone(unittest.TestCase):
    def test_esc_leaves_the_screen_tab_reaches_every_control_and_the_browser_keeps_its_shortcuts(self):
        page = BROWSER
        page.open(SITE.url)
        self.assertIn("Esc", page.text_of("way-out"))
        page.type("-2\n-2\n4\ny1\n")
        page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
        active = "return document.activeElement.id"
        page.type(Keys.TAB)  # the program's key, not the page's
        self.assertEqual(page.driver.execute_script(active), "screen")
        page.type(Keys.ESCAPE)
        reached = [page.driver.execute_script(active)]
        for _ in range(8):
            ActionChains(page.driver).send_keys(Keys.TAB).perform()
            reached.append(page.driver.execute_script(active))
        self.assertEqual(reached[0], "program")
        for control in ("program", "pace", "break", "save", "copy-link", "screen"):
            self.assertIn(control, reached)
        ActionChains(page.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(page.driver.execute_script(active), reached[-2])
        # The focus ring: 2 px of light grey on black.
        page.canvas().click()
        ring = page.driver.execute_script("""
            const style = getComputedStyle(document.getElementById('screen'));
            return [style.outlineStyle, style.outlineWidth, style.outlineColor];""")
        self.assertEqual(ring, ["solid", "2px", "rgb(170, 170, 170)"])
        # Which keys the page takes from the browser: those the program reads.
        taken = page.driver.execute_script("""
            const canvas = document.getElementById('screen');
            const keys = [['F5', {}], ['Tab', {}], ['Backspace', {}], ['F6', {}], ['l', {ctrlKey: true}],
                          ['r', {ctrlKey: true}], ['F11', {}], ['F12', {}], ['ArrowLeft', {altKey: true}],
                          ['f', {ctrlKey: true}], ['p', {ctrlKey: true}]];
            return keys.map(([key, modifiers]) => [key, !canvas.dispatchEvent(
                new KeyboardEvent('keydown', Object.assign({key, cancelable: true, bubbles: true}, modifiers)))]);""")
        self.assertEqual(dict(taken), {"F5": True, "Tab": True, "Backspace": True, "F6": True, "l": False,
                                       "r": False, "F11": False, "F12": False, "ArrowLeft": False, "f": False,
                                       "p": False})


class ForScreenReaders(unittest.TestCase):
    def test_the_mirror_holds_the_native_text_at_each_question_read_out_with_the_pictures_and_the_end(self):
        answers = ["-2\n", "-2\n", "4\n", "y", "1\n", "\n", "n\n"]
        work = os.path.join(ARGS.work, "mirror")
        native_run("biomorph", "".join(f"{{snap q{i}}}{a}" for i, a in enumerate(answers)), work)
        page = BROWSER
        page.open(SITE.url)
        self.assertIn("-2", page.text_of("intro"))  # the first line says what to type first
        self.assertEqual(page.driver.execute_script(
            "return document.getElementById('spoken').getAttribute('aria-live')"), "polite")
        for i, answer in enumerate(answers):
            with self.subTest(question=i):
                rows = snapshot_rows(f"{work}/q{i}.txt")
                page.wait_until(lambda s: s["state"] == "waiting" and page.mirror() == rows, "the native text")
                column, row = snapshot_cursor(f"{work}/q{i}.txt")
                if i != 5:  # at 5 the picture stands, and is what was read out
                    question = rows[row - 1][:column - 1].strip()
                    page.wait_until(lambda s: page.spoken() == question, f"the question {question!r} read out")
                else:
                    described = "Picture: biomorph: Z <- Z^3 + C, origin -2 -2 (real, imaginary), side 4."
                    self.assertEqual(page.spoken(), described)
                    self.assertEqual(page.driver.execute_script(
                        "return document.getElementById('picture-text').textContent"), described)
                page.type(answer)
        page.wait_until(lambda s: s["state"] == "ended", "the end")
        self.assertEqual(page.spoken(), "The program ended.")


class PhoneComposition(unittest.TestCase):
    def test_composed_words_are_typed_once_when_committed(self):
        page = BROWSER
        with touch_screen(page):
            self.compose_a_dialogue(page)
        self.assertEqual(link_keys(link_of(page)), "-2\n-2\n4\ny1\n")

    def compose_a_dialogue(self, page):
        page.open(SITE.url)
        field = page.driver.find_element("id", "typing")
        page.driver.execute_script("arguments[0].focus()", field)

        def compose(*steps):
            for text in steps[:-1]:
                page.driver.execute_cdp_cmd("Input.imeSetComposition",
                                            {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
            page.driver.execute_cdp_cmd("Input.insertText", {"text": steps[-1]})

        compose("-", "-2", "-2")
        field.send_keys("\n")
        compose("-", "-3", "-2")  # the keyboard's suggestion replaces what was composed
        field.send_keys("\n")
        compose("5", "4")
        field.send_keys("\n")
        compose("y")
        compose("1")
        field.send_keys("\n")
        page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
        self.assertEqual(differing_pixels(page.screen_pixels(), browser.read_png(
            os.path.join(ARGS.golden, "biomorph-formula-1.png"))), [])


class Links(unittest.TestCase):
    def test_a_link_keeps_alt_letters_and_ctrl_enter_and_replays_the_live_session(self):
        page = BROWSER
        page.open(SITE.url)
        page.type("-2\n-2\n4\n")
        page.wait_until(lambda s: s["state"] == "waiting" and any("(y/n)" in r or "y/n" in r for r in page.mirror())
                        or s["prompts"] > 20, "the confirmation")
        chain = ActionChains(page.driver)
        chain.key_down(Keys.ALT).send_keys("x").key_up(Keys.ALT)
        chain.key_down(Keys.CONTROL).send_keys(Keys.ENTER).key_up(Keys.CONTROL).perform()
        page.wait_until(lambda s: s["state"] == "waiting" and s["lastKeyAt"] is not None, "the questions asked again")
        time.sleep(0.3)
        live = page.mirror()
        link = link_of(page)
        self.assertEqual(link_keys(link), "-2\n-2\n4\n{Alt-X}{Ctrl-Enter}")
        page.open(link)
        page.wait_until(lambda s: page.mirror() == live, "the live session's screen")

    def test_a_link_copied_after_the_end_stops_at_the_last_picture(self):
        page = BROWSER
        page.open(SITE.url + "#program=radiolar")
        page.type("-2\n-2\n4\ny3\n")
        page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
        picture = page.screen_pixels()
        page.type("\nn\n")
        page.wait_until(lambda s: s["state"] == "ended", "the end")
        link = link_of(page)
        self.assertEqual(link_keys(link), "-2\n-2\n4\ny3\n")
        page.open(link)
        page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting" and s["mode"] == "graphics",
                        "the last picture, standing")
        self.assertEqual(differing_pixels(page.screen_pixels(), picture), [])

    def test_a_large_link_paints_while_it_replays(self):
        page = BROWSER
        page.driver.get("about:blank")
        page.driver.get(SITE.url + "#" + urllib.parse.urlencode({"program": "biomorph", "keys": "1" * 1500000}))
        # The replay runs in slices: the screen is handed over at once and painted while
        # the keys are still being replayed (the first prompt comes at their end).
        status = page.wait_until(lambda s: s["firstPromptAt"] is not None, "the end of the replay", timeout=120)
        self.assertLess(status["firstPresentAt"] - status["startedAt"], 1000)
        self.assertLess(status["firstPaintAt"], status["firstPromptAt"], "nothing was painted during the replay")


class Pace(unittest.TestCase):
    def test_a_paced_drawing_is_watched_stopped_by_a_key_and_kept_in_the_link(self):
        page = BROWSER
        page.open(SITE.url + "#program=biomorph&pace=3000")
        self.assertEqual(page.driver.execute_script(
            "return [document.getElementById('pace').value, document.getElementById('pace-rate').value]"),
            ["rate", "3000"])
        page.type("-4\n-4\n8\ny1\n")
        # 22,500 pixels at 3,000 a second: seven seconds and a half.
        status = page.wait_until(lambda s: s["mode"] == "graphics" and s["frames"] > 10, "the drawing, painted")
        self.assertEqual(status["pictures"], 0)
        page.type("q")
        page.wait_until(lambda s: s["pictures"] == 1, "the stopped picture", timeout=5)
        stopped = page.screen_pixels()
        self.assertNotEqual(differing_pixels(stopped, browser.read_png(
            os.path.join(ARGS.golden, "biomorph-formula-1.png"))), [])
        link = link_of(page)
        self.assertEqual(urllib.parse.parse_qs(urllib.parse.urlsplit(link).fragment)["pace"], ["3000"])
        self.assertRegex(link_keys(link), r"^-4\n-4\n8\ny1\n\{after-polls [0-9]+\}q$")
        page.driver.execute_script("""
            const pace = document.getElementById('pace');
            pace.value = 'pc';
            pace.dispatchEvent(new Event('change'));""")
        self.assertEqual(urllib.parse.parse_qs(urllib.parse.urlsplit(link_of(page)).fragment)["pace"], ["pc"])


class SmallerThings(unittest.TestCase):
    def test_the_cursor_rests_where_nothing_moves_and_for_reduced_motion(self):
        page = BROWSER
        page.open(SITE.url)
        self.assertTrue(page.status()["blinking"])
        page.type("-2\n-2\n4\ny1\n")
        status = page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
        self.assertFalse(status["blinking"])
        page.type("\nn\n")
        self.assertFalse(page.wait_until(lambda s: s["state"] == "ended", "the end")["blinking"])
        page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                    {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        try:
            page.open(SITE.url)
            self.assertFalse(page.status()["blinking"])
            work = os.path.join(ARGS.work, "reduced-motion")
            native_run("biomorph", "{snap banner}", work)
            self.assertEqual(page.cursor_phases(*snapshot_cursor(f"{work}/banner.txt")), [0xAAAAAA])
        finally:
            page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_whole_device_pixels_where_there_is_room_and_smoothing_only_below_the_texts_width(self):
        page = BROWSER
        sizes = [(1280, 800, 2, True, False), (360, 640, 1, False, True)]
        try:
            for width, height, ratio, whole, smoothing in sizes:
                with self.subTest(width=width, ratio=ratio):
                    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
                    page.open(SITE.url)
                    scale = page.wait_until(lambda s: s["frames"] > 0, "a frame")["scale"]
                    self.assertEqual((scale["whole"], scale["smoothing"]), (whole, smoothing), scale)
                    if whole:
                        self.assertEqual((scale["width"] % 640, scale["height"] % 200), (0, 0))
        finally:
            page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_the_copied_note_goes_with_the_next_key_and_saved_names_count_per_program(self):
        page = BROWSER
        page.open(SITE.url)
        page.type("-2")
        link_of(page)
        self.assertTrue(page.driver.find_element("id", "link-box").is_displayed())
        page.type("\n")
        self.assertFalse(page.driver.find_element("id", "link-box").is_displayed())
        self.assertEqual(page.text_of("message"), "")
        for program, keys in (("biomorph", "-2\n-2\n4\ny1\n"), ("radiolar", "-2\n-2\n4\ny1\n")):
            page.open(SITE.url + "#program=" + program)
            page.type(keys)
            page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture")
            # PrtSc on its keyup alone, as Windows browsers send it.
            page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": "keyUp", "key": "PrintScreen", "code": "PrintScreen", "windowsVirtualKeyCode": 44})
            take_download(page, program + "-0001.png")

    def test_a_page_opened_as_a_file_says_how_to_serve_it(self):
        page = BROWSER
        page.driver.get("about:blank")
        page.driver.get("file://" + os.path.abspath(os.path.join(ARGS.site, "index.html")))
        page.wait_until(lambda s: True, "the page")
        self.assertIn("must be served over HTTP", page.text_of("message"))
        self.assertIn("scripts/web.sh", page.text_of("message"))


# Squares of side 1e-14 on escape edges, found with the native --render --exact
# (web/arithmetic/edge_points.py), where WebAssembly computing in double (100 to 1,350
# pixels) or in plain quadruple precision (1 to 7) draws other pixels than the native
# 80-bit pictures: (program, choice, real, imaginary of the lower-left corner).
DEEP_ZOOMS = [
    ("biomorph", 1, "0.2820110461726699", "-0.1315436738830873"),
    ("biomorph", 4, "0.3311694204384086", "-0.06146910205112385"),
    ("radiolar", 1, "0.27893812986319966", "0.11030064424353866"),
    ("radiolar", 2, "0.11347836585354164", "-0.28553711446365676"),
    ("radiolar", 3, "0.49017665919554687", "-0.2023113375053854"),
]


class DeepZooms(unittest.TestCase):
    def test_the_formulas_of_the_four_operations_give_the_native_pictures_at_side_1e_14(self):
        page = BROWSER
        for program, choice, x, y in DEEP_ZOOMS:
            with self.subTest(program=program, choice=choice, x=x, y=y):
                keys = f"{x}\n{y}\n1e-14\ny{choice}\n"
                work = os.path.join(ARGS.work, f"deep-{program}-{choice}")
                native_run(program, keys + "\nn\n", work)
                page.open(SITE.url + "#program=" + program)
                page.type(keys)
                page.wait_until(lambda s: s["pictures"] == 1 and s["state"] == "waiting", "the picture", timeout=60)
                self.assertEqual(differing_pixels(page.screen_pixels(),
                                                  browser.read_png(f"{work}/{program}-0001.png")), [])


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
