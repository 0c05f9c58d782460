#!/usr/bin/env bash
# Builds the libFuzzer target of the iCalendar model with clang in build-fuzz/ and runs it,
# seeded with the iCalendar corpus (tests/fixtures/ical-corpus); what it learns stays in
# build-fuzz/corpus for the next run. A finding fails the run, and its input is kept in
# build/test-artifacts/ (calendar-fuzz-crash-..., -leak-..., -timeout-...); replay one with
#   build-fuzz/calendar_fuzzer build/test-artifacts/calendar-fuzz-crash-<hash>
#   scripts/fuzz.sh [seconds]      default 60 (./run test runs it so); longer runs take more
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
jobs="${NOVA_JOBS:-$(nproc)}"
build="$root/build-fuzz"
. "$root/scripts/compiler-cache.sh"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake --log-level=WARNING -S "$root/tests/fuzz" -B "$build" -G Ninja
fi
cmake --build "$build" -j "$jobs" --target calendar_fuzzer
mkdir -p "$build/corpus" "$root/build/test-artifacts"
# libFuzzer adds what it finds new to the first folder and only reads the others. Inputs are cut
# at 64 KiB: libical's parser itself takes memory that grows with the square of some inputs (a
# 320 KB stress file of its own test data holds 1.6 GB), which is libical's and not the model's.
# The parser's warnings on stderr ("Encountered END before BEGIN") are left out of the output.
"$build/calendar_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$root/build/test-artifacts/calendar-fuzz-" \
  "$build/corpus" "$root/tests/fixtures/ical-corpus" 2>&1 | sed -u '/^\.\/src\/libical\//d'
