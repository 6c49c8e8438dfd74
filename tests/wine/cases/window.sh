# The program at one desktop depth, for the Wine suite (sourced by run.sh;
# run.sh calls each on the screen of that depth): run_main with its music,
# run_no_music closed by Alt+F4, run_no_ddraw with DirectDraw unavailable.

# Full run in a folder with music.mid: placement, picture, Alt+Enter, Escape.
run_main() {
  local depth=$1 refs=$2 dir=$work/run-$1 w
  suite_phase=run-$depth
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  cp "$MUSIC" "$dir/music.mid"
  start_demo "$dir" "$BASE_OVERRIDES"
  w=$(wait_window "$TITLE_RE" 30) || { fail "no window titled \"$TITLE\" within 30 s"; wait_demo 1; return; }
  ok "window \"$TITLE\" is up"
  # Wine draws the frame itself (unmanaged windows), so the X window is the
  # whole outer window rectangle.
  read_metrics
  local want="$outer_x $outer_y $outer_w $outer_h" full_shot= style
  if wait_geometry "$DISPLAY" "$w" "$want" 5; then
    ok "outer window ${outer_w}x$outer_h at ($outer_x,$outer_y): centred, client ${CLIENT_W}x$CLIENT_H"
  else
    fail "outer window is $(at_text "$CLIENT"), expected ${outer_w}x$outer_h at ($outer_x,$outer_y)"
  fi
  local info
  info=$(probe window)
  if [[ $info == *" client $CLIENT_W $CLIENT_H origin $client_x $client_y "* ]]; then
    ok "client area ${CLIENT_W}x$CLIENT_H at ($client_x,$client_y)"
  else
    fail "client area: '$info', expected client $CLIENT_W $CLIENT_H origin $client_x $client_y"
  fi

  sleep 1
  local window_shots=("$ART/$suite_phase-shot"{1,2,3}.png)
  shots "$DISPLAY" "${window_shots[@]}"

  xdo windowfocus --sync "$w"
  xdo key alt+Return
  if wait_geometry "$DISPLAY" "$w" "0 0 $SCREEN_W $SCREEN_H" 5; then
    ok "Alt+Enter: the window covers the screen"
    info=$(probe window)
    style=$((16#${info##* }))
    # Borderless: WS_POPUP, no caption.
    if ((style & 0x80000000 && !(style & 0x00C00000))); then
      ok "full screen: style WS_POPUP ($(printf '%08x' "$style"))"
    else
      fail "full screen: style $(printf '%08x' "$style") is not borderless: $info"
    fi
    sleep 0.5
    shot "$DISPLAY" "$ART/$suite_phase-full.png"
    local top bottom
    top=$(region_mean "$ART/$suite_phase-full.png" "${SCREEN_W}x64+0+0")
    bottom=$(region_mean "$ART/$suite_phase-full.png" "${SCREEN_W}x64+0+$((SCREEN_H - 64))")
    if awk -v t="$top" -v b="$bottom" 'BEGIN { exit !(t < 0.01 && b < 0.01) }'; then
      ok "full screen: black strips above and below the picture"
    else
      fail "full screen: strip brightness $top / $bottom (see $ART/$suite_phase-full.png)"
    fi
    full_shot=$ART/$suite_phase-full.png
  else
    fail "Alt+Enter: window is $(at_text "$CLIENT"), not the whole screen; $(probe window)"
  fi
  xdo windowfocus --sync "$w"
  xdo key alt+Return
  if wait_geometry "$DISPLAY" "$w" "$want" 5; then
    ok "Alt+Enter again: back to ${outer_w}x$outer_h at ($outer_x,$outer_y)"
    info=$(probe window)
    style=$((16#${info##* }))
    if (((style & 0x00CF0000) == 0x00CF0000 && !(style & 0x80000000))); then
      ok "framed again: style WS_OVERLAPPEDWINDOW ($(printf '%08x' "$style"))"
    else
      fail "framed again: style $(printf '%08x' "$style"): $info"
    fi
  else
    fail "Alt+Enter again: window is $(at_text "$CLIENT"), expected $(at_text "$want"); $(probe window)"
  fi

  xdo windowfocus --sync "$w"
  xdo key Escape
  if wait_demo 5; then
    if [ "$demo_rc" = 0 ]; then ok "Escape: ended with exit code 0"; else fail "Escape: exit code $demo_rc"; fi
  else
    fail "Escape: still running after 5 s"
  fi
  check_picture window "${window_shots[@]}" -- first_scene "$refs" "$depth" "640x400+$client_x+$((client_y + LETTERBOX))"
  # Full screen on 1024 x 768: 1024 x 640 in rows 64 to 703.
  [ -z "$full_shot" ] ||
    check_picture "full screen" "$full_shot" -- first_scene "$refs" "$depth" "${SCREEN_W}x640+0+64"
}

# No music.mid beside the program: it runs as usual, silently. This run is
# ended by closing the window (Alt+F4), which destroys it before teardown.
run_no_music() {
  local depth=$1 refs=$2 dir=$work/nomusic-$1 w
  suite_phase=nomusic-$depth
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  start_demo "$dir" "$BASE_OVERRIDES"
  w=$(wait_window "$TITLE_RE" 30) || { fail "no window within 30 s"; wait_demo 1; return; }
  sleep 1
  shot "$DISPLAY" "$ART/$suite_phase-shot1.png"
  xdo windowfocus --sync "$w"
  xdo key alt+F4
  if wait_demo 5; then
    if [ "$demo_rc" = 0 ]; then ok "ran, closed by Alt+F4, exit code 0"; else fail "closed by Alt+F4: exit code $demo_rc"; fi
  else
    fail "still running 5 s after Alt+F4"
  fi
  check_picture window "$ART/$suite_phase-shot1.png" -- \
    first_scene "$refs" "$depth" "640x400+$client_x+$((client_y + LETTERBOX))"
}

# DirectDraw made unavailable: one error box, then a clean end.
run_no_ddraw() {
  local depth=$1 dir=$work/noddraw-$1 box info
  suite_phase=noddraw-$depth
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  cp "$MUSIC" "$dir/music.mid"
  start_demo "$dir" "$BASE_OVERRIDES;ddraw=d"
  box=$(wait_window '^DirectDraw Error$' 30) || { fail "no box captioned \"DirectDraw Error\" within 30 s"; wait_demo 1; return; }
  info=$(probe box "DirectDraw Error")
  local text buttons owner
  owner=$(sed -n 's/^owner //p' <<<"$info")
  text=$(sed -n 's/^child Static 65535 //p' <<<"$info")
  buttons=$(sed -n 's/^child Button [0-9]* //p' <<<"$info" | tr '\n' ',')
  if [ "$text" = 'Couldn`t create directdraw' ] && [ "$buttons" = "OK," ] && [ "$owner" = 0 ]; then
    ok "box \"Couldn\`t create directdraw\", caption \"DirectDraw Error\", OK only, no owner"
  else
    fail "box holds text '$text', buttons '$buttons', owner '$owner'"
  fi
  shot "$DISPLAY" "$ART/$suite_phase-box.png"
  xdo windowfocus --sync "$box"
  xdo key Return
  # Any further box is a report too many.
  local extra=
  for _ in $(seq 50); do
    kill -0 "$demo_pid" 2>/dev/null || break
    local other
    other=$(xdo search --name '^(DirectDraw )?Error$' 2>/dev/null | grep -vx "$box" | head -n1)
    if [ -n "$other" ]; then
      extra+="$(xdo getwindowname "$other"): $(probe box "$(xdo getwindowname "$other")" | sed -n 's/^child Static 65535 //p'); "
      xdo windowfocus --sync "$other" key Return
    fi
    sleep 0.1
  done
  [ -z "$extra" ] || fail "further boxes after the first: $extra"
  if wait_demo 5; then
    if [ "$demo_rc" = 0 ]; then ok "after the box: ended with exit code 0"; else fail "after the box: exit code $demo_rc"; fi
  else
    fail "still running 5 s after the box was dismissed"
  fi
}
