#!/usr/bin/env bash
# Installs the build into a scratch folder (cmake --install with DESTDIR) and checks what a
# package would ship: the desktop entry (desktop-file-validate), the AppStream record
# (appstreamcli validate --no-net), the icon the entry names, and the installed program itself,
# started with --check-environment in a clean environment from a folder outside the source tree.
#   scripts/install-check.sh [build folder]      (default: build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
dest="$build/install-check"
rm -rf "$dest"
DESTDIR="$dest" cmake --install "$build" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
app_id="$(sed -n 's/^NOVA_APP_ID:STRING=//p' "$build/CMakeCache.txt")"
[ -n "$prefix" ] && [ -n "$app_id" ] || fail "no install prefix or application id in $build/CMakeCache.txt"
installed="$dest$prefix"
program="$installed/bin/nova"
entry="$installed/share/applications/$app_id.desktop"
metainfo="$installed/share/metainfo/$app_id.metainfo.xml"
icon="$installed/share/icons/hicolor/scalable/apps/$app_id.svg"
for file in "$program" "$entry" "$metainfo" "$icon"; do
  [ -e "$file" ] || fail "not installed: ${file#"$dest"}"
done

desktop-file-validate "$entry" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo" >&2 || true
  fail "the AppStream record is not valid"
}
grep -qx "Icon=$app_id" "$entry" || fail "the desktop entry does not name the installed icon $app_id"
# Every action of the entry starts the installed program.
grep '^Exec=' "$entry" | grep -v -F "Exec=\"$prefix/bin/nova\"" && fail "an Exec line does not start $prefix/bin/nova"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/nova-install-check.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# The installed program, nothing of the build's environment, started from a folder of its own.
mkdir -p "$scratch/home" "$scratch/cwd"
output="$(cd "$scratch/cwd" && env -i HOME="$scratch/home" PATH=/usr/bin:/bin "$program" --check-environment 2>&1)" || {
  echo "$output" >&2
  fail "the installed program failed with --check-environment"
}
echo "$output" | grep -q "environment step done" || { echo "$output" >&2; fail "no environment report"; }
echo "$output" | grep -q "application folder $scratch/home/" || { echo "$output" >&2; fail "the folders are not under HOME"; }
echo "install check: $app_id installed under $prefix and started from $scratch/cwd"
