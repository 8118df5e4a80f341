"""The page against the native program, in headless Chromium on 127.0.0.1: the time from
the page's load to the first prompt (the native program: from its start to the first
prompt, on the headless display), and the time of a formula-5 and a formula-1 picture
(the native program: plot_benchmark's BM_Picture/5 and /1; formula 1 is computed in the
page as the x87 computes it, in software). Prints one line a figure, medians of RUNS
runs.

  web_benchmark.py --site DIR --biomorph BIN --plot-benchmark BIN [--runs N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import browser  # noqa: E402

FORMULA_5 = "-4\n-4\n8\ny5"
FORMULA_1 = "-2\n-2\n4\ny1"


def page_figures(site, runs):
    page = browser.Browser()
    load, pictures = [], {FORMULA_5: [], FORMULA_1: []}
    try:
        for _ in range(runs):
            for keys, times in pictures.items():
                page.open(site.url)
                if keys == FORMULA_5:
                    load.append(page.status()["firstPromptAt"])  # from the navigation's start
                page.type(keys)
                page.wait_until(lambda s: s["state"] == "waiting", "the menu")
                page.type("\n")
                status = page.wait_until(lambda s: s["pictures"] == 1, "the picture", timeout=120)
                times.append(status["pictureAt"] - status["lastKeyAt"])
    finally:
        page.close()
    return statistics.median(load), statistics.median(pictures[FORMULA_5]), statistics.median(pictures[FORMULA_1])


def native_first_prompt(binary, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        # An empty key script: the program starts, shows the banner and its first
        # question, and ends at the end of the input.
        subprocess.run([binary, "--headless"], input=b"", check=True, capture_output=True, timeout=60)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def native_picture(plot_benchmark, formula):
    done = subprocess.run([plot_benchmark, f"--benchmark_filter=^BM_Picture/{formula}$", "--benchmark_format=json"],
                          check=True, capture_output=True, timeout=300)
    result = json.loads(done.stdout)["benchmarks"][0]
    assert result["time_unit"] == "ms"
    return result["real_time"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--biomorph", required=True)
    parser.add_argument("--plot-benchmark", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    site = browser.Site(args.site)
    try:
        load, picture_5, picture_1 = page_figures(site, args.runs)
    finally:
        site.close()
    print(f"page load to first prompt: {load:.0f} ms; native start to first prompt: "
          f"{native_first_prompt(args.biomorph, args.runs):.0f} ms")
    print(f"formula-5 picture: page {picture_5:.0f} ms; native {native_picture(args.plot_benchmark, 5):.0f} ms")
    print(f"formula-1 picture: page {picture_1:.0f} ms; native {native_picture(args.plot_benchmark, 1):.0f} ms")


if __name__ == "__main__":
    main()
