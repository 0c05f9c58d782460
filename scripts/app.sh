#!/usr/bin/env bash
# Builds Nova and starts it. Without a display it runs inside a private Xvfb session and leaves
# a screenshot in build/app-artifacts/.
#   ./run app            against the loopback Google service with the sample mailbox
#   ./run app --google   against Google's own services (needs the OAuth client settings)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
nova="$root/build/src/App/nova"
artifacts="$root/build/app-artifacts"
mkdir -p "$artifacts"

use_google=0
args=()
for a in "$@"; do
  case "$a" in
    --google) use_google=1 ;;
    *) args+=("$a") ;;
  esac
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$nova" "${args[@]}"
fi
echo "no display: running Nova in a private Xvfb session"
exec "$root/scripts/gui-session.sh" -- "$nova" --headless-demo --screenshot "$artifacts/nova.png" "${args[@]}"
