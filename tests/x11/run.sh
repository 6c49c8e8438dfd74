#!/usr/bin/env bash
# The demonstration in real X servers, as a person sees it: Xvfb screens of
# several sizes and depths, openbox as the window manager, the real `demo`
# driven with xdotool and wmctrl and checked by screenshots; then on
# Wayland, in weston nested in Xvfb, at scale 1 and 2.
#
#   tests/x11/run.sh BUILD_DIR     (BUILD_DIR holds src/demo and tools/render/demo-render)
#
# Exits non-zero if any check fails; every failure says what differed.
set -uo pipefail

build=${1:?usage: tests/x11/run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bash "$root/scripts/install-packages.sh" "$here/packages.txt" || { echo "FAIL: cannot install the suite's packages"; exit 1; }
. "$root/scripts/virtual-screen.sh"

demo=$build/src/demo
render=$build/tools/render/demo-render
host_test=$build/tests/x11/x11_host_test
headless_presents=$build/tests/x11/x11_headless_presents
for program in "$demo" "$render" "$host_test" "$headless_presents"; do
  [ -x "$program" ] || { echo "FAIL: $program is missing (build it first)"; exit 1; }
done

# Sanitizer builds: leaks of the system's own libraries are not ours.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

title='DirectDraw Demo (Alt+Enter=Fullscreen)'
title_regex='^DirectDraw Demo \(Alt\+Enter=Fullscreen\)$'
begin_work x11-suite
passed=0
failed=0

ok() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }


# ---- screens -----------------------------------------------------------------

# start_screen WxHxD NAME [XVFB_ARGS...]: start_virtual_screen, a failure
# counted as a failed check.
start_screen() {
  start_virtual_screen "$@" || { fail "$SCREEN_ERROR"; return 1; }
}

# ---- the program ---------------------------------------------------------------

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

# geometry DISPLAY: the client rectangle of WID as "X Y W H" and its frame
# extents as "L R T B" in CLIENT and EXTENTS.
geometry() {
  local info
  info=$(DISPLAY=$1 xwininfo -id "$WID" 2>/dev/null)
  CLIENT="$(awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}' <<<"$info")"
  EXTENTS=$(DISPLAY=$1 xprop -id "$WID" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  [ -n "$EXTENTS" ] || EXTENTS="0 0 0 0"
}

# outer: the frame's outer rectangle "X Y W H" from CLIENT and EXTENTS.
outer() {
  local x y w h l r t b
  read -r x y w h <<<"$CLIENT"
  read -r l r t b <<<"$EXTENTS"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# wait_geometry DISPLAY WANT_CLIENT: polls until CLIENT is WANT_CLIENT (2 s at most).
wait_geometry() {
  for _ in $(seq 40); do
    geometry "$1"
    [ "$CLIENT" = "$2" ] && return 0
    sleep 0.05
  done
  return 1
}

shot() { DISPLAY=$1 import -window root -depth 8 "rgb:$2" 2>/dev/null; }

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

# check_picture DISPLAY TAG SCREEN_W SCREEN_H DEPTH: a screenshot of the client
# area shows a bump frame, stretched and letterboxed. Tries three shots, since
# one may catch the window between two presents.
check_picture() {
  local display=$1 tag=$2 sw=$3 sh=$4 depth=$5 x y w h verdict try
  read -r x y w h <<<"$CLIENT"
  for try in 1 2 3; do
    shot "$display" "$work/$tag.rgb"
    if verdict=$(python3 "$here/shots.py" picture "$work/$tag.rgb" "$sw" "$sh" "$x" "$y" "$w" "$h" "$depth" "$work/ref$depth"); then
      ok "$tag: $verdict"
      return 0
    fi
    sleep 0.3
  done
  fail "$tag: $verdict"
  convert -size "${sw}x${sh}" -depth 8 "rgb:$work/$tag.rgb" "$build/x11-$tag.png" 2>/dev/null &&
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

# ---- reference frames --------------------------------------------------------------

# The headless host's frames of the host test's presents.
mkdir -p "$work/presents"
if ! "$headless_presents" "$work/presents" 2>"$work/presents.log"; then
  fail "headless presents: $(tail -2 "$work/presents.log")"
  exit 1
fi

# The bump light turns by 2 degrees a frame, so frames 1 to 180 are every
# picture the first scene shows.
for depth in 16 32; do
  mkdir -p "$work/ref$depth"
  if ! "$render" --scene bump --frames 1-180 --depth "$depth" --out "$work/ref$depth" >/dev/null 2>"$work/render.$depth.log"; then
    fail "demo-render at depth $depth: $(tail -2 "$work/render.$depth.log")"
    exit 1
  fi
done

# ---- no display at all --------------------------------------------------------------------

# One line on standard error that names the variables and the way to run it
# without a screen, and exit code 1.
dead=$(for n in $(seq 90 99); do [ -e "/tmp/.X11-unix/X$n" ] || { echo ":$n"; break; }; done)
for case in "unset" "$dead"; do
  if [ "$case" = unset ]; then
    (cd "$(dirname "$demo")" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$demo") >/dev/null 2>"$work/nodisplay.err"
  else
    (cd "$(dirname "$demo")" && exec env -u WAYLAND_DISPLAY DISPLAY="$case" timeout 10 "$demo") >/dev/null 2>"$work/nodisplay.err"
  fi
  code=$?
  lines=$(wc -l <"$work/nodisplay.err")
  if [ "$code" = 1 ] && [ "$lines" = 1 ] && grep -q 'DISPLAY=' "$work/nodisplay.err" &&
     grep -q 'WAYLAND_DISPLAY=' "$work/nodisplay.err" && grep -q 'xvfb-run' "$work/nodisplay.err"; then
    ok "no display (DISPLAY $case): exit code 1 and one line: $(cat "$work/nodisplay.err")"
  else
    fail "no display (DISPLAY $case): exit code $code, $lines lines on standard error (want 1 and one line naming DISPLAY, WAYLAND_DISPLAY and xvfb-run): $(head -3 "$work/nodisplay.err")"
  fi
done

# ---- a whole run, left alone (runs while the other checks go on) ----------------------

alone_start=$(date +%s)
if start_screen 800x600x24 ALONE; then
  if launch "$SCREEN_ALONE" alone; then
    alone_pid=$PID
    # The other checks take longer than the run, so its end is noted when
    # it comes, not when they are done.
    (while kill -0 "$alone_pid" 2>/dev/null; do sleep 0.2; done; date +%s >"$work/alone.end") &
    started+=($!)
  fi
fi

# ---- window, picture and full screen at each screen -------------------------------------

#        screen       client height
screens=("1024x768x24 480" "1920x1080x24 360" "1280x1024x24 512" "1024x768x16 480")
for entry in "${screens[@]}"; do
  read -r mode want_h <<<"$entry"
  IFS=x read -r sw sh depth <<<"$mode"
  tag=${mode}
  pdepth=$([ "$depth" -le 16 ] && echo 16 || echo 32)
  name=S${sw}_${sh}_${depth}
  start_screen "$mode" "$name" || continue
  display_var=SCREEN_$name
  display=${!display_var}

  # The host on its own: screen, keys, moves, present, wake-ups.
  host_test_on "$display" "$tag" "${sw}x${sh}x$pdepth"

  launch "$display" "$tag" || continue

  got_title=$(DISPLAY=$display xprop -id "$WID" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
  [ "$got_title" = "$title" ] && ok "$tag: title \"$got_title\"" || fail "$tag: title \"$got_title\", want \"$title\""

  sleep 1  # a few frames of the first scene
  geometry "$display"
  read -r cx cy cw ch <<<"$CLIENT"
  read -r ox oy ow oh <<<"$(outer)"
  if [ "$cw" = 640 ] && [ "$ch" = "$want_h" ]; then ok "$tag: client ${cw}x${ch}"; else fail "$tag: client ${cw}x${ch}, want 640x$want_h"; fi
  want_ox=$(((sw - ow) / 2))
  want_oy=$(((sh - oh) / 2))
  if [ "$ox" = "$want_ox" ] && [ "$oy" = "$want_oy" ]; then
    ok "$tag: window ${ow}x${oh} at ($ox, $oy), centred (frame $EXTENTS)"
  else
    fail "$tag: window ${ow}x${oh} at ($ox, $oy), centred would be ($want_ox, $want_oy) (frame $EXTENTS)"
  fi
  check_picture "$display" "$tag-window" "$sw" "$sh" "$pdepth"

  # A move by the user, then full screen and back: the window returns to
  # where the user put it.
  DISPLAY=$display xdotool windowmove --sync "$WID" 40 30 2>/dev/null
  sleep 0.3
  geometry "$display"
  moved_client=$CLIENT
  moved_outer=$(outer)
  DISPLAY=$display xdotool key --clearmodifiers alt+Return
  if wait_geometry "$display" "0 0 $sw $sh" && [ "$EXTENTS" = "0 0 0 0" ]; then
    ok "$tag: Alt+Enter covers the screen, borderless"
  else
    fail "$tag: after Alt+Enter the client is ($CLIENT) with frame ($EXTENTS), want (0 0 $sw $sh) without frame"
  fi
  sleep 0.5
  CLIENT="0 0 $sw $sh"
  check_picture "$display" "$tag-full" "$sw" "$sh" "$pdepth"
  DISPLAY=$display xdotool key --clearmodifiers alt+Return
  if wait_geometry "$display" "$moved_client" && [ "$(outer)" = "$moved_outer" ]; then
    ok "$tag: Alt+Enter again restores the moved window ($moved_outer)"
  else
    fail "$tag: after the second Alt+Enter the window is ($(outer)), want ($moved_outer)"
  fi

  if [ "$tag" = 1024x768x24 ]; then
    # Focus to another window: the demonstration stops and uses no processor.
    DISPLAY=$display xmessage -geometry +0+0 -title other "another window" >/dev/null 2>&1 &
    other_pid=$!
    started+=($other_pid)
    other=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name '^other$' | head -1)
    if [ -n "$other" ]; then
      DISPLAY=$display xdotool windowactivate --sync "$other" 2>/dev/null
      sleep 0.5
      shot "$display" "$work/inactive-a.rgb"
      t0=$(cpu_ticks "$PID")
      sleep 2
      t1=$(cpu_ticks "$PID")
      shot "$display" "$work/inactive-b.rgb"
      geometry "$display"
      read -r cx cy cw ch <<<"$CLIENT"
      if verdict=$(python3 "$here/shots.py" same "$work/inactive-a.rgb" "$work/inactive-b.rgb" "$sw" "$cx" "$cy" "$cw" "$ch"); then
        ok "inactive: the picture stands still ($verdict)"
      else
        fail "inactive: the picture changed while another window had the focus ($verdict)"
      fi
      if [ $((t1 - t0)) -le 1 ]; then
        ok "inactive: $((t1 - t0)) clock ticks of processor time in 2 s"
      else
        fail "inactive: $((t1 - t0)) clock ticks of processor time in 2 s, want none"
      fi
      DISPLAY=$display xdotool windowactivate --sync "$WID" 2>/dev/null
      sleep 0.5
      shot "$display" "$work/active-again.rgb"
      if python3 "$here/shots.py" same "$work/inactive-b.rgb" "$work/active-again.rgb" "$sw" "$cx" "$cy" "$cw" "$ch" >/dev/null; then
        fail "focus back: the picture did not move on"
      else
        ok "focus back: the demonstration goes on"
      fi
      kill "$other_pid" 2>/dev/null
    else
      fail "inactive: the other window did not appear"
    fi
  fi

  # Escape ends the run at once, with exit code 0.
  DISPLAY=$display xdotool windowactivate --sync "$WID" 2>/dev/null
  t0=$(date +%s%N)
  DISPLAY=$display xdotool key Escape
  escape_ends "$tag" "$PID" "$t0" 5 "$work/demo.$tag.log"
done

# ---- Alt+Enter storms ------------------------------------------------------------------

# settled DISPLAY WANT_CLIENT WANT_EXTENTS SECONDS: waits up to SECONDS for the
# window to stand at WANT_CLIENT with WANT_EXTENTS and stay there for a
# second; sets SETTLED_MS (from the call) or returns 1.
settled() {
  local display=$1 want=$2 extents=$3 limit=$4 t0 since=""
  t0=$(date +%s%N)
  while [ $(( ($(date +%s%N) - t0) / 1000000 )) -lt $((limit * 1000)) ]; do
    geometry "$display"
    if [ "$CLIENT" = "$want" ] && [ "$EXTENTS" = "$extents" ]; then
      [ -n "$since" ] || since=$(date +%s%N)
      if [ $(( ($(date +%s%N) - since) / 1000000 )) -ge 1000 ]; then
        SETTLED_MS=$(( (since - t0) / 1000000 ))
        return 0
      fi
    else
      since=""
    fi
    sleep 0.05
  done
  return 1
}

# Every Alt+Enter is a toggle the program asks for, one message a frame; a
# toggle costs the program no frame time, so the window follows the queue
# and ends where the last toggle put it, once the queue is worked off (50
# presses are 250 messages, about 4 s of frames), and a held key keeps up.
if start_screen 1280x800x24 STORM && launch "$SCREEN_STORM" storm; then
  sleep 1
  geometry "$SCREEN_STORM"
  start_client=$CLIENT
  start_extents=$EXTENTS
  t0=$(date +%s%N)
  DISPLAY=$SCREEN_STORM xdotool key --clearmodifiers --delay 20 --repeat 50 alt+Return
  storm_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  if settled "$SCREEN_STORM" "$start_client" "$start_extents" 8; then
    ok "storm: 50 presses in $storm_ms ms, the window settles framed where it was $SETTLED_MS ms after the last"
  else
    fail "storm: 50 presses in $storm_ms ms; 8 s later the window is ($CLIENT) with frame ($EXTENTS), want ($start_client) with ($start_extents)"
  fi
  # One more press after the storm is not lost in a backlog.
  DISPLAY=$SCREEN_STORM xdotool key --clearmodifiers alt+Return
  if settled "$SCREEN_STORM" "0 0 1280 800" "0 0 0 0" 2; then
    ok "storm: a press after it covers the screen in $SETTLED_MS ms"
  else
    fail "storm: a press after it leaves the window at ($CLIENT) with frame ($EXTENTS)"
  fi
  # Held for 2 s: every repeat toggles, and the window keeps up.
  DISPLAY=$SCREEN_STORM xdotool keydown alt+Return
  sleep 2
  DISPLAY=$SCREEN_STORM xdotool keyup Return keyup alt
  sleep 1
  geometry "$SCREEN_STORM"
  first="$CLIENT|$EXTENTS"
  sleep 1
  geometry "$SCREEN_STORM"
  case "$first" in
    "0 0 1280 800|0 0 0 0" | "$start_client|$start_extents")
      if [ "$CLIENT|$EXTENTS" = "$first" ]; then
        ok "storm: Alt+Enter held for 2 s, the window stands still from 1 s after the release ($CLIENT)"
      else
        fail "storm: Alt+Enter held for 2 s, the window still moved between 1 and 2 s after the release"
      fi ;;
    *) fail "storm: Alt+Enter held for 2 s leaves the window at ($first) 1 s after the release" ;;
  esac
  DISPLAY=$SCREEN_STORM xdotool key Escape
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "storm: Escape ends it, exit code 0" || fail "storm: exit code $CODE after Escape"
fi

# ---- closing through the window manager ------------------------------------------------

if start_screen 1024x768x24 CLOSE && launch "$SCREEN_CLOSE" close; then
  sleep 1
  DISPLAY=$SCREEN_CLOSE wmctrl -c "$title"
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "close: the window manager's close ends it, exit code 0" ||
    fail "close: exit code $CODE after the window manager's close (want 0)"
fi

# Alt+F4 closes it too (the window manager's binding, or the program's own
# handling of the system key where the manager leaves it through).
if [ -n "${SCREEN_CLOSE:-}" ] && launch "$SCREEN_CLOSE" altf4; then
  sleep 1
  DISPLAY=$SCREEN_CLOSE xdotool key --clearmodifiers alt+F4
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "close: Alt+F4 ends it, exit code 0" || fail "close: exit code $CODE after Alt+F4 (want 0)"
fi

# ---- when the music cannot play ------------------------------------------------------

# sound_run TAG DIR PROGRAM ENV...: runs PROGRAM from DIR for 3 s on the close
# screen; its standard error goes to $work/sound.TAG.err.
sound_run() {
  local tag=$1 dir=$2 program=$3
  shift 3
  (cd "$dir" && exec env DISPLAY="$SCREEN_CLOSE" "$@" timeout 3 "$program") >/dev/null 2>"$work/sound.$tag.err"
}
if [ -n "${SCREEN_CLOSE:-}" ]; then
  # Started elsewhere, it finds music.mid beside itself and plays it.
  sound_run found "$build" "$demo" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/disk.f32"
  loud=$(python3 -c 'import array,sys; b=open(sys.argv[1],"rb").read(); a=array.array("f"); a.frombytes(b[:len(b)//4*4]); print(sum(1 for v in a if abs(v)>0.01))' "$work/disk.f32" 2>/dev/null)
  if ! grep -q 'no music' "$work/sound.found.err" && [ "${loud:-0}" -gt 1000 ]; then
    ok "sound: started from $build, it plays the music.mid beside it ($loud loud samples)"
  else
    fail "sound: started from $build: ${loud:-no} loud samples; said: $(head -2 "$work/sound.found.err")"
  fi
  # No file anywhere, no audio device: one line each, naming the cause and the fix.
  mkdir -p "$work/alone-bin" && cp "$demo" "$work/alone-bin/demo"
  sound_run nofile "$work" "$work/alone-bin/demo" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
  sound_run nodevice "$(dirname "$demo")" "$demo" SDL_AUDIODRIVER=nonesuch
  for entry in "nofile|no music.mid|beside the program" "nodevice|no audio device|SDL_AUDIODRIVER="; do
    IFS='|' read -r tag cause fix <<<"$entry"
    lines=$(grep -c 'demo: no music' "$work/sound.$tag.err")
    if [ "$lines" = 1 ] && grep -q "$cause" "$work/sound.$tag.err" && grep -q "$fix" "$work/sound.$tag.err"; then
      ok "sound: $tag: one line: $(grep 'demo: no music' "$work/sound.$tag.err")"
    else
      fail "sound: $tag: $lines lines (want one naming \"$cause\" and \"$fix\"): $(head -3 "$work/sound.$tag.err")"
    fi
  done
fi

# ---- out of file descriptors ---------------------------------------------------------------

# With five descriptors the connection to the server takes the last ones: the
# window still shows, with its title, and the music's line blames the limit,
# not the file. Escape still ends it with exit code 0.
if [ -n "${SCREEN_CLOSE:-}" ]; then
  # Whatever the suite's caller left open above standard error is closed, so
  # that two descriptors are free whoever runs it.
  (cd "$(dirname "$demo")" && for fd in 3 4 5 6 7 8 9; do eval "exec $fd>&-"; done &&
    ulimit -n 5 && DISPLAY=$SCREEN_CLOSE exec "$demo") >/dev/null 2>"$work/nofds.err" &
  PID=$!
  started+=($PID)
  WID=$(DISPLAY=$SCREEN_CLOSE timeout 15 xdotool search --sync --onlyvisible --pid "$PID" --name "$title_regex" 2>/dev/null | head -1)
  if [ -n "$WID" ]; then
    ok "no file descriptors: the window shows with its title"
    DISPLAY=$SCREEN_CLOSE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "no file descriptors: Escape ends it, exit code 0" || fail "no file descriptors: exit code $CODE after Escape"
  else
    # A window the server would not make is the program's failed window step.
    wait_exit "$PID" 5
    if grep -q "Couldn\`t create window" "$work/nofds.err"; then
      ok "no file descriptors: the window step fails as the program reports one"
    else
      fail "no file descriptors: no window and no report (exit code $CODE): $(head -3 "$work/nofds.err")"
    fi
  fi
  line=$(grep 'demo: no music' "$work/nofds.err")
  if grep -q 'ulimit -n' <<<"$line" && ! grep -q 'put back' <<<"$line"; then
    ok "no file descriptors: the music's line names the limit: $line"
  else
    fail "no file descriptors: the music's line does not name the limit: ${line:-none}"
  fi
fi

# ---- a server that cannot share memory --------------------------------------------------

# The present then goes through the window surface: the same pictures.
if start_screen 1024x768x24 NOSHM -extension MIT-SHM; then
  host_test_on "$SCREEN_NOSHM" "no shared memory" 1024x768x32
  if launch "$SCREEN_NOSHM" noshm; then
    sleep 1
    geometry "$SCREEN_NOSHM"
    check_picture "$SCREEN_NOSHM" "noshm-window" 1024 768 32
    DISPLAY=$SCREEN_NOSHM xdotool key --clearmodifiers alt+Return
    wait_geometry "$SCREEN_NOSHM" "0 0 1024 768"
    sleep 0.5
    check_picture "$SCREEN_NOSHM" "noshm-full" 1024 768 32
    DISPLAY=$SCREEN_NOSHM xdotool key Escape
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "no shared memory: Escape ends it, exit code 0" || fail "no shared memory: exit code $CODE after Escape"
  fi
fi

# ---- a screen of palette indices --------------------------------------------------------

# Nothing the program draws can be shown on an 8-bit screen: the display step
# fails as the program reports one, a box captioned "DirectDraw Error", and
# the run ends with exit code 0 once it is answered.
if start_screen 1024x768x8 PALETTE && launch "$SCREEN_PALETTE" palette; then
  box=""
  for _ in $(seq 50); do
    box=$(DISPLAY=$SCREEN_PALETTE xdotool getactivewindow getwindowname 2>/dev/null)
    [ "$box" = "DirectDraw Error" ] && break
    sleep 0.1
  done
  if [ "$box" = "DirectDraw Error" ]; then
    DISPLAY=$SCREEN_PALETTE xdotool key Return
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "8-bit screen: a \"DirectDraw Error\" box, answered, ends the run with exit code 0" ||
      fail "8-bit screen: exit code $CODE after the box was answered (want 0)"
  else
    fail "8-bit screen: no \"DirectDraw Error\" box within 5 s (the active window is \"$box\")"
  fi
fi

# ---- a broken desktop ---------------------------------------------------------------------

# The window manager killed before the program starts: the root window still
# names its check window, which no longer exists. That is no manager at all.
if start_screen 1024x768x24 STALE; then
  { kill -9 "$WM_STALE" && wait "$WM_STALE"; } 2>/dev/null
  sleep 0.3
  if DISPLAY=$SCREEN_STALE xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
     launch "$SCREEN_STALE" stale; then
    ok "stale manager check: the window appears"
    DISPLAY=$SCREEN_STALE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "stale manager check: Escape ends it, exit code 0" || fail "stale manager check: exit code $CODE after Escape"
  else
    fail "stale manager check: the program did not run ($(tail -2 "$work/demo.stale.log"))"
  fi
fi

# The window manager dies while the program runs: nobody is left to give the
# focus back, so the program must go on by itself, and still end on Escape.
if start_screen 1024x768x24 WMDIES && launch "$SCREEN_WMDIES" wmdies; then
  sleep 1
  { kill -9 "$WM_WMDIES" && wait "$WM_WMDIES"; } 2>/dev/null
  sleep 1
  before=$(cpu_ticks "$PID")
  shot "$SCREEN_WMDIES" "$work/wmdies-1.rgb"
  sleep 1
  shot "$SCREEN_WMDIES" "$work/wmdies-2.rgb"
  after=$(cpu_ticks "$PID")
  if kill -0 "$PID" 2>/dev/null && ! cmp -s "$work/wmdies-1.rgb" "$work/wmdies-2.rgb"; then
    ok "manager dies: the demonstration goes on ($((after - before)) ticks of processor time in 1 s)"
  else
    fail "manager dies: the picture stands still (or the program ended: $(tail -2 "$work/demo.wmdies.log"))"
  fi
  DISPLAY=$SCREEN_WMDIES xdotool key Escape 2>/dev/null
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "manager dies: Escape still ends it, exit code 0" || fail "manager dies: exit code $CODE after Escape"
fi

# The same while another window has the focus: the program waits, inactive,
# for a focus that no one is left to give back.
if start_screen 1024x768x24 WMAWAY && launch "$SCREEN_WMAWAY" wmaway; then
  DISPLAY=$SCREEN_WMAWAY xmessage -geometry 200x50+0+0 "elsewhere" >/dev/null 2>&1 &
  started+=($!)
  other=$(DISPLAY=$SCREEN_WMAWAY timeout 10 xdotool search --sync --onlyvisible --class xmessage 2>/dev/null | head -1)
  DISPLAY=$SCREEN_WMAWAY xdotool windowactivate --sync "$other" 2>/dev/null
  sleep 1
  idle_before=$(cpu_ticks "$PID")
  sleep 1
  idle=$(($(cpu_ticks "$PID") - idle_before))
  { kill -9 "$WM_WMAWAY" && wait "$WM_WMAWAY"; } 2>/dev/null
  sleep 1
  shot "$SCREEN_WMAWAY" "$work/wmaway-1.rgb"
  sleep 1
  shot "$SCREEN_WMAWAY" "$work/wmaway-2.rgb"
  if [ "$idle" -le 5 ] && kill -0 "$PID" 2>/dev/null && ! cmp -s "$work/wmaway-1.rgb" "$work/wmaway-2.rgb"; then
    ok "manager dies while another window is active: paused before ($idle ticks in 1 s), going on after"
  else
    fail "manager dies while another window is active: $idle ticks in 1 s before; the picture stands still after (or the program ended)"
  fi
  DISPLAY=$SCREEN_WMAWAY xdotool key Escape 2>/dev/null
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "manager dies while another window is active: Escape ends it, exit code 0" ||
    fail "manager dies while another window is active: exit code $CODE after Escape"
fi

# The X server goes away under the running program: it ends at once with one
# line on standard error and a non-zero code, and no handler runs twice.
if start_screen 1024x768x24 GONE && launch "$SCREEN_GONE" gone; then
  sleep 1
  lines_before=$(wc -l <"$work/demo.gone.log")
  { kill -9 "$XVFB_GONE" && wait "$XVFB_GONE"; } 2>/dev/null
  wait_exit "$PID" 10
  said=$(tail -n +$((lines_before + 1)) "$work/demo.gone.log")
  n=$(printf '%s' "$said" | grep -c '')
  if [ "$CODE" != 0 ] && [ "$CODE" != 124 ] && [ "$n" = 1 ] && ! grep -q 'XIO' <<<"$said"; then
    ok "server gone: exit code $CODE and one line: $said"
  else
    fail "server gone: exit code $CODE, $n lines on standard error (want non-zero and one line): $(head -4 <<<"$said")"
  fi
fi

# ---- a hostile music file ---------------------------------------------------------------

# A million notes at one tick, played through a real audio thread (SDL's
# disk output, paced like a device): Escape must still end the program at
# once, not after the audio thread has worked through the flood.
if [ -n "${SCREEN_CLOSE:-}" ]; then
  mkdir -p "$work/flood" && cp "$demo" "$work/flood/demo"
  python3 - "$work/flood/music.mid" <<'PY'
import sys
track = bytearray([0, 0x90, 0, 127])
for i in range(1, 1000000):
    track += bytes([0, i % 128, 127])
track += bytes([0x60, 0xFF, 0x2F, 0])
head = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk" + len(track).to_bytes(4, "big")
open(sys.argv[1], "wb").write(head + track)
PY
  (cd "$work/flood" && DISPLAY=$SCREEN_CLOSE SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null exec ./demo) >"$work/demo.flood.log" 2>&1 &
  PID=$!
  started+=($PID)
  WID=$(DISPLAY=$SCREEN_CLOSE timeout 15 xdotool search --sync --onlyvisible --pid "$PID" --name "$title_regex" 2>/dev/null | head -1)
  if [ -n "$WID" ]; then
    sleep 1
    t0=$(date +%s%N)
    DISPLAY=$SCREEN_CLOSE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    escape_ends "flood of notes" "$PID" "$t0" 10
  else
    fail "flood of notes: no window within 15 s: $(tail -2 "$work/demo.flood.log")"
  fi
fi

# ---- Wayland: weston nested in Xvfb --------------------------------------------------

# weston's X11 backend in a virtual screen, its desktop an even colour that
# no frame of the bump shows; --debug lets weston-screenshooter take the
# compositor's own picture of its output, in physical pixels.
wl_background="255 0 255"
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xffff00ff
panel-position=none
locking=false
INI

# wl_shot NAME: the compositor's screenshot as $work/NAME.rgb (WL_W x WL_H).
wl_shot() {
  rm -f "$wl_dir"/wayland-screenshot-*.png
  (cd "$wl_dir" && XDG_RUNTIME_DIR=$wl_runtime WAYLAND_DISPLAY=$wl_socket timeout 10 weston-screenshooter) \
    >>"$work/weston.$wl_tag.log" 2>&1
  local png
  png=$(ls "$wl_dir"/wayland-screenshot-*.png 2>/dev/null | head -1)
  [ -n "$png" ] && convert "$png" -depth 8 "rgb:$work/$1.rgb" 2>/dev/null
}

# wl_key KEYS CODE: KEYS pressed in weston's window until the demo has been
# sent the press of evdev key CODE (28 Enter, 1 Escape), as its record of
# what it was sent shows. On a loaded machine the X focus may not yet be on
# weston's window: a key lost on its way there is pressed again, never one
# the demo got.
wl_key() {
  local keys=$1 code=$2 pattern before _try _wait
  pattern="wl_keyboard@[0-9]+\.key\([0-9]+, [0-9]+, $code, 1\)"
  for _try in 1 2 3 4 5; do
    before=$(grep -cE "$pattern" "$work/demo.$wl_tag.protocol")
    DISPLAY=$wl_display xdotool key --clearmodifiers $keys
    for _wait in $(seq 20); do
      [ "$(grep -cE "$pattern" "$work/demo.$wl_tag.protocol")" -gt "$before" ] && return 0
      sleep 0.1
    done
    DISPLAY=$wl_display timeout 3 xdotool windowactivate --sync "$weston_window" 2>/dev/null ||
      DISPLAY=$wl_display timeout 3 xdotool windowfocus --sync "$weston_window" 2>/dev/null
  done
  return 1
}

# wl_check_window NAME SHOT WANT_W WANT_H: the window on the shot is WANT_W x
# WANT_H physical pixels and shows a bump frame exactly (three tries, as for
# X11). Sets WL_RECT.
wl_check_window() {
  local name=$1 want_w=$3 want_h=$4 verdict try x y w h
  for try in 1 2 3; do
    if wl_shot "$2" && WL_RECT=$(python3 "$here/shots.py" window "$work/$2.rgb" "$WL_W" "$WL_H" $wl_background); then
      read -r x y w h <<<"$WL_RECT"
      if [ "$w" = "$want_w" ] && [ "$h" = "$want_h" ] &&
         verdict=$(python3 "$here/shots.py" picture "$work/$2.rgb" "$WL_W" "$WL_H" $WL_RECT 32 "$work/ref32"); then
        ok "$name: ${w}x$h pixels at ($x, $y); $verdict"
        return 0
      fi
      [ "$w" = "$want_w" ] && [ "$h" = "$want_h" ] || verdict="the window is ${w}x$h pixels, want ${want_w}x$want_h"
    else
      verdict="no screenshot or no window on it: $WL_RECT"
    fi
    sleep 0.3
  done
  fail "$name: $verdict"
  [ -f "$work/$2.rgb" ] && convert -size "${WL_W}x$WL_H" -depth 8 "rgb:$work/$2.rgb" "$build/wayland-$2.png" 2>/dev/null &&
    echo "      screenshot kept in $build/wayland-$2.png"
  return 1
}

# wayland_case SCALE UNITS_W UNITS_H CLIENT_H: weston with an output of
# UNITS_W x UNITS_H in the desktop's units at SCALE physical pixels each; the
# demo in it by WAYLAND_DISPLAY alone, its window 640 x CLIENT_H in those units.
wayland_case() {
  local scale=$1 units_w=$2 units_h=$3 client_h=$4 name pid
  wl_tag=wayland-scale$scale
  WL_W=$((units_w * scale)) WL_H=$((units_h * scale))
  name=WL$scale
  start_screen "$((WL_W + 40))x$((WL_H + 80))x24" "$name" || return
  local display_var=SCREEN_$name
  wl_display=${!display_var}
  wl_dir=$work/$wl_tag
  wl_runtime=$wl_dir/runtime
  wl_socket=demo-$wl_tag
  mkdir -p "$wl_runtime" && chmod 700 "$wl_runtime"
  DISPLAY=$wl_display XDG_RUNTIME_DIR=$wl_runtime weston --backend=x11-backend.so --config="$work/weston.ini" \
    --socket="$wl_socket" --width=$units_w --height=$units_h --scale="$scale" --debug \
    >"$work/weston.$wl_tag.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do [ -S "$wl_runtime/$wl_socket" ] && break; sleep 0.1; done
  if [ ! -S "$wl_runtime/$wl_socket" ]; then
    fail "$wl_tag: weston did not start within 10 s: $(tail -3 "$work/weston.$wl_tag.log")"
    return
  fi
  local weston_window
  weston_window=$(DISPLAY=$wl_display timeout 10 xdotool search --sync --onlyvisible --name '^Weston Compositor' | head -1)
  # weston's pointer starts in the middle of its output, where the window
  # opens and the cursor would be drawn into the screenshots: it goes to the
  # output's bottom right corner, on the desktop, where the window checks
  # do not see a cursor's few pixels.
  DISPLAY=$wl_display xdotool mousemove --window "$weston_window" --sync $((WL_W - 2)) $((WL_H - 2)) 2>/dev/null
  # The Wayland client's own record of its requests gives the title it set.
  (cd "$(dirname "$demo")" && exec env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$wl_runtime" \
    WAYLAND_DISPLAY="$wl_socket" WAYLAND_DEBUG=client SDL_AUDIODRIVER=dummy "$demo") \
    >"$work/demo.$wl_tag.log" 2>"$work/demo.$wl_tag.protocol" &
  pid=$!
  started+=($pid)
  sleep 2
  got_title=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\(.*\)")$/\1/p' "$work/demo.$wl_tag.protocol" | tail -1)
  [ "$got_title" = "$title" ] && ok "$wl_tag: title \"$got_title\"" || fail "$wl_tag: title \"$got_title\", want \"$title\""
  # The compositor finds the menu entry and its icon by the application id.
  got_app=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\(.*\)")$/\1/p' "$work/demo.$wl_tag.protocol" | tail -1)
  [ "$got_app" = demo ] && ok "$wl_tag: application id \"demo\", as packaging/demo.desktop" ||
    fail "$wl_tag: application id \"$got_app\", want \"demo\" (the menu entry's name)"
  wl_check_window "$wl_tag: window" "$wl_tag-window" $((640 * scale)) $((client_h * scale))
  wl_key alt+Return 28 || fail "$wl_tag: Alt+Enter never reached the demo through weston"
  sleep 1
  wl_check_window "$wl_tag: Alt+Enter, full screen" "$wl_tag-full" "$WL_W" "$WL_H"
  wl_key alt+Return 28 || fail "$wl_tag: Alt+Enter never reached the demo through weston"
  sleep 1
  wl_check_window "$wl_tag: Alt+Enter again, the window" "$wl_tag-back" $((640 * scale)) $((client_h * scale))
  wl_key Escape 1 || fail "$wl_tag: Escape never reached the demo through weston"
  escape_ends "$wl_tag" "$pid" "$(date +%s%N)" 5 "$work/demo.$wl_tag.log"
}

# Scale 1 on a 5:4 output, where the picture is letterboxed by black bands
# the stretch draws into our buffers; then a high-density output of scale 2:
# the window keeps its size in the desktop's units, and every back-buffer
# pixel is a crisp block of physical pixels (the picture check is exact).
wayland_case 1 1280 1024 512
wayland_case 2 1280 800 400

# ---- the screen changes under the running program ---------------------------------------

# Xvfb keeps the mode it started with; Xephyr, shown on one, changes it as
# xrandr asks. Full screen then covers the screen as it is at the toggle.
if start_screen 1600x1200x24 NESTHOST; then
  : >"$work/display.nested"
  DISPLAY=$SCREEN_NESTHOST Xephyr -displayfd 3 -screen 1600x1200x24 -resizeable -nolisten tcp \
    3>"$work/display.nested" >"$work/xephyr.log" 2>&1 &
  started+=($!)
  nested=""
  for _ in $(seq 100); do
    nested=$(tr -dc '0-9' <"$work/display.nested")
    [ -n "$nested" ] && break
    sleep 0.1
  done
  if [ -n "$nested" ]; then
    nested=":$nested"
    DISPLAY=$nested openbox --sm-disable >"$work/openbox.nested.log" 2>&1 &
    started+=($!)
    for _ in $(seq 100); do
      DISPLAY=$nested xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  fi
  if [ -z "$nested" ]; then
    fail "screen change: Xephyr did not start: $(tail -2 "$work/xephyr.log")"
  elif launch "$nested" changed; then
    sleep 1
    DISPLAY=$nested xrandr -s 1024x768 2>/dev/null
    got=$(DISPLAY=$nested xwininfo -root | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print w "x" h}')
    if [ "$got" != 1024x768 ]; then
      fail "screen change: xrandr left the screen at $got"
    else
      sleep 0.5
      DISPLAY=$nested xdotool key --clearmodifiers alt+Return
      if wait_geometry "$nested" "0 0 1024 768" && [ "$EXTENTS" = "0 0 0 0" ]; then
        ok "screen change: 1600x1200 to 1024x768, then Alt+Enter covers the new screen, borderless"
        sleep 0.5
        check_picture "$nested" "changed-full" 1024 768 32
      else
        fail "screen change: after 1600x1200 to 1024x768 and Alt+Enter the client is ($CLIENT) with frame ($EXTENTS), want (0 0 1024 768) without frame"
      fi
    fi
    DISPLAY=$nested xdotool key Escape
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "screen change: Escape ends it, exit code 0" || fail "screen change: exit code $CODE after Escape"
  fi
fi

# ---- the process stopped and continued ------------------------------------------------------

# The music keeps the tick count's time, as the pictures do: after SIGSTOP
# and SIGCONT it goes on where the time says. A song silent for its first 4 s
# and loud after: stopped at about 1 s for 5 s, the loud part comes at once.
# SDL's disk output is paced like a device, and the file holds what was played.
if [ -n "${SCREEN_CLOSE:-}" ]; then
  mkdir -p "$work/stopped" && cp "$demo" "$work/stopped/demo"
  python3 - "$work/stopped/music.mid" <<'PY2'
import sys
# 96 ticks a quarter at 120 a minute: 192 ticks a second. Silence for 4 s,
# then an organ note every half second.
track = bytes([0, 0xC0, 19, 0x86, 0x00, 0x90, 60, 110])
for _ in range(50):
    track += bytes([90, 0x80, 60, 0, 6, 0x90, 60, 110])
track += bytes([90, 0x80, 60, 0, 0, 0xFF, 0x2F, 0])
head = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk" + len(track).to_bytes(4, "big")
open(sys.argv[1], "wb").write(head + track)
PY2
  for stop in 0 5; do
    (cd "$work/stopped" && DISPLAY=$SCREEN_CLOSE SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/stopped.$stop.f32" exec ./demo) \
      >"$work/demo.stopped.$stop.log" 2>&1 &
    PID=$!
    started+=($PID)
    WID=$(DISPLAY=$SCREEN_CLOSE timeout 15 xdotool search --sync --onlyvisible --pid "$PID" --name "$title_regex" 2>/dev/null | head -1)
    if [ -z "$WID" ]; then
      fail "stopped: no window within 15 s: $(tail -2 "$work/demo.stopped.$stop.log")"
      continue
    fi
    sleep 1
    if [ "$stop" != 0 ]; then
      kill -STOP "$PID"
      sleep "$stop"
      kill -CONT "$PID"
    fi
    sleep 4
    DISPLAY=$SCREEN_CLOSE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    wait_exit "$PID" 5
    # Seconds of the file before the first loud sample.
    loud=$(python3 -c 'import array,sys; b=open(sys.argv[1],"rb").read(); a=array.array("f"); a.frombytes(b[:len(b)//8*8]); i=next((i for i,v in enumerate(a) if abs(v)>0.01),-1); print("none" if i<0 else "%.2f" % (i/2/44100))' "$work/stopped.$stop.f32" 2>/dev/null)
    if [ "$stop" = 0 ]; then
      if [ "$loud" != none ] && awk -v t="$loud" 'BEGIN{exit !(t >= 3.5 && t < 4.6)}'; then
        ok "stopped: left alone, the song's loud part comes after ${loud} s of sound"
      else
        fail "stopped: left alone, the loud part comes after ${loud:-no} s of sound (want about 4)"
      fi
    elif [ "$loud" != none ] && awk -v t="$loud" 'BEGIN{exit !(t < 2.5)}'; then
      ok "stopped: after SIGSTOP for $stop s and SIGCONT the song goes on where the time says (loud after ${loud} s of sound)"
    else
      fail "stopped: after SIGSTOP for $stop s the song resumed where it stood (loud after ${loud:-no} s of sound, want before 2.5)"
    fi
  done
fi

# ---- the run left alone ends by itself ------------------------------------------------------

if [ -n "${alone_pid:-}" ]; then
  wait_exit "$alone_pid" $((alone_start + 150 - $(date +%s) > 1 ? alone_start + 150 - $(date +%s) : 1))
  for _ in $(seq 10); do [ -s "$work/alone.end" ] && break; sleep 0.2; done
  took=$(($(cat "$work/alone.end" 2>/dev/null || date +%s) - alone_start))
  if [ "$CODE" = 0 ] && [ "$took" -ge 80 ] && [ "$took" -le 110 ]; then
    ok "alone: the five scenes end by themselves after $took s, exit code 0"
  else
    fail "alone: exit code $CODE after $took s (want 0 after the five scenes, 80 to 110 s)"
  fi
fi

echo "x11: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
