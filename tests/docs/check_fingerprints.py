#!/usr/bin/env python3
"""The fingerprints that the README lists are the ones the programs print: a build that draws
other pixels (another compiler, library or arithmetic) fails here, so the list never goes stale.

    check_fingerprints.py README.md PROGRAM...
"""
import os
import re
import subprocess
import sys


def main():
    readme, programs = sys.argv[1], sys.argv[2:]
    with open(readme, encoding="utf-8") as file:
        listed = dict(re.findall(r"^- `(\w+) --fingerprint`: `([0-9a-f]{64})`$", file.read(), re.M))
    failures = 0
    for program in programs:
        name = os.path.basename(program)
        result = subprocess.run([program, "--fingerprint"], capture_output=True, text=True, timeout=60)
        printed = result.stdout.strip()
        if result.returncode != 0 or name not in listed or printed != listed[name]:
            print(f"FAIL: {name} --fingerprint printed {printed!r} (status {result.returncode}, {result.stderr!r});"
                  f" the README lists {listed.get(name)!r}")
            failures += 1
        else:
            print(f"ok: {name} {printed}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
