"""Summarises codec_bench's JSON (with repetitions) as one table of medians against Qt."""
import json
import sys

rows = {}
for bench in json.load(sys.stdin)["benchmarks"]:
    if bench.get("aggregate_name") != "median":
        continue
    name = bench["run_name"].split("/")[0]
    rows.setdefault(bench["label"], {})[name] = bench["real_time"] / 1000

print("UTF-8 codec on 64 KiB (median microseconds; a ratio below 1 is faster than Qt)")
print("  scalar: the loop every machine runs; fastest: the path taken here (AVX-512 if present)")
print(f"  {'input':15}{'decode: scalar':>15}{'fastest':>9}{'Qt':>7}{'ratios':>12}"
      f"   {'encode: scalar':>15}{'fastest':>9}{'Qt':>7}{'ratios':>12}")
ORDER = ["ascii", "json", "latin", "cyrillic", "cjk", "emoji", "latin-shuffled", "emoji-shuffled",
         "random-bytes", "latin1"]
for label in sorted(rows, key=lambda name: ORDER.index(name) if name in ORDER else len(ORDER)):
    r = rows[label]
    line = f"  {label:15}"
    for way in ("Decode", "Encode"):
        scalar, fastest, qt = r[way + "Scalar"], r[way + "Fastest"], r[way + "Qt"]
        line += (f"{scalar:15.1f}{fastest:9.1f}{qt:7.1f}"
                 f"{scalar / qt:6.2f}{fastest / qt:6.2f}   ")
    print(line.rstrip())
