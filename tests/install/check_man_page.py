#!/usr/bin/env python3
"""Checks a program's manual page against its --help, so that the two cannot drift:
every option that --help lists is described under OPTIONS and the other way round,
every environment variable that --help names is under ENVIRONMENT, the page has its
sections and no roff warnings, and its example runs.

    check_man_page.py PROGRAM MANPAGE
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OPTION = re.compile(r"(?<![\w-])--?[A-Za-z0-9][A-Za-z0-9-]*")
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEY SCRIPT", "ENVIRONMENT", "EXIT STATUS",
            "FILES", "EXAMPLES", "SEE ALSO"]


def help_options(help_text):
    """The options of --help's option lines ("  -h, --help   show ..."), in order."""
    options = []
    for line in help_text.splitlines():
        match = re.match(r"^ {1,8}(-\S.*?)(?: {2,}|$)", line)
        if match:
            options += [o for o in OPTION.findall(match.group(1)) if o not in options]
    return options


def plain(roff_line):
    """A roff line as text: escaped minus signs as '-', font changes and requests gone."""
    line = re.sub(r"^\.\w+\s*", "", roff_line)
    line = re.sub(r"\\f[BIRP]|\\&", "", line).replace("\\-", "-").replace('"', "")
    return line


def sections(page):
    """The page's sections by name, each as its list of source lines."""
    found = {}
    name = None
    for line in page.splitlines():
        if line.startswith(".SH"):
            name = line[3:].strip().strip('"')
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return found


def man_options(option_lines):
    """The options named in the tags of the OPTIONS section (the line after each .TP)."""
    options = []
    for previous, line in zip(option_lines, option_lines[1:]):
        if previous.strip() == ".TP":
            options += [o for o in OPTION.findall(plain(line)) if o not in options]
    return options


def run_example(program, page_name, example_lines, described_lines):
    """Runs the page's example in a scratch folder with the program first on PATH and
    returns the problems: a failed run, or a file the page says it writes missing."""
    command = "\n".join(plain(line) for line in example_lines if not line.startswith(".")).replace("\\e", "\\")
    written = re.findall(r"out/[\w.-]+", " ".join(plain(line) for line in described_lines))
    with tempfile.TemporaryDirectory() as scratch:
        environment = dict(os.environ, PATH=os.path.dirname(os.path.abspath(program)) + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["bash", "-c", command], cwd=scratch, env=environment, capture_output=True,
                                text=True, timeout=60, stdin=subprocess.DEVNULL)
        problems = []
        if result.returncode != 0:
            problems.append(f"{page_name}: the example `{command}` ended with status {result.returncode}: "
                            f"{result.stderr.strip()}")
        if not written:
            problems.append(f"{page_name}: the EXAMPLES section names no file (out/...) that the example writes")
        problems += [f"{page_name}: the example did not write {name}, which the page says it writes"
                     for name in written if not os.path.isfile(os.path.join(scratch, name))]
        return problems


def check(program, page_path):
    name = os.path.basename(program)
    page_name = os.path.relpath(os.path.abspath(page_path), ROOT)
    if page_name.startswith(".."):
        page_name = os.path.abspath(page_path)
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True, timeout=30).stdout
    with open(page_path, encoding="utf-8") as file:
        page = file.read()
    parts = sections(page)
    problems = [f"{page_name}: no section .SH {section}" for section in SECTIONS if section not in parts]
    if problems:
        return problems

    in_help = help_options(help_text)
    in_page = man_options(parts["OPTIONS"])
    problems += [f"{name} --help lists {option}, which {page_name} does not describe under OPTIONS "
                 f"(add a .TP entry naming it)" for option in in_help if option not in in_page]
    problems += [f"{page_name} describes {option} under OPTIONS, which {name} --help does not list"
                 for option in in_page if option not in in_help]

    environment_text = "\n".join(plain(line) for line in parts["ENVIRONMENT"])
    for variable in sorted(set(re.findall(r"\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b", help_text))):
        if variable not in environment_text:
            problems.append(f"{name} --help names {variable}, which {page_name} does not describe under ENVIRONMENT")
    statuses = re.search(r"Exit status:(.*?)(?:\n\n|$)", help_text, re.S)
    status_text = "\n".join(plain(line) for line in parts["EXIT STATUS"])
    for status in re.findall(r"\b\d+\b", statuses.group(1) if statuses else ""):
        if not re.search(rf"^{status}$", status_text, re.M):
            problems.append(f"{name} --help gives exit status {status}, which {page_name} does not describe "
                            f"under EXIT STATUS")

    lint = subprocess.run(["groff", "-man", "-ww", "-z", page_path], capture_output=True, text=True, timeout=30)
    if lint.returncode != 0 or lint.stderr.strip():
        problems.append(f"{page_name}: groff warns: {lint.stderr.strip()}")

    examples = parts["EXAMPLES"]
    if ".EX" in examples and ".EE" in examples:
        begin, end = examples.index(".EX"), examples.index(".EE")
        problems += run_example(program, page_name, examples[begin + 1:end], examples[end:])
    else:
        problems.append(f"{page_name}: the EXAMPLES section has no .EX ... .EE command")
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(sys.argv[1], sys.argv[2])
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
