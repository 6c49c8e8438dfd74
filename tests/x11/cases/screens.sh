# The window, its picture and full screen at each screen size and depth, for
# the X11 suite (sourced by run.sh).

#        screen       client height
screens=("1024x768x24 480" "1920x1080x24 360" "1280x1024x24 512" "1024x768x16 480")
for entry in "${screens[@]}"; do
  read -r mode want_h <<<"$entry"
  IFS=x read -r sw sh depth <<<"$mode"
  tag=${mode}
  pdepth=$([ "$depth" -le 16 ] && echo 16 || echo 32)
  name=S${sw}_${sh}_${depth}
  start_screen "$mode" "$name" || continue
  display=$SCREEN

  # The host on its own: screen, keys, moves, present, wake-ups.
  host_test_on "$display" "$tag" "${sw}x${sh}x$pdepth"

  launch "$display" "$tag" || continue

  got_title=$(DISPLAY=$display xprop -id "$WID" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
  [ "$got_title" = "$title" ] && ok "$tag: title \"$got_title\"" || fail "$tag: title \"$got_title\", want \"$title\""

  sleep 1  # a few frames of the first scene
  geometry "$display" "$WID"
  read -r cx cy cw ch <<<"$CLIENT"
  read -r ox oy ow oh <<<"$(outer)"
  if [ "$cw" = 640 ] && [ "$ch" = "$want_h" ]; then ok "$tag: client ${cw}x${ch}"; else fail "$tag: client ${cw}x${ch}, want 640x$want_h"; fi
  want_ox=$(((sw - ow) / 2))
  want_oy=$(((sh - oh) / 2))
  if [ "$ox" = "$want_ox" ] && [ "$oy" = "$want_oy" ]; then
    ok "$tag: window ${ow}x${oh} at ($ox, $oy), centred (frame $EXTENTS)"
  else
    fail "$tag: window ${ow}x${oh} at ($ox, $oy), centred would be ($want_ox, $want_oy) (frame $EXTENTS)"
  fi
  check_client_picture "$display" "$tag-window" "$sw" "$sh" "$pdepth"

  # A move by the user, then full screen and back: the window returns to
  # where the user put it.
  DISPLAY=$display xdotool windowmove --sync "$WID" 40 30 2>/dev/null
  sleep 0.3
  geometry "$display" "$WID"
  moved_client=$CLIENT
  moved_outer=$(outer)
  DISPLAY=$display xdotool key --clearmodifiers alt+Return
  if wait_geometry "$display" "$WID" "0 0 $sw $sh" && [ "$EXTENTS" = "0 0 0 0" ]; then
    ok "$tag: Alt+Enter covers the screen, borderless"
  else
    fail "$tag: after Alt+Enter the client is ($CLIENT) with frame ($EXTENTS), want (0 0 $sw $sh) without frame"
  fi
  sleep 0.5
  CLIENT="0 0 $sw $sh"
  check_client_picture "$display" "$tag-full" "$sw" "$sh" "$pdepth"
  DISPLAY=$display xdotool key --clearmodifiers alt+Return
  if wait_geometry "$display" "$WID" "$moved_client" && [ "$(outer)" = "$moved_outer" ]; then
    ok "$tag: Alt+Enter again restores the moved window ($moved_outer)"
  else
    fail "$tag: after the second Alt+Enter the window is ($(outer)), want ($moved_outer)"
  fi

  if [ "$tag" = 1024x768x24 ]; then
    # Focus to another window: the demonstration stops and uses no processor.
    DISPLAY=$display xmessage -geometry +0+0 -title other "another window" >/dev/null 2>&1 &
    other_pid=$!
    started+=($other_pid)
    other=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name '^other$' | head -1)
    if [ -n "$other" ]; then
      DISPLAY=$display xdotool windowactivate --sync "$other" 2>/dev/null
      sleep 0.5
      shot "$display" "$work/inactive-a.rgb"
      t0=$(cpu_ticks "$PID")
      sleep 2
      t1=$(cpu_ticks "$PID")
      shot "$display" "$work/inactive-b.rgb"
      geometry "$display" "$WID"
      read -r cx cy cw ch <<<"$CLIENT"
      if verdict=$(python3 "$here/shots.py" same "$work/inactive-a.rgb" "$work/inactive-b.rgb" "$sw" "$cx" "$cy" "$cw" "$ch"); then
        ok "inactive: the picture stands still ($verdict)"
      else
        fail "inactive: the picture changed while another window had the focus ($verdict)"
      fi
      if [ $((t1 - t0)) -le 1 ]; then
        ok "inactive: $((t1 - t0)) clock ticks of processor time in 2 s"
      else
        fail "inactive: $((t1 - t0)) clock ticks of processor time in 2 s, want none"
      fi
      DISPLAY=$display xdotool windowactivate --sync "$WID" 2>/dev/null
      sleep 0.5
      shot "$display" "$work/active-again.rgb"
      if python3 "$here/shots.py" same "$work/inactive-b.rgb" "$work/active-again.rgb" "$sw" "$cx" "$cy" "$cw" "$ch" >/dev/null; then
        fail "focus back: the picture did not move on"
      else
        ok "focus back: the demonstration goes on"
      fi
      kill "$other_pid" 2>/dev/null
    else
      fail "inactive: the other window did not appear"
    fi
  fi

  # Escape ends the run at once, with exit code 0.
  DISPLAY=$display xdotool windowactivate --sync "$WID" 2>/dev/null
  t0=$(date +%s%N)
  DISPLAY=$display xdotool key Escape
  escape_ends "$tag" "$PID" "$t0" 5 "$work/demo.$tag.log"
done
