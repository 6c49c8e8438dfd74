#!/usr/bin/env bash
# The include check against small trees: a clean one passes, and each break
# of the layering fails with its own complaint.
#   tests/layering/check_catches.sh scripts/check-includes.sh
set -uo pipefail
check=$(realpath "${1:?usage: check_catches.sh CHECK_SCRIPT}")
work=$(mktemp -d /tmp/include-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

# tree DIR: the folders and headers the cases include.
tree() {
  mkdir -p "$1"/src/{scenes,presentation,platform/portable,platform/host/headless}
  touch "$1"/src/platform/win32_api.h "$1"/src/presentation/_display.h "$1"/src/scenes/TX.h \
        "$1"/src/platform/portable/{win32.h,internal.h} "$1"/src/platform/host/host.h \
        "$1"/src/platform/host/headless/headless_host.h
}

# expect NAME RESULT(pass|fail) FILE LINE [MESSAGE]: a tree whose FILE holds
# the clean includes and LINE; the check must give RESULT (and MESSAGE).
expect() {
  local name=$1 result=$2 file=$3 line=$4 message=${5:-} dir="$work/$1" out rc
  tree "$dir"
  printf '#include "platform/win32_api.h"\n#include "presentation/_display.h"\n#include "TX.h"\n' \
    >"$dir/src/scenes/TX.cpp"
  printf '#include "host.h"\n#include "win32.h"\n#include <cstdint>\n' >"$dir/src/platform/portable/user32.cpp"
  printf '#include "host.h"\n#include "headless_host.h"\n' >"$dir/src/platform/host/headless/headless_host.cpp"
  [ -n "$line" ] && printf '%s\n' "$line" >>"$dir/$file"
  out=$(bash "$check" "$dir" 2>&1)
  rc=$?
  if [ "$result" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: $name: a clean tree was refused: $out"; failed=1
  elif [ "$result" = fail ] && [ $rc -eq 0 ]; then
    echo "FAIL: $name: '$line' in $file passed"; failed=1
  elif [ "$result" = fail ] && ! grep -qF -- "$message" <<<"$out"; then
    echo "FAIL: $name: expected '$message', got: $out"; failed=1
  else
    echo "ok: $name"
  fi
}

expect clean pass src/scenes/TX.cpp ''
expect scene-host-by-path fail src/scenes/TX.cpp '#include "platform/host/host.h"' 'platform/win32_api.h'
expect scene-host-by-name fail src/scenes/TX.cpp '#include "host.h"' 'not found'
expect scene-portable fail src/scenes/TX.cpp '#include "platform/portable/internal.h"' 'platform/win32_api.h'
expect scene-climbs fail src/scenes/TX.cpp '#include "../presentation/_display.h"' "'..'"
expect scene-sdl fail src/scenes/TX.cpp '#include <SDL.h>' 'only through platform/win32_api.h'
expect scene-windows fail src/scenes/TX.cpp '#include <ddraw.h>' 'only through platform/win32_api.h'
expect portable-headless fail src/platform/portable/user32.cpp '#include "headless/headless_host.h"' 'only host.h'
expect host-portable fail src/platform/host/headless/headless_host.cpp '#include "../../portable/internal.h"' "'..'"
expect spaced-include-climbs fail src/platform/host/headless/headless_host.cpp '# include "../host.h"' "'..'"
expect test-climbs fail src/scenes/TX.h '#include "../../tests/support/harness.h"' "'..'"
exit $failed
