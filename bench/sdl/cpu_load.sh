#!/usr/bin/env bash
# Processor load of the real demonstration in a window, paced by the
# vertical blank: Xvfb at 1920x1080x24 with openbox, the demo windowed
# (640 x 360), its processor time read from /proc/PID/stat once a second.
#
#   bench/sdl/cpu_load.sh BUILD_DIR          the first scene, 12 s
#   bench/sdl/cpu_load.sh BUILD_DIR --all    the whole run, second by second
#
# Prints the load as a percentage of one core. Needs xvfb, openbox, xprop, xdotool.
set -uo pipefail
build=$(cd "${1:?usage: bench/sdl/cpu_load.sh BUILD_DIR [--all]}" && pwd)
all=${2:-}
demo=$build/src/demo
[ -x "$demo" ] || { echo "no demo at $demo"; exit 1; }
for tool in Xvfb openbox xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

. "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/suite.sh"
begin_work cpu-load

start_screen 1920x1080x24 MAIN || exit 1
export DISPLAY=$SCREEN_MAIN

(cd "$(dirname "$demo")" && exec "$demo") >/dev/null 2>&1 &
pid=$!
started+=($pid)
xdotool search --sync --onlyvisible --name '^DirectDraw Demo' >/dev/null
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null; }

if [ "$all" = --all ]; then
  echo "second  load (% of one core)"
  s=0
  last=$(ticks)
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    now=$(ticks) || break
    [ -n "$now" ] || break
    s=$((s + 1))
    echo "$s $(((now - last) * 100 / hz))"
    last=$now
  done
  exit 0
fi

sleep 2
t0=$(ticks)
start=$(date +%s%N)
sleep 12
t1=$(ticks)
took=$((($(date +%s%N) - start) / 1000000))
xdotool key Escape
echo "first scene, windowed 640x360 on 1920x1080x24, vsync-paced: $(((t1 - t0) * 1000 * 1000 / hz / took / 10)).$(((t1 - t0) * 1000 * 1000 / hz / took % 10)) % of one core ($((t1 - t0)) ticks in $took ms)"
