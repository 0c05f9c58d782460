#!/usr/bin/env bash
# Runs a command in a private session with the desktop's contacts store, Evolution Data Server, as
# the address-book tests and the contacts benchmark need it: its own HOME and XDG folders (so the
# store starts empty and the user's contacts stay untouched), a private D-Bus session bus, and on
# it the source registry and the address-book factory of the installed package. The command starts
# once both names are on the bus.
#   scripts/eds-session.sh [--keep-home] -- command [args...]
set -euo pipefail
keep_home=0
while [ $# -gt 0 ]; do
  case "$1" in
    --keep-home) keep_home=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "eds-session: no command" >&2; exit 2; }

libexec=${NOVA_EDS_LIBEXEC:-/usr/libexec}
if [ "${NOVA_EDS_SESSION_INNER:-}" = 1 ]; then
  # Inside dbus-run-session: start the registry, then the factory, each waited for on the bus.
  pids=()
  stop() {
    local pid
    # A test may have stopped a service to play a hung one: continue it so that it can end.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; kill -CONT "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  }
  trap stop EXIT
  start() {  # start <program> <bus name>
    "$libexec/$1" >>"$scratch_log" 2>&1 &
    pids+=($!)
    if ! timeout 60 gdbus wait --session "$2" >/dev/null 2>&1; then
      echo "eds-session: $1 did not appear on the bus as $2" >&2
      cat "$scratch_log" >&2
      exit 1
    fi
  }
  scratch_log="$XDG_RUNTIME_DIR/eds.log"
  start evolution-source-registry org.gnome.evolution.dataserver.Sources5
  start evolution-addressbook-factory org.gnome.evolution.dataserver.AddressBook10
  set +e
  "$@"
  rc=$?
  set -e
  exit $rc
fi

for program in evolution-source-registry evolution-addressbook-factory; do
  [ -x "$libexec/$program" ] || { echo "eds-session: $libexec/$program is missing (package evolution-data-server)" >&2; exit 1; }
done

. "$(dirname "${BASH_SOURCE[0]}")/private-session.sh"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/nova-eds.XXXXXX")"
cleanup() {
  end_session_services "$scratch"
  [ "$keep_home" = 1 ] || rm -rf "$scratch"
}
trap cleanup EXIT

private_folders "$scratch"
# No display: nothing of the session may open a window or launch a bus through X11.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

set +e
NOVA_EDS_SESSION_INNER=1 dbus-run-session -- "$0" -- "$@"
rc=$?
set -e
exit $rc
