#!/usr/bin/env bash
# Frame bodies of every scene, native and WebAssembly under Node, in one run:
# microseconds per frame of each scene's drawing alone and the ratio. The two
# builds run in turn three times and each keeps its fastest figure, so that a
# moment of load on the machine weighs on neither side alone.
#   bench/web/frame_bodies.sh [NATIVE_BUILD_DIR]   (default build/release; builds both)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${1:-$root/build/release}
bash "$root/web/build.sh" >/dev/null
cmake --build "$native" --target frame_bodies >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for depth in 16 32; do
  for turn in 1 2 3; do
    "$native/bench/web/frame_bodies" "$depth" >>"$out/native"
    (cd "$root/build/web/bench/web" && node frame_bodies.js "$depth") >>"$out/wasm"
  done
  echo "depth $depth: scene, native us, WebAssembly us, ratio"
  # Lines "scene frames microseconds"; the scenes in their first order.
  awk 'FNR == 1 { side++ }
       { if (!(($1, side) in best) || $3 < best[$1, side]) best[$1, side] = $3
         if (side == 1 && !seen[$1]++) order[n++] = $1 }
       END { for (i = 0; i < n; i++) { s = order[i]
               printf "  %-7s %8.1f %8.1f %6.2fx\n", s, best[s, 1], best[s, 2], best[s, 2] / best[s, 1] } }' \
    "$out/native" "$out/wasm"
  rm -f "$out/native" "$out/wasm"
done
