#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer + address and undefined-behaviour sanitizers) in a
# build folder of its own, then runs each target for a fixed number of inputs from its seed corpus.
# CI calls it as it is; for a longer hunt raise the count: FUZZ_RUNS=2000000 fuzz/run_fuzz.sh
#
#   FUZZ_BUILD_DIR  build folder (default: <repo>/build-fuzz)
#   FUZZ_RUNS       inputs per target (default: 20000)
#   FUZZ_JOBS       parallel compile jobs (default: 2)
#   TMPDIR          scratch files of the targets and the runs (default: /dev/shm where it exists)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
runs="${FUZZ_RUNS:-20000}"
jobs="${FUZZ_JOBS:-2}"

targets=(fuzz_stored_array:stored_array fuzz_save_file:save_file fuzz_input_file:input_file fuzz_data_asset:data_asset
         fuzz_prefs_value:prefs_value fuzz_nav_file:nav_file)

# clang 14 cannot emit coroutine code with both coverage counters and -fsanitize=function
# ("Cannot represent a difference across sections"): that one check is left out.
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCITYDRIVE_BUILD_FUZZ=ON -DCITYDRIVE_BUILD_TESTS=OFF -DCITYDRIVE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }

names=()
for t in "${targets[@]}"; do names+=("${t%%:*}"); done
ninja -C "$build" -j"$jobs" "${names[@]}"

# Several targets write every input to a file: in memory that costs little, on disk it dominates.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

status=0
for t in "${targets[@]}"; do
  name="${t%%:*}"
  seeds="$here/corpus/${t##*:}"
  exe="$(find "$build/fuzz" -type f -name "$name" -perm -u+x | head -n 1)"
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  work="$(mktemp -d)"
  echo "== $name: $runs inputs"
  if ! (cd "$work" && "$exe" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -print_funcs=0 "$work" "$seeds"); then
    echo "!! $name failed; the crashing input is in $work" >&2
    status=1
    continue
  fi
  rm -rf "$work"
done
exit $status
