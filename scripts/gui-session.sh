#!/usr/bin/env bash
# Runs a command in a private desktop session, as the windowed tests and the headless demo need it:
# its own HOME and XDG folders, an Xvfb display, a private D-Bus session bus and, with --keyring,
# an unlocked gnome-keyring secret service on that bus and, with --a11y, the accessibility bus
# (AT-SPI) with GTK's accessibility on, so that a test can read the windows as a screen reader
# does. GTK draws with the cairo renderer.
#   scripts/gui-session.sh [--keyring] [--a11y] [--keep-home] -- command [args...]
set -euo pipefail
keyring=0
a11y=0
keep_home=0
while [ $# -gt 0 ]; do
  case "$1" in
    --keyring) keyring=1; shift ;;
    --a11y) a11y=1; shift ;;
    --keep-home) keep_home=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "gui-session: no command" >&2; exit 2; }

if [ "${NOVA_GUI_SESSION_INNER:-}" = 1 ]; then
  # Inside dbus-run-session: start the keyring and the accessibility bus when asked, then the
  # command.
  keyring_pid=""
  a11y_pid=""
  if [ "$keyring" = 1 ]; then
    printf 'nova-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring_pid=$!
    timeout 10 gdbus wait --session org.freedesktop.secrets >/dev/null 2>&1 || true
  fi
  if [ "$a11y" = 1 ]; then
    # The session's own accessibility bus, unless one already answers on it.
    if ! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true; then
      /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
      a11y_pid=$!
      timeout 10 gdbus wait --session org.a11y.Bus >/dev/null 2>&1 || true
    fi
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 || { echo "gui-session: no accessibility bus" >&2; exit 1; }
    export GTK_A11Y=atspi
    unset NO_AT_BRIDGE
  fi
  set +e
  "$@"
  rc=$?
  set -e
  [ -n "$a11y_pid" ] && kill "$a11y_pid" 2>/dev/null
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null
  exit $rc
fi

. "$(dirname "${BASH_SOURCE[0]}")/private-session.sh"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/nova-session.XXXXXX")"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  end_session_services "$scratch"
  [ "$keep_home" = 1 ] || rm -rf "$scratch"
}
trap cleanup EXIT

if [ "${NOVA_SESSION_KEEP_ENV:-}" = 1 ]; then private_folders "$scratch" keep-home; else private_folders "$scratch"; fi
export GSK_RENDERER=cairo GTK_A11Y=none NO_AT_BRIDGE=1 GDK_BACKEND=x11 MESA_SHADER_CACHE_DISABLE=true

# Xvfb chooses a free display itself and writes its number to the file.
: > "$scratch/display"
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
[ -s "$scratch/display" ] || { echo "gui-session: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"

args=()
[ "$keyring" = 1 ] && args+=(--keyring)
[ "$a11y" = 1 ] && args+=(--a11y)
set +e
NOVA_GUI_SESSION_INNER=1 dbus-run-session -- "$0" "${args[@]}" -- "$@"
rc=$?
set -e
exit $rc
