#!/usr/bin/env bash
# Processor use of the real demonstration, scene by scene, windowed (640 x 360
# on Xvfb 1920x1080x24 with openbox), once with an audio device (SDL's dummy
# output, which pulls the music as a sound card does) and once without one
# (no synthesizer then). For each scene: the program's own thread and the
# whole process (the synthesizer's thread included), as % of one core, over
# 15.5 s in the middle of the scene.
#
#   bench/sdl/scene_load.sh BUILD_DIR        about three minutes
#
# Needs Xvfb, openbox, xprop and xdotool (tests/x11/run.sh installs them).
set -uo pipefail
build=$(cd "${1:?usage: bench/sdl/scene_load.sh BUILD_DIR}" && pwd)
demo=$build/src/demo
[ -x "$demo" ] || { echo "no demo at $demo"; exit 1; }
for tool in Xvfb openbox xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

. "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/suite.sh"
begin_work scene-load

start_screen 1920x1080x24 MAIN || exit 1
export DISPLAY=$SCREEN_MAIN

hz=$(getconf CLK_TCK)
# ticks FILE: user + system clock ticks in a /proc stat file.
ticks() { awk '{print $14 + $15}' "$1" 2>/dev/null; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
scenes=(bump bars blobs torus tunnel)
scene_ms=17033  # a scene's 17 s and its closing frames at 60 Hz

for audio in dummy none; do
  driver=$audio
  [ "$audio" = none ] && driver=nonesuch
  (cd "$(dirname "$demo")" && SDL_AUDIODRIVER=$driver exec "$demo") >/dev/null 2>&1 &
  pid=$!
  started+=($pid)
  xdotool search --sync --onlyvisible --name '^DirectDraw Demo' >/dev/null
  start=$(now_ms)
  echo "audio: $audio"
  printf '%-8s %10s %10s\n' scene thread process
  for i in 0 1 2 3 4; do
    from=$((start + i * scene_ms + 700))
    while [ "$(now_ms)" -lt "$from" ]; do sleep 0.05; done
    t0=$(ticks "/proc/$pid/task/$pid/stat"); p0=$(ticks "/proc/$pid/stat"); m0=$(now_ms)
    sleep 15.5
    t1=$(ticks "/proc/$pid/task/$pid/stat"); p1=$(ticks "/proc/$pid/stat"); m1=$(now_ms)
    [ -n "$t1" ] || { echo "the demo ended early"; break; }
    span=$((m1 - m0))
    thread=$(((t1 - t0) * 100000 * 10 / hz / span))
    process=$(((p1 - p0) * 100000 * 10 / hz / span))
    printf '%-8s %8d.%d %% %8d.%d %%\n' "${scenes[$i]}" $((thread / 10)) $((thread % 10)) $((process / 10)) $((process % 10))
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
