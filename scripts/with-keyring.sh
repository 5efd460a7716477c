#!/usr/bin/env bash
# Runs a command against a private, unlocked gnome-keyring on a private D-Bus session bus, so
# tests never touch the user's own keyring. Usage: with-keyring.sh COMMAND [ARG...]
# The keyring lives in a temporary XDG_DATA_HOME that is removed afterwards; the daemon is
# stopped by its pid. Exits with the command's status, or 1 when the keyring cannot be set up.
# Works without a display or a terminal (CI), as root or as a user.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

# Always a bus of our own, even when called inside dbus-run-session already: a daemon on the
# user's bus would serve, or fight over, the user's real keyring. The marker holds the pid of
# the dbus-run-session we exec into, which is the parent of the second run.
if [ "${SK_KEYRING_BUS_PID:-}" != "$PPID" ]; then
  export SK_KEYRING_BUS_PID=$$
  exec dbus-run-session -- bash "$0" "$@"
fi
unset SK_KEYRING_BUS_PID

keyring_home=$(mktemp -d "${TMPDIR:-/tmp}/sk-keyring.XXXXXX")
keyring_pid=""
cleanup() {
  if [ -n "$keyring_pid" ]; then
    kill "$keyring_pid" 2>/dev/null || true
    wait "$keyring_pid" 2>/dev/null || true
  fi
  rm -rf "$keyring_home"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

setup_failed() {
  echo "with-keyring: $1" >&2
  if [ -s "$keyring_home/daemon.log" ]; then
    sed 's/^/with-keyring: daemon: /' "$keyring_home/daemon.log" >&2
  fi
  exit 1
}

export XDG_DATA_HOME="$keyring_home/data"
export XDG_RUNTIME_DIR="$keyring_home/run"
export XDG_CACHE_HOME="$keyring_home/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# Nothing may pick libsecret's file backend instead of the daemon.
unset SECRET_BACKEND

# --unlock reads the password from stdin and creates the "login" collection with it when
# there is none; the daemon makes it the default collection, unlocked, with no prompt.
printf '%s' "stagekeeper-test" |
  gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$keyring_home/daemon.log" 2>&1 &
keyring_pid=$!

# Wait (at most 10 s) until our daemon owns the Secret Service name on the private bus.
bus_call() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    "org.freedesktop.DBus.$1" string:org.freedesktop.secrets 2>/dev/null
}
for _ in $(seq 100); do
  kill -0 "$keyring_pid" 2>/dev/null || setup_failed "gnome-keyring-daemon exited at start"
  [[ "$(bus_call NameHasOwner || true)" == *"boolean true"* ]] && break
  sleep 0.1
done
owner_pid=$(bus_call GetConnectionUnixProcessID | awk '{print $2}' || true)
[ "$owner_pid" = "$keyring_pid" ] ||
  setup_failed "org.freedesktop.secrets is not served by our daemon (owner '${owner_pid}')"

# Prove the default collection takes, gives back and drops an item without a prompt.
probe=(sk-keyring-probe "$keyring_pid")
printf 'probe' | timeout 10 secret-tool store --label=probe "${probe[@]}" ||
  setup_failed "cannot store into the default collection"
[ "$(timeout 10 secret-tool lookup "${probe[@]}")" = "probe" ] ||
  setup_failed "cannot read back from the default collection"
timeout 10 secret-tool clear "${probe[@]}" || setup_failed "cannot clear an item"

# Tells the tests they run against this keyring; without it they refuse to touch one.
export STAGEKEEPER_TEST_KEYRING=1
status=0
"$@" || status=$?
exit "$status"
