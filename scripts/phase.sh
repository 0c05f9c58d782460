# Sourced by the build scripts: `phase <name> <command...>` runs the command and prints one line
# with its wall time and the CPU time it and everything it waited for used, so that every run
# shows where its time goes. With NOVA_PHASE_LOG set, each phase also appends "name<TAB>wall<TAB>cpu"
# to that file (scripts/test.sh sums them up at its end).
nova_now_us() { local t="$EPOCHREALTIME"; echo $((10#${t/./})); }
nova_seconds_since() {  # nova_seconds_since <start in microseconds>: "12.3"
  local d=$(( $(nova_now_us) - $1 ))
  printf '%d.%d' $((d / 1000000)) $((d / 100000 % 10))
}
# Sets nova_cpu to the user and system CPU time of this shell's finished children, in hundredths
# of a second (read from /proc by the shell itself: in a subshell, it would read the subshell's).
nova_children_cpu() {
  local stat
  read -r stat < "/proc/$BASHPID/stat"
  local fields=(${stat##*) })
  nova_cpu=$(( fields[13] + fields[14] ))
}
phase() {
  local name="$1"; shift
  local start cpu_start rc=0
  start=$(nova_now_us)
  nova_children_cpu
  cpu_start=$nova_cpu
  "$@" || rc=$?
  local wall cpu verdict=""
  wall=$(nova_seconds_since "$start")
  nova_children_cpu
  cpu=$(( nova_cpu - cpu_start ))
  cpu="$((cpu / 100)).$((cpu / 10 % 10))"
  [ "$rc" -eq 0 ] || verdict=" (failed: exit $rc)"
  echo "== phase $name: $wall s (CPU $cpu s)$verdict"
  [ -z "${NOVA_PHASE_LOG:-}" ] || printf '%s\t%s\t%s\n' "$name" "$wall" "$cpu" >> "$NOVA_PHASE_LOG"
  return "$rc"
}
