# Wayland: weston nested in Xvfb, for the X11 suite (sourced by run.sh).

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

# wl_window WANT_W WANT_H SHOT: the window on the compositor's screenshot is
# WANT_W x WANT_H physical pixels and shows a bump frame exactly.
wl_window() {
  local want_w=$1 want_h=$2 rect verdict x y w h
  [ -f "$3" ] || { echo "no screenshot"; return 1; }
  rect=$(python3 "$here/shots.py" window "$3" "$WL_W" "$WL_H" $wl_background) ||
    { echo "no window on it: $rect"; return 1; }
  read -r x y w h <<<"$rect"
  [ "$w" = "$want_w" ] && [ "$h" = "$want_h" ] ||
    { echo "the window is ${w}x$h pixels, want ${want_w}x$want_h"; return 1; }
  verdict=$(python3 "$here/shots.py" picture "$3" "$WL_W" "$WL_H" $rect 32 "$work/ref32")
  local status=$?
  echo "${w}x$h pixels at ($x, $y); $verdict"
  return $status
}

# wl_check_window NAME SHOT WANT_W WANT_H: three of the compositor's
# screenshots, as for X11, and one of them shows the window (wl_window).
wl_check_window() {
  local name=$1 try
  for try in 1 2 3; do
    wl_shot "$2-$try"
    sleep 0.3
  done
  check_picture "$name" "$work/$2-"{1,2,3}.rgb -- wl_window "$3" "$4" && return 0
  convert -size "${WL_W}x$WL_H" -depth 8 "rgb:$work/$2-3.rgb" "$build/wayland-$2.png" 2>/dev/null &&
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
  wl_display=$SCREEN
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
