#!/usr/bin/env bash
# Installs the Debian packages listed in the given files (default:
# scripts/packages.txt) that are not installed yet, as root or through sudo.
# The terminal gets one line saying what is installed and for what; apt's
# own output goes to build/logs/install.log, whose last lines are shown when
# the install fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=("$root/scripts/packages.txt")

# What a list is for, from where it lies.
purpose() {
  local rel
  rel=$(realpath --relative-to="$root" "$1")
  case $rel in
    scripts/*) echo "building the program" ;;
    web/npm.txt) echo "the browser build (npm)" ;;
    web/*) echo "the browser build" ;;
    tests/*/*) rel=${rel#tests/}; echo "the ${rel%%/*} suite" ;;
    *) echo "$rel" ;;
  esac
}

missing=()
whom=()
for list in "${lists[@]}"; do
  found=0
  while read -r pkg; do
    pkg=${pkg%%#*}
    pkg=$(echo "$pkg" | tr -d '[:space:]')
    [ -n "$pkg" ] || continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
      found=1
    fi
  done <"$list"
  [ "$found" -eq 0 ] || whom+=("$(purpose "$list")")
done
[ ${#missing[@]} -gt 0 ] || exit 0

logs=$root/build/logs
mkdir -p "$logs"
log=$logs/install.log
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
  command -v sudo >/dev/null || {
    echo "cannot install ${missing[*]}: not root, and there is no sudo; run this as root" >&2
    exit 1
  }
fi
what=$(IFS=,; echo "${whom[*]}" | sed 's/,/, /g')
echo "installing for $what: ${missing[*]} (with what they need; log: build/logs/install.log)"
{
  echo "== $(date -u '+%F %T') for $what: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q &&
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
} >>"$log" 2>&1 || {
  status=$?
  echo "the install failed (exit $status); the end of build/logs/install.log:"
  tail -20 "$log" | sed 's/^/  /'
  exit "$status"
}
