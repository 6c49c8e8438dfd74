# The Wine suite's helpers (sourced by run.sh): the prefix, the screen, the
# program and its windows, and the first scene's picture within Wine's
# widening. The screen itself, the geometry and the screenshots are
# tests/support/suite.sh's.

export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEARCH=win64
BASE_OVERRIDES='mscoree,mshtml='
export WINEDLLOVERRIDES=$BASE_OVERRIDES
wine_screen=
demo_pid=

# start_wine_screen DEPTH NAME: a SCREEN_W x SCREEN_H screen at DEPTH, exported
# as DISPLAY, with no window manager: Wine frames and places its windows
# itself (the prefix says so), and a managed window cannot be made to cover
# the screen. A screen that does not start ends the suite (or its part).
start_wine_screen() {
  start_screen --bare "${SCREEN_W}x${SCREEN_H}x$1" "$2" || exit 1
  wine_screen=$2
  export DISPLAY=$SCREEN
}

stop_wine_screen() {
  [ -z "$wine_screen" ] || stop_screen "$wine_screen"
  wine_screen=
}

# The program, Wine's server and the screen of this shell or part, ended.
cleanup_wine() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then kill "$demo_pid" 2>/dev/null; fi
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  stop_wine_screen
}

# The parts run in the background (run.sh), ended with the suite.
whole_pid=
frames_pid=
stop_parts() {
  local job
  for job in $whole_pid $frames_pid; do
    kill "$job" 2>/dev/null
    wait "$job" 2>/dev/null
  done
  cleanup_wine
}
on_exit stop_parts

# join_part PID_VARIABLE LOG WHAT: waits for a part run in the background and
# shows its lines (its checks are counted already); a part that ended badly
# without a failing check of its own is one.
join_part() {
  local pid=${!1} status=0
  wait "$pid" || status=$?
  printf -v "$1" '%s' ""
  cat "$2"
  ((status == 0)) || grep -q '^FAIL: ' "$2" || fail "$3 stopped (exit $status) without a failing check"
}

# Makes the prefix $WINEPREFIX; $1 names its log.
make_prefix() {
  say "making a fresh prefix"
  timeout 120 wineboot -i >"$ART/wineboot-$1.log" 2>&1 || die "wineboot failed (see $ART/wineboot-$1.log)"
  # GDI rendering for DirectDraw, no audio driver, and windows that Wine
  # frames and places itself: with no window manager in Xvfb, a managed
  # window cannot be made to cover the screen.
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Direct3D]' '"renderer"="gdi"' '"DirectDrawRenderer"="gdi"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Drivers]' '"Audio"=""' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' >"$work/settings-$1.reg"
  timeout 60 wine regedit /S "$work/settings-$1.reg" || die "regedit failed"
}

# xdotool with a time limit: a call that hangs (focus never arriving) fails
# the check instead of stalling the run.
xdo() { timeout 10 xdotool "$@"; }

# Waits up to $2 seconds for a window whose name matches $1; prints its id.
wait_window() {
  local id
  for _ in $(seq $(($2 * 10))); do
    id=$(xdo search --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# at_text "X Y W H": "WxH at (X,Y)", as the checks say a rectangle.
at_text() {
  local x y w h
  read -r x y w h <<<"$1"
  echo "${w}x$h at ($x,$y)"
}

probe() { timeout 20 wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }

# Starts demo.exe in folder $1 with DLL overrides $2; sets demo_pid.
start_demo() {
  (cd "$1" && WINEDLLOVERRIDES=$2 exec wine demo.exe) >"$ART/$suite_phase.log" 2>&1 &
  demo_pid=$!
}

# Waits up to $1 seconds for the program to end; sets demo_rc (empty if it
# had to be killed).
wait_demo() {
  demo_rc=
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      demo_rc=$?
      demo_pid=
      return 0
    fi
    sleep 0.1
  done
  kill "$demo_pid" 2>/dev/null
  wait "$demo_pid" 2>/dev/null
  demo_pid=
  return 1
}

# Mean brightness (0..1) of region WxH+X+Y of picture $1.
region_mean() {
  convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:mean]' info:
}

# Compares the back-buffer part of client screenshot $1 (already cut to the
# stretched 640 x 400 picture) with every frame of the light's cycle; prints
# "<frame> <mean difference> <pixels beyond FUZZ>" for the closest frame.
closest_frame() {
  local small=$1.small.png refs=$2 best
  convert "$1" -sample 320x200! "$small"
  # Difference of the screenshot with each reference frame in one pass.
  best=$(convert $(for f in $(seq "$BUMP_CYCLE"); do echo "$refs/bump-$f.png"; done) null: "$small" \
    -compose difference -layers composite -format '%[fx:mean]\n' info: |
    awk '{ if (NR == 1 || $1 < m) { m = $1; f = NR } } END { print f, m }')
  set -- $best
  local off
  off=$(compare -metric AE -fuzz "$FUZZ" "$refs/bump-$1.png" "$small" null: 2>&1)
  echo "$1 $2 ${off%% *}"
}

# first_scene REFS DEPTH CROP SHOT: the region CROP (WxH+X+Y) of the
# screenshot shows the lit first scene, within MAX_MAE and MAX_OFF_PIXELS of
# its closest frame; prints what it found (check_picture's MATCH).
first_scene() {
  local refs=$1 depth=$2 crop=$3 s=$4 frame mae off lit
  convert "$s" -crop "$crop" +repage "$s.pic.png"
  read -r frame mae off < <(closest_frame "$s.pic.png" "$refs")
  if awk -v m="$mae" -v t="$MAX_MAE" 'BEGIN { exit !(m <= t) }' && ((off <= MAX_OFF_PIXELS)); then
    lit=$(region_mean "$refs/bump-$frame.png" 320x200+0+0)
    echo "shows demo-render's first-scene frame $frame at depth $depth (mean difference $mae, $off pixels beyond $FUZZ; frame brightness $lit)"
    return 0
  fi
  echo "frame $frame mean difference $mae, $off pixels beyond $FUZZ"
  return 1
}

# The client area's expected place, from the frame metrics the program used.
read_metrics() {
  local line
  line=$(probe metrics)
  read -r _ fx fy _ cap _ sx sy <<<"$line"
  [ "${sx:-}" = "$SCREEN_W" ] && [ "${sy:-}" = "$SCREEN_H" ] || die "probe metrics: '$line'"
  outer_w=$((CLIENT_W + 2 * fx))
  outer_h=$((CLIENT_H + 2 * fy + cap))
  outer_x=$(((SCREEN_W - outer_w) / 2))
  outer_y=$(((SCREEN_H - outer_h) / 2))
  client_x=$((outer_x + fx))
  client_y=$((outer_y + fy + cap))
}
