#!/usr/bin/env python3
"""Fails when a test of the build has no TIMEOUT of its own, so that no test can hang
for CTest's 25 minutes: every test is given one where it is added.

    every_test_has_a_timeout.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True, timeout=50).stdout
    tests = json.loads(listing)["tests"]
    without = [test["name"] for test in tests
               if not any(p["name"] == "TIMEOUT" and float(p["value"]) > 0 for p in test.get("properties", []))]
    for name in without:
        print(f"{name}: no TIMEOUT (set one where the test is added, e.g. PROPERTIES TIMEOUT ${{test_timeout}})",
              file=sys.stderr)
    if not tests:
        print(f"{build}: ctest lists no tests", file=sys.stderr)
        return 1
    return 1 if without else 0


if __name__ == "__main__":
    sys.exit(main())
