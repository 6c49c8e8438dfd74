# The screen changes under the running program, for the X11 suite (sourced
# by run.sh).

# Xvfb keeps the mode it started with; Xephyr, shown on one, changes it as
# xrandr asks. Full screen then covers the screen as it is at the toggle.
if start_screen 1600x1200x24 NESTHOST && start_screen --in "$SCREEN_NESTHOST" 1600x1200x24 NESTED &&
   launch "$SCREEN_NESTED" changed; then
  nested=$SCREEN_NESTED
  sleep 1
  DISPLAY=$nested xrandr -s 1024x768 2>/dev/null
  got=$(DISPLAY=$nested xwininfo -root | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print w "x" h}')
  if [ "$got" != 1024x768 ]; then
    fail "screen change: xrandr left the screen at $got"
  else
    sleep 0.5
    DISPLAY=$nested xdotool key --clearmodifiers alt+Return
    if wait_geometry "$nested" "$WID" "0 0 1024 768" && [ "$EXTENTS" = "0 0 0 0" ]; then
      ok "screen change: 1600x1200 to 1024x768, then Alt+Enter covers the new screen, borderless"
      sleep 0.5
      check_client_picture "$nested" "changed-full" 1024 768 32
    else
      fail "screen change: after 1600x1200 to 1024x768 and Alt+Enter the client is ($CLIENT) with frame ($EXTENTS), want (0 0 1024 768) without frame"
    fi
  fi
  DISPLAY=$nested xdotool key Escape
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "screen change: Escape ends it, exit code 0" || fail "screen change: exit code $CODE after Escape"
fi
