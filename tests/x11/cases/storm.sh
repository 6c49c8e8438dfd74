# Alt+Enter storms, for the X11 suite (sourced by run.sh).

# settled DISPLAY WANT_CLIENT WANT_EXTENTS SECONDS: waits up to SECONDS for the
# window to stand at WANT_CLIENT with WANT_EXTENTS and stay there for a
# second; sets SETTLED_MS (from the call) or returns 1.
settled() {
  local display=$1 want=$2 extents=$3 limit=$4 t0 since=""
  t0=$(date +%s%N)
  while [ $(( ($(date +%s%N) - t0) / 1000000 )) -lt $((limit * 1000)) ]; do
    geometry "$display" "$WID"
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
  geometry "$SCREEN_STORM" "$WID"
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
  geometry "$SCREEN_STORM" "$WID"
  first="$CLIENT|$EXTENTS"
  sleep 1
  geometry "$SCREEN_STORM" "$WID"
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
