#!/usr/bin/env bash
# Installs what is missing and builds Nova in build/ (Release with debug info).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/phase.sh"
phase install "$root/scripts/install-deps.sh"
. "$root/scripts/compiler-cache.sh"
build="${NOVA_BUILD_DIR:-$root/build}"
jobs="${NOVA_JOBS:-$(nproc)}"
# CI builds once from a clean clone: there, the sources compile in unity batches (about half the
# compile time); a developer's build compiles file by file, so that an edit recompiles one file.
unity=()
[ "${CI:-}" = true ] && unity=(-DNOVA_UNITY_BUILD=ON)
if [ ! -f "$build/build.ninja" ]; then
  phase configure cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${NOVA_BUILD_TYPE:-RelWithDebInfo}" "${unity[@]}" "$@"
fi
phase build cmake --build "$build" -j "$jobs"
