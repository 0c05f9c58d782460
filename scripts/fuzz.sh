#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang in build-fuzz/ and runs each for the
# given time, seeded with its corpus; what a target learns stays in build-fuzz/corpus/<target>
# for the next run. A finding fails the run, and its input is kept in build/test-artifacts/
# (<target>-crash-…, -leak-…, -timeout-…, -oom-…); replay one with
#   build-fuzz/<target> build/test-artifacts/<target>-crash-<hash>
#
#   scripts/fuzz.sh [seconds] [target] [libFuzzer flags...]
#                                        default 60 s for every target; ./run test runs each
#                                        target for its share of its fuzzing time; the flags
#                                        come after the defaults below and so replace them
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
only="${2:-}"
flags=("${@:3}")
jobs="${NOVA_JOBS:-$(nproc)}"
build="$root/build-fuzz"

# Every target with the folders its seeds come from.
targets=(
  "calendar_fuzzer $root/tests/fixtures/ical-corpus"
  "tnef_fuzzer $root/tests/fixtures/tnef-corpus $root/tests/fixtures/tnef-fuzz"
  "html_fuzzer $root/tests/fixtures/html-fuzz $root/tests/fixtures/hostile-mail $root/tests/fixtures/html-corpus"
)

. "$root/scripts/compiler-cache.sh"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake --log-level=WARNING -S "$root/tests/fuzz" -B "$build" -G Ninja
fi
mkdir -p "$root/build/test-artifacts"
for entry in "${targets[@]}"; do
  read -r target seeds <<<"$entry"
  [ -z "$only" ] || [ "$only" = "$target" ] || continue
  cmake --build "$build" -j "$jobs" --target "$target"
  mkdir -p "$build/corpus/$target"
  # A target's dictionary (tests/fuzz/<target>.dict), when it has one.
  dict=()
  [ ! -f "$root/tests/fuzz/$target.dict" ] || dict=(-dict="$root/tests/fuzz/$target.dict")
  # libFuzzer adds what it finds new to the first folder and only reads the others. Inputs are
  # cut at 64 KiB: libical's parser itself takes memory that grows with the square of some inputs
  # (a 320 KB stress file of its own test data holds 1.6 GB), which is the library's, not ours.
  # The parsers' warnings on stderr (libical's "Encountered END before BEGIN") are left out.
  "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$root/build/test-artifacts/$target-" "${dict[@]}" "${flags[@]}" \
    "$build/corpus/$target" $seeds 2>&1 | sed -u '/^\.\/src\/libical\//d'
done
