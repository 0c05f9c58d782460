# Sourced by the build scripts: `phase <name> <command...>` runs the command and prints one line
# with its wall time, so that every run shows where its time goes.
nova_now_us() { local t="$EPOCHREALTIME"; echo $((10#${t/./})); }
nova_seconds_since() {  # nova_seconds_since <start in microseconds>: "12.3"
  local d=$(( $(nova_now_us) - $1 ))
  printf '%d.%d' $((d / 1000000)) $((d / 100000 % 10))
}
phase() {
  local name="$1"; shift
  local start rc=0
  start=$(nova_now_us)
  "$@" || rc=$?
  local verdict=""
  [ "$rc" -eq 0 ] || verdict=" (failed: exit $rc)"
  echo "== phase $name: $(nova_seconds_since "$start") s$verdict"
  return "$rc"
}
