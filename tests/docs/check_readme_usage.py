#!/usr/bin/env python3
"""Checks the README's usage block against the program's --help, so that the two cannot
drift: the block is the usage lines and the option lines of --help (each with its
continuation lines), every group of options after a blank line, in --help's order.

    check_readme_usage.py PROGRAM README           fails, showing the difference, when they differ
    check_readme_usage.py PROGRAM README --write   rewrites the block from --help
"""
import difflib
import os
import re
import subprocess
import sys
import tempfile

MARKER = "tests/docs/check_readme_usage.py"


def usage_block(help_text):
    """The lines of --help that a reader of the usage needs: "Usage:" and "  or:", and
    every option line ("  --name ...", "  -h, --help ...") with the deeper-indented lines
    that go on with it; the prose between groups gives way to one blank line."""
    block = []
    in_option = False
    for line in help_text.splitlines():
        if line.startswith("Usage:") or line.startswith("  or:"):
            block.append(line)
            in_option = False
        elif re.match(r"^ {1,8}-", line):
            if not in_option and block:
                block.append("")
            block.append(line)
            in_option = True
        elif in_option and re.match(r"^ {9,}\S", line):
            block.append(line)
        else:
            in_option = False
    return block


def readme_block(readme_lines):
    """The index of the fenced block that follows the marker comment, as (first, end)
    line indexes of its content."""
    marker = next((i for i, line in enumerate(readme_lines) if MARKER in line), None)
    if marker is None:
        raise ValueError(f"no comment naming {MARKER} before the usage block")
    fence = next((i for i in range(marker, len(readme_lines)) if readme_lines[i].startswith("```")), None)
    if fence is None:
        raise ValueError("no fenced block after the usage comment")
    end = next((i for i in range(fence + 1, len(readme_lines)) if readme_lines[i].startswith("```")), None)
    if end is None:
        raise ValueError("the usage block is not closed")
    return fence + 1, end


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--write"):
        print(__doc__, file=sys.stderr)
        return 2
    program, readme = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True, timeout=30).stdout
    expected = usage_block(help_text)
    with open(readme, encoding="utf-8") as file:
        lines = file.read().split("\n")
    try:
        first, end = readme_block(lines)
    except ValueError as error:
        print(f"{readme}: {error}", file=sys.stderr)
        return 1
    if len(sys.argv) == 4:
        text = "\n".join(lines[:first] + expected + lines[end:])
        folder = os.path.dirname(os.path.abspath(readme))
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, delete=False) as file:
            file.write(text)
        os.replace(file.name, readme)
        return 0
    if lines[first:end] != expected:
        name = os.path.basename(program)
        diff = difflib.unified_diff(lines[first:end], expected, f"{readme} (usage block)", f"{name} --help",
                                    lineterm="")
        print("\n".join(diff), file=sys.stderr)
        print(f"{readme}: the usage block differs from {name} --help; "
              f"rewrite it with: {sys.argv[0]} {program} {readme} --write", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
