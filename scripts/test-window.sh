#!/usr/bin/env bash
# The window's own tests and a screenshot of the running game under a virtual display (Xvfb with
# Mesa's software OpenGL), for machines without a screen such as CI. Without a display those tests
# skip in the ordinary ctest run; this script is where they really run. Builds into build/ (or
# $BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh" citydrive test_app_window
screen=(-s "-screen 0 1280x720x24")
xvfb-run -a "${screen[@]}" ctest --test-dir "$build" --output-on-failure --timeout 600 -R '^(WindowRendering|WindowSession)\.'
# The game itself: boot into gameplay, 600 frames, and a picture of the last one.
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
xvfb-run -a "${screen[@]}" "$build/app/citydrive" --screenshot "$data/shot.png" --frames 600 --start 0:0 \
  --seed 1 --data-dir "$data/save" >/dev/null
test -s "$data/shot.png"
echo "window: screenshot of the game written ($(stat -c %s "$data/shot.png") bytes)"
