#!/usr/bin/env bash
# Uploads a tree of many small files to a local pyftpdlib server twice: once through the
# headless host (site_save, then one upload job of the whole site) and once with lftp's
# "mirror -R", and prints the wall time of each and the host's peak memory.
#
#   bench/upload_many.sh [build-folder] [files]     (defaults: build, 2000)
#
# The host keeps the site's password in the keyring, so the run happens inside a private
# D-Bus session with an unlocked keyring (scripts/with-keyring.sh). Not run by CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inside" ]; then
  exec dbus-run-session -- bash "$top/scripts/with-keyring.sh" bash "$0" --inside "$@"
fi
shift
build=$(cd "${1:-$top/build}" && pwd)
files=${2:-2000}
host_bin="$build/stagekeeper-host"
[ -x "$host_bin" ] || { echo "no $host_bin; build the project first" >&2; exit 1; }
command -v lftp >/dev/null || { echo "lftp is missing; run scripts/setup" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The tree: $files files of 1 to 4 KiB in folders of 100.
/usr/bin/python3 - "$work/site" "$files" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "d%03d" % (i // 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.txt" % i), "wb") as f:
        f.write(b"x" * (1024 + (i * 37) % 3072))
PY

mkdir -p "$work/home/sk" "$work/home/lftp" "$work/xdg"
/usr/bin/python3 "$top/tests/fixtures/ftp_server.py" --home "$work/home" --user bench \
  --password bench-pass >"$work/server.out" 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do grep -q '^PORT' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$work/server.out")
[ -n "$port" ] || { echo "the FTP server did not start" >&2; exit 1; }

# Four connections: the job runs at most three transfers at once (one stays for browsing),
# so lftp gets three as well.
site="{\"id\":\"bench\",\"name\":\"Bench\",\"host\":\"127.0.0.1\",\"port\":$port,\"user\":\"bench\","
site+="\"passive\":true,\"remotePath\":\"/sk\",\"connections\":4,\"localPath\":\"$work/site\"}"
printf '%s\n%s\n' \
  "{\"id\":1,\"cmd\":\"site_save\",\"args\":{\"site\":$site,\"password\":\"bench-pass\"}}" \
  '{"id":2,"cmd":"upload","args":{"siteId":"bench","rels":[""]}}' >"$work/input"

now() { date +%s.%N; }
start=$(now)
XDG_DATA_HOME="$work/xdg" /usr/bin/time -f '%M' -o "$work/rss" "$host_bin" <"$work/input" \
  >"$work/host.out"
host_time=$(awk "BEGIN { print $(now) - $start }")
final=$(grep '"event":"job"' "$work/host.out" | tail -1)

start=$(now)
lftp -u bench,bench-pass -p "$port" 127.0.0.1 \
  -e "set ftp:passive-mode on; set cmd:fail-exit yes; mirror -R --parallel=3 $work/site /lftp; quit" \
  >/dev/null
lftp_time=$(awk "BEGIN { print $(now) - $start }")

echo "files:               $files"
echo "host upload job:     ${host_time} s (peak RSS $(cat "$work/rss") KiB)"
echo "lftp mirror -R:      ${lftp_time} s"
echo "host's last event:   $final"
echo "uploaded (host/lftp): $(find "$work/home/sk" -type f | wc -l) / $(find "$work/home/lftp" -type f | wc -l)"
