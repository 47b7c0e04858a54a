#!/usr/bin/env bash
# Frame time of the windowed game at 1280 x 720 under a virtual display (Xvfb, Mesa's software
# OpenGL): median and 99th percentile over 1000 frames, for the street view and the view from the
# helicopter's height with traffic and pedestrians at their highest settings, next to the same
# views of the plain city (no traffic, no pedestrians). Prints the machine's load average before
# and after, since the software renderer shares the processors with whatever else runs.
# Builds bench_window into build/ (or $BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh" bench_window >/dev/null
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1280x720x24" "$build/bench/window/bench_window" \
  --benchmark_filter='^BM_(PlainCityView/[01]|DenseCityView/[01]/1)/' --benchmark_format=json >"$out"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$out" <<'PY'
import json, sys
names = {
    "BM_PlainCityView/0": "street, plain city",
    "BM_DenseCityView/0/1": "street, densest traffic and pedestrians",
    "BM_PlainCityView/1": "helicopter height, plain city",
    "BM_DenseCityView/1/1": "helicopter height, densest traffic and pedestrians",
}
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    key = b["name"].split("/iterations")[0]
    runs[key] = b
print(f"{'view':52} {'frames':>6} {'median ms':>10} {'p99 ms':>8}")
for key, label in names.items():
    b = runs.get(key)
    if not b or "error_message" in b:
        print(f"{label:52} skipped: {b.get('error_message', 'not run') if b else 'not run'}")
        continue
    print(f"{label:52} {int(b['frames']):>6} {b['median_ms']:>10.1f} {b['p99_ms']:>8.1f}")
PY
