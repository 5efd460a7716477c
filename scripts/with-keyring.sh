#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring of its own. Call inside dbus-run-session.
# The keyring lives in a temporary XDG_DATA_HOME that is removed afterwards.
set -euo pipefail
keyring_home=$(mktemp -d /tmp/sk-keyring.XXXXXX)
export XDG_DATA_HOME="$keyring_home/data"
export XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
keyring_pid=$(pgrep -n -u "$(id -u)" gnome-keyring-d || true)
cleanup() {
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null || true
  rm -rf "$keyring_home"
}
trap cleanup EXIT
"$@"
