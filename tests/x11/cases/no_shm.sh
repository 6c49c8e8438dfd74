# A server that cannot share memory, for the X11 suite (sourced by run.sh).

# The present then goes through the window surface: the same pictures.
if start_screen 1024x768x24 NOSHM -extension MIT-SHM; then
  host_test_on "$SCREEN_NOSHM" "no shared memory" 1024x768x32
  if launch "$SCREEN_NOSHM" noshm; then
    sleep 1
    geometry "$SCREEN_NOSHM" "$WID"
    check_client_picture "$SCREEN_NOSHM" "noshm-window" 1024 768 32
    DISPLAY=$SCREEN_NOSHM xdotool key --clearmodifiers alt+Return
    wait_geometry "$SCREEN_NOSHM" "$WID" "0 0 1024 768"
    sleep 0.5
    check_client_picture "$SCREEN_NOSHM" "noshm-full" 1024 768 32
    DISPLAY=$SCREEN_NOSHM xdotool key Escape
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "no shared memory: Escape ends it, exit code 0" || fail "no shared memory: exit code $CODE after Escape"
  fi
fi
