# A hostile music file, for the X11 suite (sourced by run.sh; on the screen
# of cases/close.sh).

# A million notes at one tick, played through a real audio thread (SDL's
# disk output, paced like a device): Escape must still end the program at
# once, not after the audio thread has worked through the flood.
if [ -n "${SCREEN_CLOSE:-}" ]; then
  mkdir -p "$work/flood" && cp "$demo" "$work/flood/demo"
  python3 - "$work/flood/music.mid" <<'PY'
import sys
track = bytearray([0, 0x90, 0, 127])
for i in range(1, 1000000):
    track += bytes([0, i % 128, 127])
track += bytes([0x60, 0xFF, 0x2F, 0])
head = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk" + len(track).to_bytes(4, "big")
open(sys.argv[1], "wb").write(head + track)
PY
  (cd "$work/flood" && DISPLAY=$SCREEN_CLOSE SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null exec ./demo) >"$work/demo.flood.log" 2>&1 &
  PID=$!
  started+=($PID)
  WID=$(DISPLAY=$SCREEN_CLOSE timeout 15 xdotool search --sync --onlyvisible --pid "$PID" --name "$title_regex" 2>/dev/null | head -1)
  if [ -n "$WID" ]; then
    sleep 1
    t0=$(date +%s%N)
    DISPLAY=$SCREEN_CLOSE xdotool windowfocus --sync "$WID" key Escape 2>/dev/null
    escape_ends "flood of notes" "$PID" "$t0" 10
  else
    fail "flood of notes: no window within 15 s: $(tail -2 "$work/demo.flood.log")"
  fi
fi
