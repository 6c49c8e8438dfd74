# The whole demonstration, for the Wine suite (sourced by run.sh, which runs
# whole_run in the background): five scenes of 17 s on the real DirectDraw,
# then the end by itself, on a prefix and a screen of its own.

SCENE_SECONDS=17
whole_run() {
  suite_phase=whole-24
  export WINEPREFIX=$work/prefix-whole
  wine_screen=
  demo_pid=
  trap 'exit 1' TERM INT
  trap cleanup_wine EXIT
  start_wine_screen 24 WHOLE
  make_prefix whole
  local dir=$work/whole w t0 k
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  cp "$MUSIC" "$dir/music.mid"
  start_demo "$dir" "$BASE_OVERRIDES"
  w=$(wait_window "$TITLE_RE" 30) || { fail "no window within 30 s"; return; }
  t0=$SECONDS
  read_metrics
  # One screenshot in the middle of each later scene.
  for k in 2 3 4 5; do
    while ((SECONDS < t0 + SCENE_SECONDS * (k - 1) + SCENE_SECONDS / 2)); do
      kill -0 "$demo_pid" 2>/dev/null || break 2
      sleep 0.1
    done
    shot "$DISPLAY" "$ART/$suite_phase-scene$k.png"
  done
  local total=$((SCENE_SECONDS * 5))
  if wait_demo $((total + 30 - (SECONDS - t0))); then
    local took=$((SECONDS - t0))
    if [ "$demo_rc" != 0 ]; then
      fail "ended by itself with exit code $demo_rc after $took s"
    elif ((took < total)); then
      fail "ended after $took s, before its five scenes of $SCENE_SECONDS s"
    else
      ok "ended by itself after $took s (five scenes of $SCENE_SECONDS s) with exit code 0"
    fi
  else
    fail "still running $((total + 30)) s after its window appeared"
  fi
  # Each later scene drew something of its own.
  local prev= s m d
  for k in 2 3 4 5; do
    s=$ART/$suite_phase-scene$k.png
    [ -f "$s" ] || { fail "no screenshot of scene $k"; continue; }
    m=$(region_mean "$s" "${CLIENT_W}x$CLIENT_H+$client_x+$client_y")
    if awk -v m="$m" 'BEGIN { exit !(m > 0.03) }'; then
      ok "scene $k is on screen (brightness $m)"
    else
      fail "scene $k looks black (brightness $m, see $s)"
    fi
    if [ -n "$prev" ]; then
      d=$(compare -metric MAE "$prev" "$s" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/')
      awk -v d="$d" 'BEGIN { exit !(d > 0.02) }' ||
        fail "scene $k looks like scene $((k - 1)) (difference $d)"
    fi
    prev=$s
  done
}
