# The shell suites' common part, sourced by path from the suite:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/../support/suite.sh"
#
# Checks and the closing line:
#   suite_begin NAME     a fresh `work` folder (begin_work) and the counts
#   ok WHAT, fail WHAT, skip WHAT
#                        one line each ("ok: WHAT", "FAIL: WHAT", "skip: WHAT"),
#                        prefixed by "[$suite_phase] " when the suite sets it
#   die WHAT             a failure after which the suite cannot go on: exit 1
#   suite_end            "NAME: P passed, F failed[, S skipped]", the line
#                        scripts/verdict.sh reads; status 1 if anything failed
# The counts are kept in files of `work`, so checks made in a subshell or a
# background job count too. A suite that exits before suite_end still prints
# its closing line, with one failure more when it stopped on an error that no
# check reported.
#
# Screens (ImageMagick, xdotool, x11-utils, and Xvfb or Xephyr, openbox):
#   start_screen [--bare] [--in DISPLAY] WxHxD NAME [SERVER_ARGS...]
#   stop_screen NAME
#   geometry DISPLAY WINDOW, outer, wait_geometry DISPLAY WINDOW "X Y W H" [SECONDS]
#   shot DISPLAY FILE, shots DISPLAY FILE...
#   check_picture WHAT SHOT... -- MATCH [ARGS...]
# The comment above each function says what it takes and does.

# begin_work NAME: a fresh folder `work` (/tmp/NAME.XXXXXX) for logs and an
# array `started` of processes; on exit the commands given to on_exit run,
# then every process in `started` is ended and the folder removed.
begin_work() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  started=()
  exit_hooks=()
  suite_name=
  trap 'end_work $?' EXIT
}

# on_exit COMMAND: run COMMAND (a function, say) when the suite exits, before
# its processes are ended.
on_exit() { exit_hooks+=("$1"); }

end_work() {
  local status=$1 hook pid
  trap - EXIT
  for hook in "${exit_hooks[@]}"; do "$hook"; done
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "$suite_name" ]; then
    [ "$status" -eq 0 ] || [ "$(suite_count failed)" -gt 0 ] ||
      fail "the suite stopped before its end (exit $status) with no check failing"
    suite_end
  fi
  rm -rf "$work"
  exit "$status"
}

suite_begin() {
  begin_work "$1-suite"
  : >"$work/.passed"
  : >"$work/.failed"
  : >"$work/.skipped"
  suite_name=$1
}

suite_count() { wc -l <"$work/.$1" | tr -d ' '; }

suite_line() { echo "$1: ${suite_phase:+[$suite_phase] }$2"; }

ok() {
  suite_line ok "$*"
  echo >>"$work/.passed"
}

fail() {
  suite_line FAIL "$*"
  echo >>"$work/.failed"
}

skip() {
  suite_line skip "$*"
  echo >>"$work/.skipped"
}

die() {
  fail "$@"
  exit 1
}

suite_end() {
  local passed failed skipped line
  passed=$(suite_count passed) failed=$(suite_count failed) skipped=$(suite_count skipped)
  line="$suite_name: $passed passed, $failed failed"
  [ "$skipped" -eq 0 ] || line+=", $skipped skipped"
  suite_name=
  echo "$line"
  [ "$failed" -eq 0 ]
}

# ---- screens --------------------------------------------------------------

# start_screen [--bare] [--in DISPLAY] WxHxD NAME [SERVER_ARGS...]: a fresh X
# server on a free display: Xvfb, or with --in a resizeable Xephyr shown on
# DISPLAY (Xvfb keeps the mode it started with; Xephyr changes it as xrandr
# asks). openbox manages the screen, as the program asks a window manager for
# its frame, unless --bare. Sets SCREEN_<NAME> and SCREEN to the display
# (":N"), SERVER_<NAME> and WM_<NAME> to the processes, and adds them to
# `started`; a screen that does not start is a failed check, and status 1.
start_screen() {
  local bare="" host="" n=""
  while :; do
    case $1 in
      --bare) bare=1; shift ;;
      --in) host=$2; shift 2 ;;
      *) break ;;
    esac
  done
  local mode=$1 name=$2 file="${work:?}/display.$2" server=Xvfb
  shift 2
  : >"$file"
  # -displayfd picks a free display number, so suites can run side by side.
  if [ -n "$host" ]; then
    server=Xephyr
    DISPLAY=$host Xephyr -displayfd 3 -screen "$mode" -resizeable -nolisten tcp -noreset "$@" 3>"$file" \
      >"$work/server.$name.log" 2>&1 &
  else
    Xvfb -displayfd 3 -screen 0 "$mode" -nolisten tcp -noreset "$@" 3>"$file" >"$work/server.$name.log" 2>&1 &
  fi
  started+=($!)
  printf -v "SERVER_$name" '%s' "$!"
  printf -v "WM_$name" '%s' ""
  for _ in $(seq 100); do
    n=$(tr -dc '0-9' <"$file")
    [ -n "$n" ] && break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    fail "$server $mode did not start: $(tail -2 "$work/server.$name.log")"
    return 1
  fi
  if [ -z "$bare" ]; then
    DISPLAY=":$n" openbox --sm-disable >"$work/openbox.$name.log" 2>&1 &
    started+=($!)
    printf -v "WM_$name" '%s' "$!"
    # openbox manages the screen once it has named its check window.
    for _ in $(seq 100); do
      DISPLAY=":$n" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    if ! DISPLAY=":$n" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      fail "openbox did not start on :$n ($server $mode)"
      return 1
    fi
  fi
  printf -v "SCREEN_$name" '%s' ":$n"
  SCREEN=":$n"
}

# stop_screen NAME: ends the screen's window manager and server.
stop_screen() {
  local server_var=SERVER_$1 wm_var=WM_$1 pid
  for pid in "${!wm_var:-}" "${!server_var:-}"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  printf -v "SERVER_$1" '%s' ""
  printf -v "WM_$1" '%s' ""
}

# geometry DISPLAY WINDOW: the window's rectangle on the screen, inside any
# frame, as "X Y W H" in CLIENT, and its frame's extents "L R T B" in EXTENTS
# ("0 0 0 0" for a window no manager frames).
geometry() {
  local info
  info=$(DISPLAY=$1 xwininfo -id "$2" 2>/dev/null)
  CLIENT="$(awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}' <<<"$info")"
  EXTENTS=$(DISPLAY=$1 xprop -id "$2" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  [ -n "$EXTENTS" ] || EXTENTS="0 0 0 0"
}

# outer: the frame's outer rectangle "X Y W H" from CLIENT and EXTENTS.
outer() {
  local x y w h l r t b
  read -r x y w h <<<"$CLIENT"
  read -r l r t b <<<"$EXTENTS"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# wait_geometry DISPLAY WINDOW "X Y W H" [SECONDS]: polls geometry until
# CLIENT is the rectangle given, for SECONDS (2) at most; status 1 if not.
wait_geometry() {
  local polls=$((${4:-2} * 20))
  for _ in $(seq "$polls"); do
    geometry "$1" "$2"
    [ "$CLIENT" = "$3" ] && return 0
    sleep 0.05
  done
  return 1
}

# shot DISPLAY FILE: a screenshot of the whole screen: raw RGB at 8 bits a
# channel when FILE ends in .rgb, else in the format its name gives (a .png
# of a 16-bit screen keeps 16 bits a channel).
shot() {
  if [[ $2 == *.rgb ]]; then
    DISPLAY=$1 timeout 20 import -window root -depth 8 "rgb:$2" 2>/dev/null
  else
    DISPLAY=$1 timeout 20 import -window root "$2" 2>/dev/null
  fi
}

# shots DISPLAY FILE...: a screenshot into each FILE, 0.3 s apart, so that one
# of them at least falls between two presents.
shots() {
  local display=$1 file
  shift
  for file in "$@"; do
    shot "$display" "$file"
    sleep 0.3
  done
}

# check_picture WHAT SHOT... -- MATCH [ARGS...]: passes when `MATCH ARGS...
# SHOT` accepts one of the screenshots, tried in order; MATCH prints its
# verdict, which the passing line carries, or a failing one carries for every
# shot. How a screenshot is matched with the program's frames is the suite's:
# the X11 suite's are exact, the Wine suite's within Wine's widening of 5-6-5.
check_picture() {
  local what=$1 shots=() verdict verdicts="" s
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    shots+=("$1")
    shift
  done
  shift
  for s in "${shots[@]}"; do
    if verdict=$("$@" "$s"); then
      ok "$what: $verdict"
      return 0
    fi
    verdicts+=" $(basename "$s"): $verdict;"
  done
  fail "$what:${verdicts:- no screenshot}"
  return 1
}
