#!/usr/bin/env bash
# Frame bodies of every scene, native and WebAssembly under Node, in one run:
# microseconds per frame of each scene's drawing alone and the ratio.
#   bench/web/frame_bodies.sh [NATIVE_BUILD_DIR]   (default build/release; builds both)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${1:-$root/build/release}
bash "$root/web/build.sh" >/dev/null
cmake --build "$native" --target frame_bodies >/dev/null
for depth in 16 32; do
  "$native/bench/web/frame_bodies" "$depth" >/tmp/frame_bodies_native.$$
  (cd "$root/build/web/web" && node frame_bodies.js "$depth") >/tmp/frame_bodies_wasm.$$
  echo "depth $depth: scene, native us, WebAssembly us, ratio"
  paste -d ' ' /tmp/frame_bodies_native.$$ /tmp/frame_bodies_wasm.$$ |
    awk '{ printf "  %-7s %8.1f %8.1f %6.2fx\n", $1, $3, $6, $6 / $3 }'
done
rm -f /tmp/frame_bodies_native.$$ /tmp/frame_bodies_wasm.$$
