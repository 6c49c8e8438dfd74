#!/usr/bin/env bash
# Checks the include lines against the layers:
#   - no include path climbs with "..";
#   - system code (src/driver, presentation, music, scenes, torus, runtime)
#     includes its own units and, of the platform, platform/win32_api.h only:
#     nothing of our Win32 layer, of a host, of SDL, FluidSynth, X11 or the
#     Windows headers themselves;
#   - our Win32 layer (src/platform/portable) includes its own headers and,
#     of the hosts, host.h only;
#   - a host (src/platform/host/*/) includes nothing of our layer or of the
#     system code.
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

# layer FILE: sets LAYER to system, portable, host, api or other.
layer() {
  case $1 in
    src/driver/* | src/presentation/* | src/music/* | src/scenes/* | src/torus/* | src/runtime/*) LAYER=system ;;
    src/platform/portable/*) LAYER=portable ;;
    src/platform/host/host.h) LAYER=seam ;;
    src/platform/host/*/*) LAYER=host ;;
    src/platform/win32_api.h) LAYER=api ;;
    *) LAYER=other ;;
  esac
}

check_line() {
  local file=$1 line=$2 included=$3 kind name
  kind=${included:0:1}
  name=${included:1:${#included}-2}
  case /$name/ in
    */../*) complain "$file" "$line" "$included" "climbs out of its folder with '..'"; return ;;
  esac
  case $LAYER in
    system)
      if [ "$kind" = '<' ]; then
        case $name in
          SDL* | fluidsynth* | X11/* | windows.h | ddraw.h | mmsystem.h)
            complain "$file" "$line" "$included" "system code reaches the platform only through platform/win32_api.h" ;;
        esac
        return
      fi
      resolve "$file" "$name" src
      case $TARGET in
        "") complain "$file" "$line" "$included" "not found in the file's folder or src/" ;;
        src/platform/win32_api.h) ;;
        src/platform/* | tools/* | tests/* | bench/*)
          complain "$file" "$line" "$included" "system code includes of the platform only platform/win32_api.h" ;;
      esac
      ;;
    portable)
      [ "$kind" = '<' ] && return
      resolve "$file" "$name" src/platform/host
      case $TARGET in
        "") complain "$file" "$line" "$included" "not found in our layer's folder or beside host.h" ;;
        src/platform/portable/* | src/platform/host/host.h) ;;
        *) complain "$file" "$line" "$included" "our Win32 layer includes of a host only host.h" ;;
      esac
      ;;
    host)
      [ "$kind" = '<' ] && return
      resolve "$file" "$name" src/platform/host src/platform/host/stretch
      case $TARGET in
        "") complain "$file" "$line" "$included" "not found in the host's folder or beside host.h" ;;
        src/platform/host/*) ;;
        *) complain "$file" "$line" "$included" "a host includes nothing of our layer or the system code" ;;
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
