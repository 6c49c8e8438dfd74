# The X11 suite's helpers, sourced by run.sh: the program started and ended,
# the host test, and the exact picture check. The screens, the geometry and
# the screenshots are tests/support/suite.sh's.

# launch DISPLAY TAG: starts the demo in its own folder (music.mid lies there);
# sets PID and WID (its window), or fails.
launch() {
  local display=$1 tag=$2
  (cd "$(dirname "$demo")" && DISPLAY=$display exec "$demo") >"$work/demo.$tag.log" 2>&1 &
  PID=$!
  started+=($PID)
  WID=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name "$title_regex" 2>/dev/null | head -1)
  if [ -z "$WID" ]; then
    fail "$tag: no window titled \"$title\" within 15 s; demo said: $(tail -3 "$work/demo.$tag.log")"
    return 1
  fi
}

# cpu_ticks PID: processor time used so far by the whole process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

# wait_exit PID SECONDS: waits for the process; sets CODE (124 if it did not end).
wait_exit() {
  local pid=$1 limit=$2
  for _ in $(seq $((limit * 20))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    CODE=124
    return
  fi
  wait "$pid"
  CODE=$?
}

# escape_ends NAME PID T0 LIMIT [LOG]: the program PID, sent Escape at T0
# (date +%s%N), ends within a second with exit code 0 (waiting up to LIMIT
# seconds to tell what it did instead); LOG gives its last words on failure.
escape_ends() {
  local name=$1 pid=$2 t0=$3 limit=$4 log=${5:-} ms
  wait_exit "$pid" "$limit"
  ms=$((($(date +%s%N) - t0) / 1000000))
  if [ "$CODE" = 0 ] && [ "$ms" -lt 1000 ]; then
    ok "$name: Escape ends it in $ms ms, exit code 0"
  else
    fail "$name: Escape: exit code $CODE after $ms ms (want 0 within 1000 ms)${log:+; demo said: $(tail -2 "$log")}"
  fi
}


# client_picture SCREEN_W SCREEN_H "X Y W H" DEPTH SHOT: the rectangle of the
# raw screenshot shows a bump frame of the reference frames at DEPTH,
# stretched and letterboxed as the display does it, exactly (shots.py).
client_picture() {
  python3 "$here/shots.py" picture "$5" "$1" "$2" $3 "$4" "$work/ref$4"
}

# check_client_picture DISPLAY TAG SCREEN_W SCREEN_H DEPTH: one of three
# screenshots shows a bump frame in the client area (CLIENT), since one may
# catch the window between two presents. A failure keeps the last shot in
# BUILD/x11-TAG.png.
check_client_picture() {
  local display=$1 tag=$2 sw=$3 sh=$4 depth=$5
  shots "$display" "$work/$tag-"{1,2,3}.rgb
  check_picture "$tag" "$work/$tag-"{1,2,3}.rgb -- client_picture "$sw" "$sh" "$CLIENT" "$depth" && return 0
  convert -size "${sw}x${sh}" -depth 8 "rgb:$work/$tag-3.rgb" "$build/x11-$tag.png" 2>/dev/null &&
    echo "      screenshot kept in $build/x11-$tag.png"
  return 1
}

# host_test_on DISPLAY TAG WxHxBITS: the host test on that display, which
# should report the screen as WxHxBITS.
host_test_on() {
  local log="$work/host.${2// /-}.log"
  if DISPLAY=$1 EXPECT_SCREEN=$3 HEADLESS_PRESENTS="$work/presents" timeout 60 "$host_test" >"$log" 2>&1; then
    ok "$2: host test ($(grep -c '^\[       OK \]' "$log") cases)"
  else
    fail "$2: host test:"
    grep -E -A6 'Failure|FAILED  \]' "$log" | head -30 | sed 's/^/      /'
  fi
}
