# Closing through the window manager, for the X11 suite (sourced by run.sh).
# Its screen, SCREEN_CLOSE, is where the later one-off runs go.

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
