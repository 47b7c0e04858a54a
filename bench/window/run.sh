#!/usr/bin/env bash
# Frame time of the windowed game at 1280 x 720 under a virtual display (Mesa's software OpenGL),
# 1000 frames per scene: builds bench_window and runs it. Extra arguments go to the benchmark.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh" bench_window
exec xvfb-run -a -s "-screen 0 1280x720x24" "$build/bench/window/bench_window" "$@"
