"""The page in a real browser for the web tests and the benchmark: the site served on
127.0.0.1 by a thread of this process, and Debian's headless Chromium driven through
chromium-driver and Selenium. Every wait has a deadline."""
import functools
import http.server
import os
import shutil
import struct
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every load fetches the files afresh, as after a new build.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class Site:
    """The folder served at http://127.0.0.1:PORT/ until close()."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_port}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """One headless Chromium with a fresh profile and a downloads folder."""

    def __init__(self, width=1400, height=1100):
        self.profile = tempfile.mkdtemp(prefix="web-test-profile-")
        self.downloads = tempfile.mkdtemp(prefix="web-test-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", f"--user-data-dir={self.profile}",
                     f"--window-size={width},{height}"]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses to run as root otherwise
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_script_timeout(30)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": self.downloads})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
            shutil.rmtree(self.downloads, ignore_errors=True)

    def status(self):
        return self.driver.execute_script("return window.pageStatus || null")

    def wait_until(self, condition, what, timeout=30):
        """Waits until condition(status) holds; returns the status."""
        deadline = time.monotonic() + timeout
        status = None
        while time.monotonic() < deadline:
            status = self.status()
            if status is not None and condition(status):
                return status
            time.sleep(0.02)
        raise AssertionError(f"timed out waiting for {what}; the page's status: {status}")

    def open(self, url):
        # A blank page first, so that a link that differs only in its fragment still loads afresh.
        self.driver.get("about:blank")
        self.driver.get(url)
        return self.wait_until(lambda s: s["state"] == "waiting", "the first prompt")

    def canvas(self):
        return self.driver.find_element("id", "screen")

    def type(self, keys):
        self.canvas().send_keys(keys)

    def click(self, element_id):
        self.driver.find_element("id", element_id).click()

    def mirror(self):
        """The rows of the screen's text mirror."""
        return self.driver.execute_script("return document.getElementById('mirror').textContent").split("\n")

    def spoken(self):
        return self.driver.execute_script("return document.getElementById('spoken').textContent")

    def text_of(self, element_id):
        return self.driver.find_element("id", element_id).text

    def screen_pixels(self):
        """The PC's screen as the canvas shows it: (width, height, [0xRRGGBB, ...]) at the
        PC's own resolution, each pixel read at the centre of its block on the canvas."""
        return self.driver.execute_async_script("""
            const done = arguments[0];
            // After the next animation frame: a frame handed over is painted by then.
            requestAnimationFrame(() => {
              const canvas = document.getElementById('screen');
              const width = window.pageStatus.mode === 'graphics' ? 320 : 640, height = 200;
              const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
              const out = [];
              for (let y = 0; y < height; ++y) {
                const cy = Math.floor((y + 0.5) * canvas.height / height);
                for (let x = 0; x < width; ++x) {
                  const cx = Math.floor((x + 0.5) * canvas.width / width);
                  const i = 4 * (cy * canvas.width + cx);
                  out.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
                }
              }
            done([width, height, out]);
            });
        """)

    def cursor_phases(self, column, row, duration_ms=800):
        """The colours that the lowest line of a text cell shows over a time, read at
        every animation frame: the blinking cursor gives two."""
        return self.driver.execute_async_script("""
            const [column, row, duration, done] = arguments;
            const canvas = document.getElementById('screen');
            const context = canvas.getContext('2d');
            const seen = new Set();
            const start = performance.now();
            function look() {
              const x = Math.floor(((column - 1) * 8 + 4) * canvas.width / 640);
              const y = Math.floor(((row - 1) * 8 + 7.5) * canvas.height / 200);
              const d = context.getImageData(x, y, 1, 1).data;
              seen.add((d[0] << 16) | (d[1] << 8) | d[2]);
              if (performance.now() - start < duration) requestAnimationFrame(look);
              else done(Array.from(seen).sort());
            }
            requestAnimationFrame(look);
        """, column, row, duration_ms)

    def wait_for_download(self, name, timeout=30):
        path = os.path.join(self.downloads, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
                with open(path, "rb") as f:
                    return f.read()
            time.sleep(0.05)
        raise AssertionError(f"no download {name}; the folder has {os.listdir(self.downloads)}")


def read_png(path):
    """(width, height, [0xRRGGBB, ...]) of an indexed PNG of 1, 2, 4 or 8 bits a pixel."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, palette = 8, b"", []
    width = height = depth = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert colour_type == 3, "only indexed pictures are read"
        elif kind == b"PLTE":
            palette = [(body[i] << 16) | (body[i + 1] << 8) | body[i + 2] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    pixels, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        bpp = max(1, depth // 8)
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            up_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        per_byte = 8 // depth
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            pixels.append(palette[(byte >> shift) & ((1 << depth) - 1)])
        previous = line
    return width, height, pixels


def png_text_chunks(data):
    """The tEXt chunks of a PNG file's bytes, as (keyword, text) pairs in order."""
    at, texts = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"tEXt":
            keyword, text = data[at + 8:at + 8 + length].split(b"\0", 1)
            texts.append((keyword.decode("latin-1"), text.decode("latin-1")))
        at += 12 + length
    return texts
