#!/usr/bin/env bash
# Builds the demonstration and runs it in a window. Without a display it
# records the whole run headless, to a video with its music, and says where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh
mkdir -p build/logs
echo "building the program and its recorder on $(nproc) cores (log: build/logs/run-build.log)"
if ! { cmake --preset release && cmake --build --preset release -j "$(nproc)" --target demo demo-render; } \
  >build/logs/run-build.log 2>&1; then
  echo "the build failed; the end of build/logs/run-build.log:"
  tail -20 build/logs/run-build.log | sed 's/^/  /'
  exit 1
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # music.mid is opened by its bare name, next to the program. The program
  # ends with 1 only when it found no display to open its window on.
  status=0
  (cd build/release/src && ./demo) || status=$?
  [ "$status" -eq 1 ] || exit "$status"
fi

video="$root/build/demo.mp4"
echo "No display to open the window on: recording the whole run instead."
# From its own folder, where music.mid lies beside it.
(cd build/release/tools/render && ./demo-render --all --out "$video")
echo "The demonstration with its music: $video"
