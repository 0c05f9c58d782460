#!/usr/bin/env bash
# Makes docs/main-window.png, the README's picture of the main window: runs ./run app without a
# display, so that the demo runs in a private Xvfb session against the loopback Google service
# with the sample mailbox and pictures the main window once it has sent its message, then keeps
# that picture (build/app-artifacts/nova.png) with its metadata stripped and its colours reduced.
#   scripts/demo-picture.sh [nova arguments]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
picture="$root/build/app-artifacts/nova.png"
kept="$root/docs/main-window.png"
rm -f "$picture"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/run" app "$@"
[ -s "$picture" ] || { echo "the demo pictured nothing into $picture" >&2; exit 1; }
mkdir -p "$(dirname "$kept")"
# The time stamps and text chunks would change the file at every run; 256 colours keep the
# flat colours of the window exact and the file a fraction of the size.
convert "$picture" -strip -colors 256 -define png:compression-level=9 -define png:exclude-chunks=date,time "$kept"
echo "wrote ${kept#"$root/"} ($(stat -c %s "$kept") bytes)"
