# A screen of palette indices, for the X11 suite (sourced by run.sh).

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
