# Sourced by the session scripts (gui-session.sh, eds-session.sh): the private folders of a session
# in a scratch folder, and the end of what the session's bus started.

# private_folders SCRATCH [keep-home]: HOME and the XDG folders inside SCRATCH (with keep-home the
# caller's HOME and XDG folders stay), and the session's runtime folder there in any case.
private_folders() {
  local scratch="$1"
  if [ "${2:-}" != keep-home ]; then
    export HOME="$scratch/home"
    export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  fi
  export XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
}

# end_session_services SCRATCH: services the session's bus started (the portals, the settings
# store, the address book) outlive the bus. They are ended here, found by the session's runtime
# folder in their environment, and the document portal's mount in that folder is taken away, so
# that the scratch folder can go.
end_session_services() {
  local runtime="$1/runtime" environ pid
  # One grep reads every process's environment (NUL-separated) and names those of this session.
  for environ in $(grep -lzxF "XDG_RUNTIME_DIR=$runtime" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    [ "$pid" = "$$" ] || kill "$pid" 2>/dev/null || true
  done
  if mountpoint -q "$runtime/doc" 2>/dev/null; then
    fusermount3 -uz "$runtime/doc" 2>/dev/null || umount -l "$runtime/doc" 2>/dev/null || true
  fi
}
