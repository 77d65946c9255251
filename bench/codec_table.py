"""Summarises codec_bench's JSON (with repetitions) as one table of medians against Qt."""
import json
import sys

KINDS = ["ascii", "latin", "cjk", "emoji"]

rows = {}
for bench in json.load(sys.stdin)["benchmarks"]:
    if bench.get("aggregate_name") != "median":
        continue
    name, kind = bench["run_name"].split("/")
    rows.setdefault(int(kind), {})[name] = bench["real_time"] / 1000

print("UTF-8 codec on 64 KiB (median microseconds; a ratio below 1 is faster than Qt)")
print(f"  {'input':6} {'decode':>8} {'Qt':>8} {'ratio':>6}   {'encode':>8} {'Qt':>8} {'ratio':>6}")
for kind, r in sorted(rows.items()):
    decode, decode_qt = r["DecodeOwn"], r["DecodeQt"]
    encode, encode_qt = r["EncodeOwn"], r["EncodeQt"]
    print(f"  {KINDS[kind]:6} {decode:8.1f} {decode_qt:8.1f} {decode / decode_qt:6.2f}"
          f"   {encode:8.1f} {encode_qt:8.1f} {encode / encode_qt:6.2f}")
