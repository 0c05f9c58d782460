#!/usr/bin/env bash
# Builds Nova and starts it. Without a display it runs inside a private Xvfb session and leaves
# a screenshot of the main window in build/app-artifacts/nova.png.
#   ./run app            against the loopback Google service with the sample mailbox
#   ./run app --google   against Google's own services (needs the OAuth client settings)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
nova="$root/build/src/App/nova"
fake="$root/build/tools/google-fake/google-fake"
artifacts="$root/build/app-artifacts"
mkdir -p "$artifacts"

# The desktop entry named for the application id, in the user's own applications folder, and the
# icon it names in the user's hicolor theme: notification services and docks know the
# application by them.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"
mkdir -p "$applications" "$icons"
for entry in "$root"/build/desktop/*.desktop; do
  cp "$entry" "$applications/"
  cp "$root/Resources/Images/velnova_icon.svg" "$icons/$(basename "$entry" .desktop).svg"
done
# GLib's choice of notification service: org.freedesktop.Notifications, which hands a click back
# to this very process (GNOME Shell's own interface would call the application by its bus name,
# which Nova, running non-unique, does not own). Set GNOTIFICATION_BACKEND to choose another.
export GNOTIFICATION_BACKEND="${GNOTIFICATION_BACKEND:-freedesktop}"

use_google=0
args=()
for a in "$@"; do
  case "$a" in
    --google) use_google=1 ;;
    *) args+=("$a") ;;
  esac
done

fake_pid=""
stop_fake() { [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null && wait "$fake_pid" 2>/dev/null; true; }
trap stop_fake EXIT

if [ "$use_google" = 0 ]; then
  # The loopback Google service listens on 127.0.0.2: the sign-in page's redirect goes to
  # 127.0.0.1:9004, which the sign-in window never requests; its main frame takes plain http
  # from this loopback base only.
  log="$artifacts/google-fake.log"
  "$fake" --host 127.0.0.2 --port 0 --seed "$root/tests/fixtures/sample-mailbox" >"$log" 2>&1 &
  fake_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^listening on ' "$log" 2>/dev/null && break
    kill -0 "$fake_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.05
  done
  address=$(sed -n 's/^listening on //p' "$log" | head -n1)
  [ -n "$address" ] || { echo "the loopback Google service did not start" >&2; cat "$log" >&2; exit 1; }
  export NOVA_GOOGLE_BASE_URL="http://$address"
  export NOVA_GRAVATAR_URL="http://$address"
  # The loopback service takes any client; these stand in for the deployment's OAuth settings.
  export NOVA_OAUTH_CLIENT_ID="${NOVA_OAUTH_CLIENT_ID:-nova-demo.apps.googleusercontent.com}"
  export NOVA_OAUTH_CLIENT_SECRET="${NOVA_OAUTH_CLIENT_SECRET:-nova-demo-secret}"
  echo "loopback Google service with the sample mailbox at $NOVA_GOOGLE_BASE_URL"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$nova" "${args[@]}"
  exit $?
fi
echo "no display: running Nova in a private Xvfb session"
if [ "$use_google" = 0 ]; then
  # No one is at the screen to choose an account on the consent page: the loopback service
  # approves it as the sample mailbox's first account.
  curl -fsS -X PUT -H 'Content-Type: application/json' -d '{"approve_as":"alex@example.org"}' \
    "$NOVA_GOOGLE_BASE_URL/_fake/consent" >/dev/null
fi
NOVA_SESSION_KEEP_ENV= "$root/scripts/gui-session.sh" --keyring -- "$nova" --headless-demo --screenshot "$artifacts/nova.png" "${args[@]}"
