#!/usr/bin/env bash
# The include check against small trees: a clean one passes, and each break
# of the layering fails with its own complaint.
#   tests/layering/check_catches.sh scripts/check-includes.sh
set -uo pipefail
check=$(realpath "${1:?usage: check_catches.sh CHECK_SCRIPT}")
. "$(dirname "${BASH_SOURCE[0]}")/../support/suite.sh"
suite_begin include-check

# tree DIR: the folders and headers the cases include.
tree() {
  mkdir -p "$1"/src/program/{scenes,presentation,runtime,torus,driver} \
           "$1"/src/platform/{win32,media,test_hooks,host/headless}
  touch "$1"/src/platform/{win32_api.h,simd.h} "$1"/src/program/presentation/_display.h "$1"/src/program/scenes/TX.h \
        "$1"/src/program/runtime/_round.h "$1"/src/program/torus/TTorus.h \
        "$1"/src/program/driver/{_frameloop.h,_demo.h} \
        "$1"/src/platform/win32/{win32_windows.h,internal.h} "$1"/src/platform/media/sequencer.h \
        "$1"/src/platform/test_hooks/faults.h "$1"/src/platform/host/{host.h,pixel_format.h} \
        "$1"/src/platform/host/headless/headless_host.h
}

# expect NAME RESULT(pass|fail) FILE LINE [MESSAGE]: a tree whose FILE holds
# the clean includes and LINE; the check must give RESULT (and MESSAGE).
expect() {
  local name=$1 result=$2 file=$3 line=$4 message=${5:-} dir="$work/$1" out rc
  tree "$dir"
  printf '#include "platform/win32_api.h"\n#include "presentation/_display.h"\n#include "TX.h"\n#include "driver/_frameloop.h"\n' \
    >"$dir/src/program/scenes/TX.cpp"
  printf '#include "presentation/_display.h"\n#include "runtime/_round.h"\n' >"$dir/src/program/presentation/_display.cpp"
  printf '#include "host.h"\n#include "win32_windows.h"\n#include "sequencer.h"\n#include "faults.h"\n#include <cstdint>\n' \
    >"$dir/src/platform/win32/user32.cpp"
  printf '#include "win32_windows.h"\n#include "host.h"\n' >"$dir/src/platform/media/sequencer.cpp"
  printf '#include "host.h"\n#include "headless_host.h"\n' >"$dir/src/platform/host/headless/headless_host.cpp"
  [ -n "$line" ] && printf '%s\n' "$line" >>"$dir/$file"
  out=$(bash "$check" "$dir" 2>&1)
  rc=$?
  if [ "$result" = pass ] && [ $rc -ne 0 ]; then
    fail "$name: a clean tree was refused: $out"
  elif [ "$result" = fail ] && [ $rc -eq 0 ]; then
    fail "$name: '$line' in $file passed"
  elif [ "$result" = fail ] && ! grep -qF -- "$message" <<<"$out"; then
    fail "$name: expected '$message', got: $out"
  else
    ok "$name"
  fi
}

expect clean pass src/program/scenes/TX.cpp ''
expect scene-host-by-path fail src/program/scenes/TX.cpp '#include "platform/host/host.h"' 'platform/win32_api.h'
expect scene-host-by-name fail src/program/scenes/TX.cpp '#include "host.h"' 'not found'
expect scene-win32 fail src/program/scenes/TX.cpp '#include "platform/win32/internal.h"' 'platform/win32_api.h'
expect scene-torus fail src/program/scenes/TX.cpp '#include "torus/TTorus.h"' 'scenes sees only'
expect scene-driver fail src/program/scenes/TX.cpp '#include "driver/_demo.h"' 'scenes sees only'
expect presentation-scene fail src/program/presentation/_display.cpp '#include "scenes/TX.h"' 'presentation sees only'
expect runtime-presentation fail src/program/runtime/_round.h '#include "presentation/_display.h"' 'runtime sees only'
expect scene-climbs fail src/program/scenes/TX.cpp '#include "../presentation/_display.h"' "'..'"
expect scene-sdl fail src/program/scenes/TX.cpp '#include <SDL.h>' 'only through platform/win32_api.h'
expect scene-windows fail src/program/scenes/TX.cpp '#include <ddraw.h>' 'only through platform/win32_api.h'
expect scene-simd pass src/program/scenes/TX.cpp '#include "platform/simd.h"'
expect host-simd pass src/platform/host/headless/headless_host.cpp '#include "platform/simd.h"'
expect host-win32-api fail src/platform/host/headless/headless_host.cpp '#include "platform/win32_api.h"' 'a host includes nothing'
expect win32-pixel-format pass src/platform/win32/user32.cpp '#include "pixel_format.h"'
expect win32-headless fail src/platform/win32/user32.cpp '#include "headless/headless_host.h"' 'only host.h'
expect media-headless fail src/platform/media/sequencer.cpp '#include "headless/headless_host.h"' 'only host.h'
expect hooks-host fail src/platform/test_hooks/faults.h '#include "host.h"' 'not found'
expect host-win32 fail src/platform/host/headless/headless_host.cpp '#include "../../win32/internal.h"' "'..'"
expect spaced-include-climbs fail src/platform/host/headless/headless_host.cpp '# include "../host.h"' "'..'"
expect test-climbs fail src/program/scenes/TX.h '#include "../../../tests/support/harness.h"' "'..'"
suite_end
