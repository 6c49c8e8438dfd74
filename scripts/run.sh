#!/usr/bin/env bash
# Builds the demonstration and runs it in a window. Without a display it
# renders a few frames of every scene headless instead and says where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target demo demo-render

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # music.mid is opened by its bare name, next to the program. The program
  # ends with 1 only when it found no display to open its window on.
  status=0
  (cd build/release/src && ./demo) || status=$?
  [ "$status" -eq 1 ] || exit "$status"
fi

out="$root/build/render"
echo "No display to open the window on: rendering headless instead."
for scene in bump bars blobs torus tunnel; do
  build/release/tools/render/demo-render --scene "$scene" --frames 1,60,300,900 --depth 32 --out "$out"
done
echo "Frames written to $out (<scene>-<frame>.png)."
