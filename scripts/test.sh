#!/usr/bin/env bash
# Builds Nova and runs the whole test suite: every ctest label in build/, the check of what
# cmake --install ships (scripts/install-check.sh), then the sanitizer
# builds (build-tsan/, build-asan/) of the tests that ask for one, and a fuzzing run of the
# iCalendar model, the TNEF reader and the HTML layer (scripts/fuzz.sh, about 80 s in all; longer runs: scripts/fuzz.sh <seconds>). Every phase prints a line with
# its wall and CPU time ("== phase ...: N s (CPU M s)"), and the run ends with a table of the
# phases, the total and an estimate for a machine of two cores.
#   ./run test                 everything
#   ./run test -L unit         only what ctest selects (no sanitizer builds)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/phase.sh"
started=$(nova_now_us)
export NOVA_PHASE_LOG
NOVA_PHASE_LOG="$(mktemp "${TMPDIR:-/tmp}/nova-phases.XXXXXX")"
report_total() {
  local rc=$?
  # A phase takes on two cores at least its CPU time halved, and never less than it took here.
  awk -F'\t' '{ printf "==   %-18s %8.1f s wall %9.1f s CPU\n", $1, $2, $3; cpu += $3
                 two += ($3 / 2 > $2 ? $3 / 2 : $2) }
               END { printf "==   %-18s %8s        %9.1f s CPU; on two cores at least %.0f s\n", "phases", "", cpu, two }' \
    "$NOVA_PHASE_LOG"
  rm -f "$NOVA_PHASE_LOG"
  echo "== total: $(nova_seconds_since "$started") s$([ "$rc" -eq 0 ] || echo " (failed: exit $rc)")"
  exit "$rc"
}
trap report_total EXIT
jobs="${NOVA_JOBS:-$(nproc)}"
# Most tests wait (for the programs and web processes they start, the loopback services, their
# sessions) more than they compute: on two cores, two tests at a time left the cores idle more
# than half of the ctest phase. A windowed test counts as two (no more of them at once than
# cores, as before). NOVA_TEST_JOBS sets it otherwise.
test_jobs="${NOVA_TEST_JOBS:-$((jobs * 2))}"
"$root/scripts/build.sh"
. "$root/scripts/compiler-cache.sh"
mkdir -p "$root/build/test-artifacts"

cd "$root/build"
phase "ctest" ctest --output-on-failure --timeout 600 -j "$test_jobs" "$@"

[ $# -eq 0 ] || exit 0
# What cmake --install ships: the desktop entry, the AppStream record, the icon, and the installed
# program started away from the source tree (a few seconds).
phase "install check" "$root/scripts/install-check.sh" "$root/build"
[ "${NOVA_SKIP_SANITIZERS:-}" = 1 ] && exit 0
# 75 s of fuzzing in all, split between the targets: with loading the seeds and the last inputs,
# the run stays within 80 s.
# libical's parser takes memory that grows faster than its input on some texts: a calendar input
# that takes more than 512 MB is a finding.
phase "fuzz calendar" "$root/scripts/fuzz.sh" 30 calendar_fuzzer -rss_limit_mb=512 \
  -seed_inputs="$root/tests/fixtures/hostile-mail/calendar-nesting.ics"
phase "fuzz tnef" "$root/scripts/fuzz.sh" 25 tnef_fuzzer
# Mail HTML that gumbo cannot build ends the process (its assertions are on): a finding.
phase "fuzz html" "$root/scripts/fuzz.sh" 20 html_fuzzer
for san in thread address; do
  short="${san:0:1}san"
  dir="$root/build-$short"
  if [ ! -f "$dir/build.ninja" ]; then
    phase "configure $short" cmake --log-level=WARNING -S "$root" -B "$dir" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVA_SANITIZER="$san" \
      -DNOVA_GOOGLE_FAKE_PROGRAM="$root/build/tools/google-fake/google-fake"
  fi
  phase "build $short" cmake --build "$dir" -j "$jobs" --target nova_sanitizer_tests
  if [ "$san" = thread ]; then
    export TSAN_OPTIONS="suppressions=$root/tests/tsan-suppressions.txt${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
  fi
  (cd "$dir" && phase "ctest $short" ctest --output-on-failure --timeout 900 -j "$test_jobs")
done
