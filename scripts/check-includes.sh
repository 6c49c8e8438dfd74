#!/usr/bin/env bash
# Checks the include lines against the layers:
#   - no include path climbs with "..";
#   - the program (src/program/<layer>) includes its own units, those of the
#     layers below it (runtime; presentation and music; scenes and torus,
#     which also see the driver's frame loop; the driver, which sees all),
#     and of the platform only platform/win32_api.h and platform/simd.h
#     (the target's own headers, or ours in their place): nothing of our
#     Win32 layer, of a host, of SDL, FluidSynth, X11 or the Windows headers;
#   - our Win32 layer (src/platform/win32) includes its own headers, the
#     media and test-hook folders and, of the hosts, only the seam (host.h
#     and pixel_format.h); the media (src/platform/media) its own, our Win32
#     declarations and the seam; the test hooks (src/platform/test_hooks)
#     only their own;
#   - a host (src/platform/host/*/) includes its own folder, the seam, the
#     stretch and platform/simd.h: nothing of our layer or of the program.
# A quoted include is resolved as the compiler does for that layer: the
# including file's folder first, then the layer's include folders.
#
#   scripts/check-includes.sh [ROOT]     exits 1 and names each bad line
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
bad=0

complain() {
  echo "$1:$2: #include $3: $4"
  bad=1
}

# resolve FILE NAME FOLDER...: sets TARGET to the tree path that
# `#include "NAME"` in FILE opens, or to nothing. NAME holds no "..", so the
# joined path is already the tree's own.
resolve() {
  local file=$1 name=$2 dir
  shift 2
  TARGET=
  for dir in "${file%/*}" "$@"; do
    if [ -f "$dir/$name" ]; then
      TARGET=$dir/$name
      return
    fi
  done
}

# The layers each program layer may include, by folder (a lone header where
# only that one is allowed).
declare -A BELOW=(
  [runtime]="runtime"
  [presentation]="presentation runtime"
  [music]="music runtime"
  [scenes]="scenes presentation runtime driver/_frameloop.h"
  [torus]="torus presentation runtime driver/_frameloop.h"
  [driver]="driver scenes torus music presentation runtime"
)

# layer FILE: sets LAYER to program, win32, media, hooks, seam, host, api or
# other, and UNIT to the program layer's folder.
layer() {
  UNIT=
  case $1 in
    src/program/*/*) LAYER=program; UNIT=${1#src/program/}; UNIT=${UNIT%%/*} ;;
    src/platform/win32/*) LAYER=win32 ;;
    src/platform/media/*) LAYER=media ;;
    src/platform/test_hooks/*) LAYER=hooks ;;
    src/platform/host/host.h) LAYER=seam ;;
    src/platform/host/*/*) LAYER=host ;;
    src/platform/win32_api.h) LAYER=api ;;
    *) LAYER=other ;;
  esac
}

# allowed UNIT TARGET: whether program layer UNIT may include TARGET.
allowed() {
  local below
  for below in ${BELOW[$1]:-}; do
    case $below in
      *.h) [ "$2" = "src/program/$below" ] && return 0 ;;
      *) case $2 in src/program/$below/*) return 0 ;; esac ;;
    esac
  done
  return 1
}

check_line() {
  local file=$1 line=$2 included=$3 kind name
  kind=${included:0:1}
  name=${included:1:${#included}-2}
  case /$name/ in
    */../*) complain "$file" "$line" "$included" "climbs out of its folder with '..'"; return ;;
  esac
  case $LAYER in
    program)
      if [ "$kind" = '<' ]; then
        case $name in
          SDL* | fluidsynth* | X11/* | windows.h | ddraw.h | mmsystem.h)
            complain "$file" "$line" "$included" "the program reaches the platform only through platform/win32_api.h" ;;
        esac
        return
      fi
      resolve "$file" "$name" src/program src
      case $TARGET in
        "") complain "$file" "$line" "$included" "not found in the file's folder, src/program or src/" ;;
        src/platform/win32_api.h | src/platform/simd.h) ;;
        src/program/*)
          allowed "$UNIT" "$TARGET" ||
            complain "$file" "$line" "$included" "$UNIT sees only ${BELOW[$UNIT]:-its own folder}" ;;
        *) complain "$file" "$line" "$included" "the program includes of the platform only platform/win32_api.h and platform/simd.h" ;;
      esac
      ;;
    win32 | media | hooks)
      [ "$kind" = '<' ] && return
      local -a roots
      case $LAYER in
        win32) roots=(src/platform/win32 src/platform/media src/platform/test_hooks src/platform/host) ;;
        media) roots=(src/platform/media src/platform/win32 src/platform/host) ;;
        hooks) roots=(src/platform/test_hooks) ;;
      esac
      resolve "$file" "$name" "${roots[@]}"
      case $TARGET in
        "") complain "$file" "$line" "$included" "not found in the folders $LAYER sees" ;;
        src/platform/host/host.h | src/platform/host/pixel_format.h) [ $LAYER != hooks ] ||
          complain "$file" "$line" "$included" "the test hooks include only their own headers" ;;
        src/platform/host/*) complain "$file" "$line" "$included" "our Win32 layer includes of a host only host.h and pixel_format.h" ;;
        src/platform/win32/* | src/platform/media/* | src/platform/test_hooks/*) ;;
        *) complain "$file" "$line" "$included" "our Win32 layer includes nothing of the program, tools or tests" ;;
      esac
      ;;
    host)
      [ "$kind" = '<' ] && return
      resolve "$file" "$name" src/platform/host src/platform/host/stretch src
      case $TARGET in
        "") complain "$file" "$line" "$included" "not found in the host's folder or beside host.h" ;;
        src/platform/host/* | src/platform/simd.h) ;;
        *) complain "$file" "$line" "$included" "a host includes nothing of our layer or the program" ;;
      esac
      ;;
  esac
}

# One grep over the tree: "FILE:LINE:#include ..." for every include line.
while IFS=: read -r file line text; do
  [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\<\"][^\>\"]+[\>\"]) ]] || continue
  layer "$file"
  check_line "$file" "$line" "${BASH_REMATCH[1]}"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' --include='*.h' --include='*.cpp' --include='*.c' \
           src tools tests bench 2>/dev/null)

if [ $bad -ne 0 ]; then
  echo "include lines break the layering (see HACKING.md)"
  exit 1
fi
echo "include lines keep the layering"
