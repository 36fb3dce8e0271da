#!/usr/bin/env bash
# The browser tests' set-up: the web build (bash scripts/web) and playwright-core from the lock
# file (npm ci; it drives the system's chromium, it downloads no browser). Says in one line why,
# and exits 77 (skipped), when emcc, chromium or npm is missing.
#   prepare.sh SOURCE_DIR
set -euo pipefail
src=$1
for tool in emcc chromium node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "web tests skipped: $tool not found (bash scripts/setup --test installs it)"
    exit 77
  fi
done
cd "$src/tests/web"
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.lock-installed; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.lock-installed
fi
cd "$src"
bash scripts/web | tail -n 1
