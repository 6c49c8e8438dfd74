# Out of file descriptors, for the X11 suite (sourced by run.sh; on the
# screen of cases/close.sh).

# With five descriptors the connection to the server takes the last ones: the
# window still shows, with its title, and the music's line blames the limit,
# not the file. Escape still ends it with exit code 0.
if [ -n "${SCREEN_CLOSE:-}" ]; then
  # Whatever the suite's caller left open above standard error is closed, so
  # that two descriptors are free whoever runs it.
  (cd "$(dirname "$demo")" && for fd in 3 4 5 6 7 8 9; do exec {fd}>&-; done &&
    ulimit -n 5 && DISPLAY=$SCREEN_CLOSE exec "$demo") >/dev/null 2>"$work/nofds.err" &
  PID=$!
  started+=($PID)
  WID=$(DISPLAY=$SCREEN_CLOSE timeout 15 xdotool search --sync --onlyvisible --pid "$PID" --name "$title_regex" 2>/dev/null | head -1)
  if [ -n "$WID" ]; then
    ok "no file descriptors: the window shows with its title"
    DISPLAY=$SCREEN_CLOSE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    wait_exit "$PID" 5
    [ "$CODE" = 0 ] && ok "no file descriptors: Escape ends it, exit code 0" || fail "no file descriptors: exit code $CODE after Escape"
  else
    # A window the server would not make is the program's failed window step.
    wait_exit "$PID" 5
    if grep -q "Couldn\`t create window" "$work/nofds.err"; then
      ok "no file descriptors: the window step fails as the program reports one"
    else
      fail "no file descriptors: no window and no report (exit code $CODE): $(head -3 "$work/nofds.err")"
    fi
  fi
  line=$(grep 'demo: no music' "$work/nofds.err")
  if grep -q 'ulimit -n' <<<"$line" && ! grep -q 'put back' <<<"$line"; then
    ok "no file descriptors: the music's line names the limit: $line"
  else
    fail "no file descriptors: the music's line does not name the limit: ${line:-none}"
  fi
fi
