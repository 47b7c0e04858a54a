#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $BUILD_DIR), with extra CMake flags in $CMAKE_FLAGS.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-$(nproc)}"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_FLAGS:-} >/dev/null
ninja -C "$build" -j "$jobs" "$@"
