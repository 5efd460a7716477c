#!/usr/bin/env bash
# Installs the page's packages from web/package-lock.json, only when the lock file changed
# since the last install (the stamp holds a copy of it). Several build folders share
# web/node_modules, so the install runs under a lock.
set -euo pipefail
web=$(cd "$(dirname "$0")/../web" && pwd)
stamp="$web/node_modules/.setup-stamp"
mkdir -p "$web/.svelte-kit"
exec 9>"$web/.svelte-kit/install.lock"
flock -w 600 9
if [ -f "$stamp" ] && cmp -s "$web/package-lock.json" "$stamp"; then
  exit 0
fi
cd "$web"
npm ci --no-audit --no-fund --loglevel=error
cp "$web/package-lock.json" "$stamp"
