"""Compares the pictures of two runs of pictures.cpp: the first lines are the golden
pictures' squares (5 for biomorph, 3 for radiolar), the rest random ones; with
--by-choice, squares of edge_points.py, counted by formula or method.

  compare.py NATIVE OTHER [--by-choice]
"""
import collections
import sys


def load(path):
    rows = []
    with open(path) as lines:
        for line in lines:
            choice, x, y, side, ms, colours = line.split()
            rows.append(((choice, x, y, side), float(ms), colours))
    return rows


def differing(a, b):
    return sum(1 for p, q in zip(a, b) if p != q)


native, other = load(sys.argv[1]), load(sys.argv[2])
if [r[0] for r in native] != [r[0] for r in other]:
    sys.exit("the two runs drew different squares")
if sys.argv[3:] == ["--by-choice"]:
    counts = collections.defaultdict(lambda: [0, 0, 0, 0.0, 0.0])  # squares, differing, pixels, native ms, this ms
    for n, o in zip(native, other):
        entry = counts[n[0][0]]
        entry[0] += 1
        d = differing(n[2], o[2])
        entry[1] += 1 if d else 0
        entry[2] += d
        entry[3] += n[1]
        entry[4] += o[1]
    for choice in sorted(counts):
        squares, differ, pixels, native_ms, this_ms = counts[choice]
        print(f"  {choice}: {differ} of {squares} squares differ, {pixels} pixels; "
              f"native {native_ms / squares:.1f} ms, this {this_ms / squares:.1f} ms a picture")
    sys.exit(0)
golden = 5 if len(native) > 200 else 3
golden_diffs = [differing(n[2], o[2]) for n, o in zip(native[:golden], other[:golden])]
random_diffs = [differing(n[2], o[2]) for n, o in zip(native[golden:], other[golden:])]
mixed = sum(1 for n in native[golden:] if len(set(n[2])) > 1)
print(f"  golden pictures: pixels differing {golden_diffs}")
print(f"  {len(random_diffs)} random squares ({mixed} with more than one colour): "
      f"{sum(1 for d in random_diffs if d)} differ, {sum(random_diffs)} of {22500 * len(random_diffs)} pixels")
times = [(n[1], o[1]) for n, o in zip(native, other)]
print(f"  time of all pictures: native {sum(t[0] for t in times):.0f} ms, this {sum(t[1] for t in times):.0f} ms")
if native[0][0][0] == "1" and golden == 5:
    print(f"  formula-5 golden picture: native {native[4][1]:.1f} ms, this {other[4][1]:.1f} ms")
