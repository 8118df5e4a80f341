#!/usr/bin/env python3
"""The programs as a user gets them: installed with `cmake --install` into a scratch
prefix (through DESTDIR), or packaged with `cpack -G DEB`, checked with lintian and
unpacked with `dpkg -x` into a scratch root. From there both programs run a headless
session, show --help and --version, their manual pages open with `man -l`, and bash
completion is in place and works.

    installed_programs_test.py prefix BUILD_DIR WORK_DIR [WINDOW_SESSION_TEST CLOSE_TOOL]
    installed_programs_test.py deb BUILD_DIR WORK_DIR [WINDOW_SESSION_TEST CLOSE_TOOL]

When the build has the window display, its module and desktop entries are checked
too: `--window` works from the installed files (a whole session under Xvfb by WINDOW_SESSION_TEST, when given
and its tools are installed), and once the module is gone the programs say that they
have no window display, as a build without SDL2 does.

Exit status 0 when every check passes, 1 when one fails, 77 when a tool is missing.
"""
import glob
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

SKIP = 77
PROGRAMS = {
    # program: (key script, a line of the picture's caption on the snapshot)
    "biomorph": ("-2\n-2\n4\ny1\n{snap picture}qn\n", "Z <- Z^3 + C"),
    "radiolar": ("-2\n-2\n4\ny3\n{snap picture}qn\n", "modulus"),
}
ICON_SIZES = (48, 128, 256)


class Failure(Exception):
    pass


def run(command, timeout=120, **options):
    options.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **options)


def need(tool):
    if shutil.which(tool) is None:
        print(f"SKIP: {tool} is not installed (scripts/setup.sh installs it)")
        sys.exit(SKIP)


def check_session(bin_dir, program, work):
    script, caption = PROGRAMS[program]
    out = os.path.join(work, f"session-{program}")
    result = run([os.path.join(bin_dir, program), "--headless", "--save", out], input=script,
                 stdin=None, cwd=work)
    if result.returncode != 0:
        raise Failure(f"{program}: the headless session ended with status {result.returncode}: {result.stderr}")
    if not os.path.isfile(os.path.join(out, f"{program}-0001.png")):
        raise Failure(f"{program}: the headless session saved no picture {program}-0001.png")
    with open(os.path.join(out, "picture.txt"), encoding="utf-8") as file:
        snapshot = file.read()
    if caption not in snapshot:
        raise Failure(f"{program}: the snapshot of the picture has no caption '{caption}':\n{snapshot}")


def check_film(bin_dir, program, work, output):
    """A small film into `output` (a folder ending in /, or a video file, which needs
    the video writer): the installed program makes it."""
    option = "--formula" if program == "biomorph" else "--method"
    path = os.path.join(work, f"film-{program}-{output}")
    result = run([os.path.join(bin_dir, program), "--film", path, option, "1", "--from", "-2,-2,4",
                  "--to", "-1,-1,1", "--frames", "3", "--size", "32", "--force"], cwd=work)
    made = os.path.isfile(os.path.join(path, "film.txt")) if output.endswith("/") else os.path.isfile(path)
    if result.returncode != 0 or not made:
        raise Failure(f"{program} --film {path}: status {result.returncode}: {result.stderr}")


def check_help_and_version(bin_dir, program, version):
    helped = run([os.path.join(bin_dir, program), "--help"])
    if helped.returncode != 0 or not helped.stdout.startswith(f"Usage: {program} "):
        raise Failure(f"{program} --help: status {helped.returncode}, output:\n{helped.stdout}{helped.stderr}")
    shown = run([os.path.join(bin_dir, program), "--version"])
    if shown.returncode != 0 or shown.stdout != f"{program} {version}\n":
        raise Failure(f"{program} --version gave {shown.stdout!r} (status {shown.returncode}), "
                      f"not '{program} {version}'")


def check_man_page(share_dir, program):
    page = os.path.join(share_dir, "man", "man1", f"{program}.1.gz")
    if not os.path.isfile(page):
        raise Failure(f"no manual page {page}")
    shown = run(["man", "-l", page], env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
    text = re.sub(r".\x08", "", shown.stdout)
    for wanted in (f"{program.upper()}(1)", "--keys FILE", "EXIT STATUS", "KEY SCRIPT", "ENVIRONMENT"):
        if wanted not in text:
            raise Failure(f"man -l {page}: status {shown.returncode}, no '{wanted}' in:\n{text}{shown.stderr}")


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG file")
    return struct.unpack(">II", header[16:24])


def check_desktop_entry(share_dir, program):
    entry = os.path.join(share_dir, "applications", f"{program}.desktop")
    with open(entry, encoding="utf-8") as file:
        text = file.read()
    for line in (f"Exec={program} --window", f"Icon={program}", "Terminal=false"):
        if line not in text.splitlines():
            raise Failure(f"{entry} has no line {line}")
    if shutil.which("desktop-file-validate"):
        checked = run(["desktop-file-validate", entry])
        if checked.returncode != 0 or checked.stdout.strip():
            raise Failure(f"desktop-file-validate {entry}:\n{checked.stdout}{checked.stderr}")
    for size in ICON_SIZES:
        icon = os.path.join(share_dir, "icons", "hicolor", f"{size}x{size}", "apps", f"{program}.png")
        if not os.path.isfile(icon):
            raise Failure(f"no icon {icon}")
        if png_size(icon) != (size, size):
            raise Failure(f"{icon} is {png_size(icon)}, not {size} x {size}")


# bash completion: (the words typed, the last one being completed; what it must offer
# (all of it, in any order, or None for "at least the options below")).
COMPLETION_CASES = [
    (["--k"], {"--keys"}),
    (["--he"], {"--headless", "--help"}),
    (["--no"], {"--no-graphics"}),
    (["--save", ""], {"pictures/"}),
    (["--keys", "sc"], {"script.txt"}),
    (["--headless", "--w"], {"--window"}),
    (["--render", "o"], {"old.png"}),
    (["--pace", ""], {"pc"}),
]
# The values of each program's own choice.
PROGRAM_COMPLETION_CASES = {
    "biomorph": [(["--formula", ""], {"1", "2", "3", "4", "5"}), (["--render", "f.png", "--formula", "4"], {"4"})],
    "radiolar": [(["--method", ""], {"1", "2", "3"})],
}


def complete(completions, installed, program, words, folder, environment):
    """What bash completion offers for `words`, typed in `folder`, the last one being completed."""
    line = " ".join(words)
    # The completion function is found as bash-completion finds it: by `complete -p`
    # after the installed file is sourced.
    shell = (f"source {completions}; source {installed}; "
             f"COMP_WORDS=({' '.join(quote(w) for w in words)}); COMP_CWORD={len(words) - 1}; "
             f"COMP_LINE={quote(line)}; COMP_POINT=${{#COMP_LINE}}; "
             f"function=$(complete -p {program} | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p'); "
             f"\"$function\" {quote(words[0])} {quote(words[-1])} {quote(words[-2])}; "
             "printf '%s\\n' \"${COMPREPLY[@]}\"")
    result = run(["bash", "--norc", "--noprofile", "-c", shell], cwd=folder, env=environment)
    offered = {word for word in result.stdout.split("\n") if word}
    # Folders are offered with their slash added by bash itself (compopt -o filenames).
    return {word + "/" if os.path.isdir(os.path.join(folder, word)) else word for word in offered}, result.stderr


def check_completion(prefix_dir, share_dir, program, work):
    completions = "/usr/share/bash-completion/bash_completion"
    if not os.path.isfile(completions):
        raise Failure(f"{completions} is missing (scripts/setup.sh installs bash-completion)")
    installed = os.path.join(share_dir, "bash-completion", "completions", program)
    folder = os.path.join(work, f"completion-{program}")
    os.makedirs(os.path.join(folder, "pictures"), exist_ok=True)
    for name in ("script.txt", "old.png", "other.txt"):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write("n\n")
    environment = dict(os.environ, PATH=os.path.join(prefix_dir, "bin") + os.pathsep + os.environ["PATH"])
    for typed, wanted in COMPLETION_CASES + PROGRAM_COMPLETION_CASES.get(program, []):
        words = [program] + typed
        offered, errors = complete(completions, installed, program, words, folder, environment)
        if offered != wanted:
            raise Failure(f"bash completion of '{' '.join(words)}' offers {sorted(offered)}, not {sorted(wanted)} "
                          f"({errors.strip()})")
    # A file of the program's name in the current folder is never run to read options:
    # the installed program's are offered.
    planted = os.path.join(folder, program)
    ran = os.path.join(folder, "planted-ran")
    with open(planted, "w", encoding="utf-8") as file:
        file.write(f"#!/bin/sh\ntouch {quote(ran)}\necho '  --planted-option  from the planted file'\n")
    os.chmod(planted, 0o755)
    offered, errors = complete(completions, installed, program, [f"./{program}", "--k"], folder, environment)
    os.remove(planted)
    if os.path.exists(ran) or offered != {"--keys"}:
        raise Failure(f"bash completion of './{program} --k' ran ./{program} ({os.path.exists(ran)}) or offers "
                      f"{sorted(offered)}, not ['--keys'] ({errors.strip()})")


def quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def check_installed(prefix_dir, version, work, programs=PROGRAMS):
    bin_dir = os.path.join(prefix_dir, "bin")
    share_dir = os.path.join(prefix_dir, "share")
    for program in programs:
        check_help_and_version(bin_dir, program, version)
        check_session(bin_dir, program, work)
        check_film(bin_dir, program, work, "frames/")
        check_man_page(share_dir, program)
        check_completion(prefix_dir, share_dir, program, work)
    if not os.path.isfile(os.path.join(share_dir, "doc", "biomorph", "copyright")):
        raise Failure("no copyright file under share/doc/biomorph")


MODULE = "biomorph-window.so"
NO_WINDOW = "this build has no window display"


def window_attempt(bin_dir, program, work):
    """--window with a desktop named that does not answer: what the program says."""
    environment = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment["DISPLAY"] = ":99"
    result = run([os.path.join(bin_dir, program), "--window"], cwd=work, env=environment)
    if result.returncode != 1:
        raise Failure(f"{program} --window without a desktop ended with status {result.returncode}, not 1")
    return result.stderr


def check_window_module(prefix_dir, work, window_session):
    """The installed module is found and opens a window; the desktop entries that open
    it are there with their icons."""
    bin_dir = os.path.join(prefix_dir, "bin")
    modules = glob.glob(os.path.join(prefix_dir, "lib*", "**", MODULE), recursive=True)
    if not modules:
        raise Failure(f"no {MODULE} installed under {prefix_dir}/lib")
    for program in PROGRAMS:
        check_desktop_entry(os.path.join(prefix_dir, "share"), program)
        said = window_attempt(bin_dir, program, work)
        if NO_WINDOW in said:
            raise Failure(f"{program} --window does not find the installed {modules[0]}: {said}")
    if window_session:
        script, close_tool = window_session
        for program, choice in (("biomorph", "1"), ("radiolar", "3")):
            session = run([sys.executable, script, "--program", os.path.join(bin_dir, program),
                           "--close-tool", close_tool, "--work", os.path.join(work, f"window-{program}"),
                           "--menu-choice", choice], timeout=180)
            if session.returncode == SKIP:
                print(f"note: no window session of the installed {program}: {session.stdout.strip()}")
            elif session.returncode != 0:
                raise Failure(f"the window session of the installed {program} failed:\n{session.stdout}{session.stderr}")


def check_without_window_module(prefix_dir, work):
    """Without the module the programs behave as a build without SDL2."""
    for program in PROGRAMS:
        said = window_attempt(os.path.join(prefix_dir, "bin"), program, work)
        if NO_WINDOW not in said:
            raise Failure(f"{program} --window without {MODULE} says {said!r}, not that it has no window display")
        if "package biomorph-window" not in " ".join(said.split()):
            raise Failure(f"{program} --window without {MODULE} says {said!r}, not the package to install")


def project_version(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as file:
        match = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", file.read(), re.M)
    return match.group(1)


def has_window_module(build):
    return os.path.isfile(os.path.join(build, "biomorph", MODULE))


def test_prefix(build, work, window_session):
    """cmake --install into DESTDIR/PREFIX: every file lands under the prefix, inside
    DESTDIR; the window display's module works from there, and is missed when gone."""
    destdir = os.path.join(work, "destdir")
    prefix = "/opt/biomorph-test"
    # Under a umask that leaves others nothing, the module's folder is still 0755.
    installed = run(["cmake", "--install", build, "--prefix", prefix], env=dict(os.environ, DESTDIR=destdir),
                    preexec_fn=lambda: os.umask(0o077))
    if installed.returncode != 0:
        raise Failure(f"cmake --install: status {installed.returncode}\n{installed.stdout}{installed.stderr}")
    outside = [line for line in installed.stdout.splitlines()
               if line.startswith("-- Installing: ") and not line[15:].startswith(destdir + prefix + "/")]
    if outside:
        raise Failure("cmake --install wrote outside DESTDIR/PREFIX:\n" + "\n".join(outside))
    check_installed(destdir + prefix, project_version(build), work)
    for program in PROGRAMS:
        check_film(os.path.join(destdir + prefix, "bin"), program, work, "film.mkv")
    if has_window_module(build):
        for module in glob.glob(os.path.join(destdir + prefix, "lib*", "**", MODULE), recursive=True):
            mode = stat.S_IMODE(os.stat(os.path.dirname(module)).st_mode)
            if mode != 0o755:
                raise Failure(f"cmake --install under umask 077 made {os.path.dirname(module)} {mode:o}, not 755")
        check_window_module(destdir + prefix, work, window_session)
        for module in glob.glob(os.path.join(destdir + prefix, "lib*", "**", MODULE), recursive=True):
            os.remove(module)
    check_without_window_module(destdir + prefix, work)


def package_field(package, field):
    return run(["dpkg-deb", "-f", package, field]).stdout.strip()


def test_deb(build, work, window_session):
    """cpack -G DEB: the packages' names, their computed dependencies (SDL only for the
    window display's package), lintian, and the programs run from the unpacked packages:
    first the programs' package alone, then with the window display's."""
    for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "man"):
        need(tool)
    packages = os.path.join(work, "packages")
    made = run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", packages],
               timeout=600, cwd=build)
    architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
    version = project_version(build)
    package = os.path.join(packages, f"biomorph_{version}_{architecture}.deb")
    if made.returncode != 0 or not os.path.isfile(package):
        raise Failure(f"cpack -G DEB made no {os.path.basename(package)} (status {made.returncode}):\n"
                      f"{made.stdout}{made.stderr}\nfound: {glob.glob(os.path.join(packages, '*.deb'))}")
    depends = package_field(package, "Depends")
    # libstdc++ and libspng are linked into the programs (the window display's module uses
    # the shared libstdc++); SLEEF's and Nettle's libraries, loaded when needed, are named
    # by hand.
    for library in ("libc6", "zlib1g", "libsleef3", "libnettle8"):
        if not re.search(rf"(^|, ){re.escape(library)}\b", depends):
            raise Failure(f"the package's Depends ({depends}) has no {library}")
    if "libsdl2" in depends:
        raise Failure(f"the programs' package depends on SDL: {depends}")
    packages_made = [package]
    window_package = os.path.join(packages, f"biomorph-window_{version}_{architecture}.deb")
    if has_window_module(build):
        if not os.path.isfile(window_package):
            raise Failure(f"cpack -G DEB made no {os.path.basename(window_package)}")
        window_depends = package_field(window_package, "Depends")
        if ("libsdl2-2.0-0" not in window_depends or f"biomorph (= {version})" not in window_depends
                or "libstdc++6" not in window_depends):
            raise Failure(f"the window display's package Depends ({window_depends}) lacks SDL, biomorph or libstdc++6")
        if package_field(package, "Recommends") != "biomorph-window":
            raise Failure("the programs' package does not recommend biomorph-window")
        packages_made.append(window_package)
    linted = run(["lintian", "--no-tag-display-limit"] + packages_made, timeout=300)
    errors = [line for line in linted.stdout.splitlines() if line.startswith("E: ")]
    if errors or linted.returncode not in (0, 1):
        raise Failure(f"lintian (status {linted.returncode}):\n{linted.stdout}{linted.stderr}")
    root = os.path.join(work, "root")
    unpacked = run(["dpkg", "-x", package, root])
    if unpacked.returncode != 0:
        raise Failure(f"dpkg -x: {unpacked.stderr}")
    check_installed(os.path.join(root, "usr"), version, work)
    check_without_window_module(os.path.join(root, "usr"), work)
    if has_window_module(build):
        unpacked = run(["dpkg", "-x", window_package, root])
        if unpacked.returncode != 0:
            raise Failure(f"dpkg -x: {unpacked.stderr}")
        check_window_module(os.path.join(root, "usr"), work, window_session)


def main():
    if len(sys.argv) not in (4, 6) or sys.argv[1] not in ("prefix", "deb"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, build, work_root = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    window_session = tuple(sys.argv[4:6]) if len(sys.argv) == 6 else None
    need("man")
    os.makedirs(work_root, exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"{mode}-{os.getpid()}-", dir=work_root)
    try:
        (test_prefix if mode == "prefix" else test_deb)(build, work, window_session)
    except Failure as failure:
        print(f"FAIL: {failure}\n(the files are kept in {work})", file=sys.stderr)
        return 1
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
