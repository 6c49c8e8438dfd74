#!/usr/bin/env bash
# Installs the page's npm packages as web/package-lock.json pins them, its
# output in build/logs/npm-web.log: one line on the terminal, and the log's
# last lines if it fails.
#   web/npm-ci.sh            the synthesizer and the browser tests' driver
#   web/npm-ci.sh --omit=dev the synthesizer only (what the page itself needs)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what="synthesizer, browser driver"
[ "${1:-}" = --omit=dev ] && what="synthesizer"
command -v npm >/dev/null || bash "$root/scripts/install-packages.sh" "$root/web/npm.txt" ||
  { echo "cannot install npm (web/npm.txt)"; exit 1; }
mkdir -p "$root/build/logs"
log=$root/build/logs/npm-web.log
echo "installing the page's npm packages ($what): log in ${log#"$root"/}"
if ! (cd "$root/web" && npm ci --no-audit --no-fund "$@") >"$log" 2>&1; then
  # npm's first error line after its code says why; a usage text may fill the tail.
  echo "npm ci failed in web/: $(grep -E '^npm (error|ERR!) ' "$log" | grep -v -m1 -E ' code ' || echo "no error line")"
  echo "the end of ${log#"$root"/}:"
  tail -n 20 "$log"
  exit 1
fi
