#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are missing.
# apt-get update runs only when something has to be installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v '^\s*#' "$here/debian-packages.txt" | awk 'NF {print $1}')
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# Dovecot is only a loopback test server started by the tests themselves: its package must not
# start a system service (on a systemd host it would listen on ports 143 and 993). A policy-rc.d
# that refuses every start holds during the install, and the unit is disabled afterwards. A
# policy-rc.d that was there before (container images ship one) is left as it is.
policy="${NOVA_POLICY_RC:-/usr/sbin/policy-rc.d}"
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  own_policy=1
fi
# The trap keeps the script's own exit status: only removing our policy file can change it.
restore_policy() {
  local rc=$?
  if [ "$own_policy" = 1 ]; then
    $sudo rm -f "$policy" || rc=1
  fi
  exit $rc
}
trap restore_policy EXIT

$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  $sudo systemctl disable --now dovecot.service >/dev/null 2>&1 || true
fi
