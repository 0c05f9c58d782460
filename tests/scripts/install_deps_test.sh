#!/usr/bin/env bash
# scripts/install-deps.sh against stand-in apt tools: whether or not a policy-rc.d was there
# before, a successful install exits 0, a failed one does not, the policy file holds during the
# install, ours is removed afterwards and one that was there before is left untouched.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
bin="$scratch/bin"
mkdir -p "$bin"
# Every package is missing; apt-get records whether the policy refused service starts and
# fails when asked to.
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
if [ "$1" = install ]; then
  if [ -x "$NOVA_POLICY_RC" ]; then "$NOVA_POLICY_RC" dovecot start; echo "policy:$?" >>"$APT_LOG"; fi
  [ -n "${APT_FAIL:-}" ] && exit 100
fi
exit 0
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
cat >"$bin/systemctl" <<'STUB'
#!/bin/sh
exit 0
STUB
chmod +x "$bin"/*

failures=0
check() {  # check <description> <condition...>
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

run_case() {  # run_case <name> <pre-existing policy: 0|1> <apt fails: 0|1>
  local name="$1" existing="$2" fail="$3"
  local dir="$scratch/$name"
  mkdir -p "$dir"
  export NOVA_POLICY_RC="$dir/policy-rc.d" APT_LOG="$dir/apt.log"
  : >"$APT_LOG"
  if [ "$existing" = 1 ]; then
    printf '#!/bin/sh\n# the image'"'"'s own\nexit 101\n' >"$NOVA_POLICY_RC"
    chmod 755 "$NOVA_POLICY_RC"
    cp "$NOVA_POLICY_RC" "$dir/before"
  fi
  local rc=0
  APT_FAIL=$([ "$fail" = 1 ] && echo 1) PATH="$bin:$PATH" "$root/scripts/install-deps.sh" >"$dir/out" 2>&1 || rc=$?
  if [ "$fail" = 1 ]; then
    check "$name: a failed install fails the script" [ "$rc" -ne 0 ]
  else
    check "$name: exits 0 (got $rc)" [ "$rc" -eq 0 ]
  fi
  check "$name: service starts were refused during the install" grep -qx 'policy:101' "$APT_LOG"
  if [ "$existing" = 1 ]; then
    check "$name: the existing policy-rc.d is untouched" cmp -s "$dir/before" "$NOVA_POLICY_RC"
  else
    check "$name: our policy-rc.d is removed" [ ! -e "$NOVA_POLICY_RC" ]
  fi
}

run_case fresh-host 0 0
run_case image-with-policy 1 0
run_case fresh-host-apt-fails 0 1
run_case image-with-policy-apt-fails 1 1
[ "$failures" -eq 0 ]
