"""The one way the tests start a virtual X server: Xvfb on a display number of its own
choosing (-displayfd, so that tests running at once never collide), ready within a
deadline, no TCP.

    with XServer("1600x1200x24") as server:
        subprocess.run([...], env=server.environment())

start_xvfb(...) gives the server and its display name for tests that stop or kill it
themselves.
"""
import os
import select
import subprocess
import time

START_TIMEOUT = 30.0


class XvfbDidNotStart(Exception):
    pass


def start_xvfb(screen="1280x1024x24", log=None, options=()):
    """Starts Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH) and `options`; its
    output goes to `log` (a file) or nowhere. Returns (process, display name such as ":5")
    once the server accepts connections, or raises XvfbDidNotStart."""
    output = log if log is not None else subprocess.DEVNULL
    read_end, write_end = os.pipe()
    try:
        # -noreset: a server that reset as its last client left would refuse the next
        # one that connects in that moment (mlterm then ends with status 0).
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
                                   "-noreset", *options], pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=output,
                                  stderr=output)
    finally:
        os.close(write_end)
    number = b""
    deadline = time.monotonic() + START_TIMEOUT
    try:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                server.kill()
                server.wait()
                raise XvfbDidNotStart("Xvfb did not start" if not ready else "Xvfb ended before it was ready")
            number += chunk
    finally:
        os.close(read_end)
    return server, ":" + number.decode().strip()


def stop(server, timeout=5):
    """Ends the server: SIGTERM, then SIGKILL if it has not ended within `timeout` seconds."""
    if server.poll() is None:
        server.terminate()
    try:
        server.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


class XServer:
    """Xvfb for the length of a `with` block."""

    def __init__(self, screen="1280x1024x24", log=None, options=()):
        self.process, self.display = start_xvfb(screen, log, options)

    def environment(self, base=None):
        """The environment with DISPLAY naming this server and no other desktop named."""
        env = dict(os.environ if base is None else base, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        stop(self.process)
