# A broken desktop, for the X11 suite (sourced by run.sh): the window manager
# gone before the program starts and while it runs, and the server gone.

# The window manager killed before the program starts: the root window still
# names its check window, which no longer exists. That is no manager at all.
if start_screen 1024x768x24 STALE; then
  { kill -9 "$WM_STALE" && wait "$WM_STALE"; } 2>/dev/null
  sleep 0.3
  if DISPLAY=$SCREEN_STALE xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
     launch "$SCREEN_STALE" stale; then
    ok "stale manager check: the window appears"
    DISPLAY=$SCREEN_STALE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "stale manager check: Escape ends it, exit code 0" || fail "stale manager check: exit code $CODE after Escape"
  else
    fail "stale manager check: the program did not run ($(tail -2 "$work/demo.stale.log"))"
  fi
fi

# The window manager dies while the program runs: nobody is left to give the
# focus back, so the program must go on by itself, and still end on Escape.
if start_screen 1024x768x24 WMDIES && launch "$SCREEN_WMDIES" wmdies; then
  sleep 1
  { kill -9 "$WM_WMDIES" && wait "$WM_WMDIES"; } 2>/dev/null
  sleep 1
  before=$(cpu_ticks "$PID")
  shot "$SCREEN_WMDIES" "$work/wmdies-1.rgb"
  sleep 1
  shot "$SCREEN_WMDIES" "$work/wmdies-2.rgb"
  after=$(cpu_ticks "$PID")
  if kill -0 "$PID" 2>/dev/null && ! cmp -s "$work/wmdies-1.rgb" "$work/wmdies-2.rgb"; then
    ok "manager dies: the demonstration goes on ($((after - before)) ticks of processor time in 1 s)"
  else
    fail "manager dies: the picture stands still (or the program ended: $(tail -2 "$work/demo.wmdies.log"))"
  fi
  DISPLAY=$SCREEN_WMDIES xdotool key Escape 2>/dev/null
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "manager dies: Escape still ends it, exit code 0" || fail "manager dies: exit code $CODE after Escape"
fi

# The same while another window has the focus: the program waits, inactive,
# for a focus that no one is left to give back.
if start_screen 1024x768x24 WMAWAY && launch "$SCREEN_WMAWAY" wmaway; then
  DISPLAY=$SCREEN_WMAWAY xmessage -geometry 200x50+0+0 "elsewhere" >/dev/null 2>&1 &
  started+=($!)
  other=$(DISPLAY=$SCREEN_WMAWAY timeout 10 xdotool search --sync --onlyvisible --class xmessage 2>/dev/null | head -1)
  DISPLAY=$SCREEN_WMAWAY xdotool windowactivate --sync "$other" 2>/dev/null
  sleep 1
  idle_before=$(cpu_ticks "$PID")
  sleep 1
  idle=$(($(cpu_ticks "$PID") - idle_before))
  { kill -9 "$WM_WMAWAY" && wait "$WM_WMAWAY"; } 2>/dev/null
  sleep 1
  shot "$SCREEN_WMAWAY" "$work/wmaway-1.rgb"
  sleep 1
  shot "$SCREEN_WMAWAY" "$work/wmaway-2.rgb"
  if [ "$idle" -le 5 ] && kill -0 "$PID" 2>/dev/null && ! cmp -s "$work/wmaway-1.rgb" "$work/wmaway-2.rgb"; then
    ok "manager dies while another window is active: paused before ($idle ticks in 1 s), going on after"
  else
    fail "manager dies while another window is active: $idle ticks in 1 s before; the picture stands still after (or the program ended)"
  fi
  DISPLAY=$SCREEN_WMAWAY xdotool key Escape 2>/dev/null
  wait_exit "$PID" 5
  [ "$CODE" = 0 ] && ok "manager dies while another window is active: Escape ends it, exit code 0" ||
    fail "manager dies while another window is active: exit code $CODE after Escape"
fi

# The X server goes away under the running program: it ends at once with one
# line on standard error and a non-zero code, and no handler runs twice.
if start_screen 1024x768x24 GONE && launch "$SCREEN_GONE" gone; then
  sleep 1
  lines_before=$(wc -l <"$work/demo.gone.log")
  { kill -9 "$SERVER_GONE" && wait "$SERVER_GONE"; } 2>/dev/null
  wait_exit "$PID" 10
  said=$(tail -n +$((lines_before + 1)) "$work/demo.gone.log")
  n=$(printf '%s' "$said" | grep -c '')
  if [ "$CODE" != 0 ] && [ "$CODE" != 124 ] && [ "$n" = 1 ] && ! grep -q 'XIO' <<<"$said"; then
    ok "server gone: exit code $CODE and one line: $said"
  else
    fail "server gone: exit code $CODE, $n lines on standard error (want non-zero and one line): $(head -4 <<<"$said")"
  fi
fi
