# The process stopped and continued, for the X11 suite (sourced by run.sh;
# on the screen of cases/close.sh).

# The music keeps the tick count's time, as the pictures do: after SIGSTOP
# and SIGCONT it goes on where the time says. A song silent for its first 4 s
# and loud after: stopped at about 1 s for 5 s, the loud part comes at once.
# SDL's disk output is paced like a device, and the file holds what was played.
if [ -n "${SCREEN_CLOSE:-}" ]; then
  mkdir -p "$work/stopped" && cp "$demo" "$work/stopped/demo"
  python3 - "$work/stopped/music.mid" <<'PY2'
import sys
# 96 ticks a quarter at 120 a minute: 192 ticks a second. Silence for 4 s,
# then an organ note every half second.
track = bytes([0, 0xC0, 19, 0x86, 0x00, 0x90, 60, 110])
for _ in range(50):
    track += bytes([90, 0x80, 60, 0, 6, 0x90, 60, 110])
track += bytes([90, 0x80, 60, 0, 0, 0xFF, 0x2F, 0])
head = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk" + len(track).to_bytes(4, "big")
open(sys.argv[1], "wb").write(head + track)
PY2
  for stop in 0 5; do
    (cd "$work/stopped" && DISPLAY=$SCREEN_CLOSE SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/stopped.$stop.f32" exec ./demo) \
      >"$work/demo.stopped.$stop.log" 2>&1 &
    PID=$!
    started+=($PID)
    WID=$(DISPLAY=$SCREEN_CLOSE timeout 15 xdotool search --sync --onlyvisible --pid "$PID" --name "$title_regex" 2>/dev/null | head -1)
    if [ -z "$WID" ]; then
      fail "stopped: no window within 15 s: $(tail -2 "$work/demo.stopped.$stop.log")"
      continue
    fi
    sleep 1
    if [ "$stop" != 0 ]; then
      kill -STOP "$PID"
      sleep "$stop"
      kill -CONT "$PID"
    fi
    sleep 4
    DISPLAY=$SCREEN_CLOSE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    wait_exit "$PID" 5
    # Seconds of the file before the first loud sample.
    loud=$(python3 -c 'import array,sys; b=open(sys.argv[1],"rb").read(); a=array.array("f"); a.frombytes(b[:len(b)//8*8]); i=next((i for i,v in enumerate(a) if abs(v)>0.01),-1); print("none" if i<0 else "%.2f" % (i/2/44100))' "$work/stopped.$stop.f32" 2>/dev/null)
    if [ "$stop" = 0 ]; then
      if [ "$loud" != none ] && awk -v t="$loud" 'BEGIN{exit !(t >= 3.5 && t < 4.6)}'; then
        ok "stopped: left alone, the song's loud part comes after ${loud} s of sound"
      else
        fail "stopped: left alone, the loud part comes after ${loud:-no} s of sound (want about 4)"
      fi
    elif [ "$loud" != none ] && awk -v t="$loud" 'BEGIN{exit !(t < 2.5)}'; then
      ok "stopped: after SIGSTOP for $stop s and SIGCONT the song goes on where the time says (loud after ${loud} s of sound)"
    else
      fail "stopped: after SIGSTOP for $stop s the song resumed where it stood (loud after ${loud:-no} s of sound, want before 2.5)"
    fi
  done
fi
