#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a few seconds each, seeded with the hand
# fixtures of its format (the text decoding target with all of them). New inputs go to a
# temporary folder that is removed afterwards; a crash leaves its input in build/fuzz-crashes
# and fails the run.
#   scripts/fuzz-smoke.sh [SECONDS] [BUILD_DIR]   (defaults: 5, build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
build="${2:-build/fuzz}"
fuzzers=()
for f in "$build"/tests/fuzz/fuzz_*; do
  if [ -f "$f" ] && [ -x "$f" ]; then fuzzers+=("$f"); fi
done
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "No fuzz targets in $build/tests/fuzz: build the fuzz preset first" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
crashes="$(dirname "$build")/fuzz-crashes"
mkdir -p "$crashes"
for fuzzer in "${fuzzers[@]}"; do
  name="$(basename "$fuzzer")"
  seeds="tests/data/hands/${name#fuzz_}"
  [ -d "$seeds" ] || seeds="tests/data/hands"
  mkdir -p "$work/$name"
  echo "$name: ${seconds}s from $seeds"
  if ! "$fuzzer" "$work/$name" "$seeds" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/$name-" -print_final_stats=1 \
    >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    echo "$name failed; its input is in $crashes" >&2
    exit 1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$work/$name.log" | tail -n 1
done
