#!/usr/bin/env bash
# Builds Nova and runs the whole test suite: every ctest label in build/, then the sanitizer
# builds (build-tsan/, build-asan/) of the tests that ask for one.
#   ./run test                 everything
#   ./run test -L unit         only what ctest selects (no sanitizer builds)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${NOVA_JOBS:-$(nproc)}"
"$root/scripts/build.sh"
mkdir -p "$root/build/test-artifacts"

cd "$root/build"
ctest --output-on-failure --timeout 600 -j "$jobs" "$@"

[ $# -eq 0 ] || exit 0
[ "${NOVA_SKIP_SANITIZERS:-}" = 1 ] && exit 0
for san in thread address; do
  dir="$root/build-${san:0:1}san"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVA_SANITIZER="$san" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs" --target nova_sanitizer_tests
  (cd "$dir" && ctest --output-on-failure --timeout 900 -j "$jobs")
done
