#!/usr/bin/env bash
# Builds Release into build-rel/ (or $BUILD_DIR) and prints every benchmark that carries a goal,
# each figure beside its goal and the ratio. Extra arguments go to every benchmark binary
# (for example --benchmark_repetitions=5). Run it on a quiet machine: the load is printed first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-rel}"
export BUILD_DIR="$build" BUILD_TYPE=Release
"$root/scripts/build.sh" bench_game_core bench_engine_core bench_engine_physics bench_content bench_app \
  bench_packages_traffic citydrive >/dev/null
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
run() {  # binary, filter, json file
  # Medians of five runs: a shared machine's noise moves single figures by tens of percent.
  "$build/$1" --benchmark_filter="$2" --benchmark_min_time=0.1 --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json "${@:4}" >"$out/$3.json" 2>/dev/null
}
run bench/game/core/bench_game_core 'BM_EventBusRaise/10$|BM_PlainLoop/10$' bus "$@"
run bench/engine/core/bench_engine_core 'BM_DestroyMany|BM_HookInvoke/10$|BM_TickIdleComponents' core "$@"
run bench/content/bench_content 'BM_CityIdleFrame|BM_CityTeardown/13$|BM_CityStartup|BM_CityNavLoad|BM_CityNavBake/3$' city "$@"
run bench/engine/physics/bench_engine_physics 'BM_Step(Engine|Bullet)/(10|100|1000)$' physics "$@"
run bench/packages/traffic/bench_packages_traffic 'BM_TrafficUpdate/(10|100|1000)$' traffic "$@"
# The game itself, once each and each in a process of its own, as the game runs one session per
# process (every frame benchmark drives 1800 frames and reports their median and p99).
for name in BM_GameplayFrameDense/10/ BM_GameplayFrameDense/100/ BM_GameplayFrameDenseFloor/10/ \
  BM_GameplayFrameDenseFloor/100/ BM_BootToFirstGameplayFrame BM_GameplayTeardown/10/ BM_GameplayTeardown/100/; do
  "$build/bench/app/bench_app" --benchmark_filter="^$name" --benchmark_format=json "${@}" \
    >"$out/app-$(echo "$name" | tr -c 'A-Za-z0-9\n' _).json" 2>/dev/null
done
# Start-up: headless from launch to the first gameplay frame (frame 3 with --start), the first
# start in a fresh data folder (it synthesises and caches the sound bank) and then warm starts.
boot_data="$out/data"
boot() { /usr/bin/env time -f %e "$build/app/citydrive" --headless --data-dir "$boot_data" --start 0:0 --frames 3 2>&1 >/dev/null | tail -1; }
{ boot; for _ in 1 2 3 4 5; do boot; done; } >"$out/boot.txt"
python3 - "$out" <<'PY'
import json, sys, os
d = sys.argv[1]
boot = [float(x) for x in open(os.path.join(d, "boot.txt")).read().split()]
b = {}
for f in os.listdir(d):
    if not f.endswith(".json"):
        continue
    for x in json.load(open(os.path.join(d, f)))["benchmarks"]:
        if x.get("run_type", "iteration") == "iteration" or x.get("aggregate_name") == "median":
            name = x["run_name"] if "run_name" in x else x["name"]
            # Fixed-iteration runs carry their settings in the name: keep the plain one.
            name = "/".join(p for p in name.split("/") if not p.startswith(("iterations:", "real_time")))
            b[name] = x
def ns(name):
    x = b[name]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[x["time_unit"]]
    return x["cpu_time"] * scale
rows = []
def row(what, figure, goal, ratio, ok):
    rows.append((what, figure, goal, ratio, "met" if ok else "NOT MET"))
try:
    r = ns("BM_EventBusRaise/10") / ns("BM_PlainLoop/10")
    row("BM_EventBusRaise/10 vs BM_PlainLoop/10", "%.1f ns vs %.1f ns" % (ns("BM_EventBusRaise/10"), ns("BM_PlainLoop/10")), "ratio <= 1.5", "%.2f" % r, r <= 1.5)
    a = b["BM_EventBusRaise/10"].get("allocs_per_raise", float("nan"))
    row("BM_EventBusRaise/10 allocations", "%.2f per raise" % a, "0", "-", a == 0)
    a = b["BM_HookInvoke/10"].get("allocs_per_invoke", float("nan"))
    row("BM_HookInvoke/10 allocations", "%.2f per invoke" % a, "0", "-", a == 0)
    a = b["BM_TickIdleComponents/1000"].get("allocs_per_frame", float("nan"))
    row("BM_TickIdleComponents/1000 allocations", "%.2f per frame" % a, "0", "-", a == 0)
    per = {n: ns("BM_DestroyMany/%d" % n) / n for n in (1000, 10000, 100000)}
    r = max(per.values()) / min(per.values())
    row("BM_DestroyMany/1000,/10000,/100000 per object", " / ".join("%.0f ns" % per[n] for n in (1000, 10000, 100000)), "linear (ratio <= 1.5)", "%.2f" % r, r <= 1.5)
    idle = {n: ns("BM_CityIdleFrame/%d" % n) for n in (7, 15, 29)}
    r = max(idle.values()) / min(idle.values())
    row("BM_CityIdleFrame/7,/15,/29", " / ".join("%.1f us" % (idle[n] / 1e3) for n in (7, 15, 29)), "within 1.5x", "%.2f" % r, r <= 1.5)
    for n in (7, 15, 29):
        a = b["BM_CityIdleFrame/%d" % n].get("allocs_per_frame", float("nan"))
        row("BM_CityIdleFrame/%d allocations" % n, "%.2f per frame" % a, "0", "-", a == 0)
    t = ns("BM_CityTeardown/13") / 1e6
    row("BM_CityTeardown/13 (the game's city)", "%.2f ms" % t, "< 10 ms", "%.2f" % (t / 10), t < 10)
    t = ns("BM_CityStartup") / 1e6
    row("BM_CityStartup (build + navigation load)", "%.1f ms" % t, "< 300 ms", "%.2f" % (t / 300), t < 300)
    load, bake = ns("BM_CityNavLoad") / 1e6, ns("BM_CityNavBake/3") / 1e6
    row("BM_CityNavLoad vs BM_CityNavBake/3", "%.1f ms vs %.0f ms" % (load, bake), "a few ms", "%.3f" % (load / bake), load < 20)
    for n in (10, 100, 1000):
        e, f = ns("BM_StepEngine/%d" % n), ns("BM_StepBullet/%d" % n)
        row("physics step, %d bodies (per body)" % n, "%.2f us (Bullet alone %.2f us)" % (e / n / 1e3, f / n / 1e3), "engine/Bullet <= 2", "%.2f" % (e / f), e / f <= 2)
    for n in (10, 100, 1000):
        t = ns("BM_TrafficUpdate/%d" % n) / n
        row("traffic step, %d vehicles (per vehicle)" % n, "%.2f us" % (t / 1e3), "flat", "-", True)
    for preset in (10, 100):
        d, f = b["BM_GameplayFrameDense/%d" % preset], b["BM_GameplayFrameDenseFloor/%d" % preset]
        what = "BM_GameplayFrameDense/%d (%d vehicles, %d pedestrians)" % (preset, d["vehicles"], d["pedestrians"])
        row(what + " median", "%.3f ms" % d["median_ms"], "<= 1.0 ms", "%.2f" % d["median_ms"], d["median_ms"] <= 1.0)
        row(what + " p99", "%.3f ms" % d["p99_ms"], "<= 2.0 ms", "%.2f" % (d["p99_ms"] / 2), d["p99_ms"] <= 2.0)
        r = d["median_ms"] / f["median_ms"]
        row(what + " vs floor", "%.3f ms vs %.3f ms" % (d["median_ms"], f["median_ms"]), "ratio <= 2", "%.2f" % r, r <= 2)
        row(what + " allocations", "%.2f per frame" % d["allocs_per_frame"], "0", "-", d["allocs_per_frame"] == 0)
        row(what + " heap peak", "%.1f MB" % d["heap_peak_MB"], "< 150 MB", "%.2f" % (d["heap_peak_MB"] / 150), d["heap_peak_MB"] < 150)
        t = ns("BM_GameplayTeardown/%d" % preset) / 1e6
        row("BM_GameplayTeardown/%d" % preset, "%.2f ms" % t, "< 10 ms", "%.2f" % (t / 10), t < 10)
    t = ns("BM_BootToFirstGameplayFrame") / 1e6
    row("BM_BootToFirstGameplayFrame (in process, warm cache)", "%.0f ms" % t, "< 300 ms", "%.2f" % (t / 300), t < 300)
    warm = sorted(boot[1:])[len(boot[1:]) // 2] * 1e3
    row("boot to first gameplay frame (first start)", "%.0f ms" % (boot[0] * 1e3), "-", "-", True)
    row("boot to first gameplay frame (warm, median)", "%.0f ms" % warm, "< 300 ms", "%.2f" % (warm / 300), warm < 300)
except KeyError as e:
    print("missing benchmark:", e)
w = [max(len(str(r[i])) for r in rows + [("benchmark", "figure", "goal", "ratio", "status")]) for i in range(5)]
for r in [("benchmark", "figure", "goal", "ratio", "status")] + rows:
    print("  ".join(str(c).ljust(w[i]) for i, c in enumerate(r)))
PY
