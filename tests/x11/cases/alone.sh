# A whole run left alone, for the X11 suite (sourced by run.sh): it starts
# here and runs while the other cases go on; alone_ends, called last, checks
# that it ended by itself after its five scenes.

alone_start=$(date +%s)
if start_screen 800x600x24 ALONE; then
  if launch "$SCREEN_ALONE" alone; then
    alone_pid=$PID
    # The other checks take longer than the run, so its end is noted when
    # it comes, not when they are done.
    (while kill -0 "$alone_pid" 2>/dev/null; do sleep 0.2; done; date +%s >"$work/alone.end") &
    started+=($!)
  fi
fi

alone_ends() {
  if [ -n "${alone_pid:-}" ]; then
    wait_exit "$alone_pid" $((alone_start + 150 - $(date +%s) > 1 ? alone_start + 150 - $(date +%s) : 1))
    for _ in $(seq 10); do [ -s "$work/alone.end" ] && break; sleep 0.2; done
    took=$(($(cat "$work/alone.end" 2>/dev/null || date +%s) - alone_start))
    if [ "$CODE" = 0 ] && [ "$took" -ge 80 ] && [ "$took" -le 110 ]; then
      ok "alone: the five scenes end by themselves after $took s, exit code 0"
    else
      fail "alone: exit code $CODE after $took s (want 0 after the five scenes, 80 to 110 s)"
    fi
  fi
}
