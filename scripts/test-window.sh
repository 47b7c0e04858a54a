#!/usr/bin/env bash
# The window's own tests and a screenshot of the running game under a virtual display (Xvfb with
# Mesa's software OpenGL), for machines without a screen such as CI. Without a display those tests
# skip in the ordinary ctest run; this script is where they really run. Builds into build/ (or
# $BUILD_DIR) first. Then a walk and a drive from tests/e2e/inputs are replayed in the window, whose
# drawing interpolates the bodies' poses between physics steps, and must reach the same state hash
# as the same file replayed headless: drawing never feeds back into the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh"
screen=(-s "-screen 0 1280x720x24")
xvfb-run -a "${screen[@]}" ctest --test-dir "$build" --output-on-failure --timeout 600 -R '^(WindowRendering|WindowSession|WindowLook|CarRendering|CityRendering)\.'
# The game itself: boot into gameplay, 600 frames, and a picture of the last one.
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
xvfb-run -a "${screen[@]}" "$build/app/citydrive" --screenshot "$data/shot.png" --frames 600 --start 0:0 \
  --seed 1 --data-dir "$data/save" >/dev/null
test -s "$data/shot.png"
echo "window: screenshot of the game written ($(stat -c %s "$data/shot.png") bytes)"

# Replays: the arguments follow the file name as in the headless determinism test
# ("<what>_mode<M>_level<L>.jsonl" starts in that level), with the same fixed seed and clock.
hash_of() {
  sed -n 's/^State hash: //p' "$1" | tail -n 1
}
status=0
# The headless determinism test already replays every input file twice. Here one walk and one
# drive are enough to show that drawing the town (on foot and from the car) never feeds back into
# the game, and each costs real drawing time: software GL on a small CI machine draws the whole
# town at about ten frames a second. REPLAY_ALL=1 replays every file.
replays=("$root/tests/e2e/inputs/walk_mode0_level0.jsonl" "$root/tests/e2e/inputs/drive_mode1_level0.jsonl")
if [ "${REPLAY_ALL:-0}" = 1 ]; then replays=("$root"/tests/e2e/inputs/*.jsonl); fi
for input in "${replays[@]}"; do
  [ -e "$input" ] || continue
  name="$(basename "$input")"
  args=(--input "$input" --seed 11 --clock 2026-12-23T12:00:00 --state-hash)
  if [[ "$name" =~ _mode([0-9]+)_level([0-9]+)\.jsonl$ ]]; then
    args+=(--start "${BASH_REMATCH[1]}:${BASH_REMATCH[2]}")
  fi
  rm -rf "$data/headless" "$data/window"
  "$build/app/citydrive" --headless "${args[@]}" --data-dir "$data/headless" >"$data/headless.log" 2>&1
  xvfb-run -a "${screen[@]}" "$build/app/citydrive" "${args[@]}" --data-dir "$data/window" >"$data/window.log" 2>&1
  headless="$(hash_of "$data/headless.log")"
  windowed="$(hash_of "$data/window.log")"
  if grep -q "running headless instead" "$data/window.log"; then
    echo "window: $name did not get a window under the virtual display" >&2
    grep "running headless instead" "$data/window.log" >&2
    status=1
  elif [ -z "$headless" ] || [ "$headless" != "$windowed" ]; then
    echo "window: $name replays to ${windowed:-no hash} in the window, ${headless:-no hash} headless" >&2
    tail -n 20 "$data/window.log" >&2
    status=1
  else
    echo "window: $name replays to the same state as headless ($headless)"
  fi
done
exit $status
