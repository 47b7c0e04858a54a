#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game. Without a display it runs headless for 30 s
# (pass your own options to choose, e.g. scripts/play.sh --headless --frames 600).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" citydrive
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    args=(--headless --seconds 30)
  fi
fi
exec "$root/build/app/citydrive" "${args[@]}"
