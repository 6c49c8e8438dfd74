# When the music cannot play, for the X11 suite (sourced by run.sh; on the
# screen of cases/close.sh).

# sound_run TAG DIR PROGRAM ENV...: runs PROGRAM from DIR for 3 s on the close
# screen; its standard error goes to $work/sound.TAG.err.
sound_run() {
  local tag=$1 dir=$2 program=$3
  shift 3
  (cd "$dir" && exec env DISPLAY="$SCREEN_CLOSE" "$@" timeout 3 "$program") >/dev/null 2>"$work/sound.$tag.err"
}
if [ -n "${SCREEN_CLOSE:-}" ]; then
  # Started elsewhere, it finds music.mid beside itself and plays it.
  sound_run found "$build" "$demo" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/disk.f32"
  loud=$(python3 -c 'import array,sys; b=open(sys.argv[1],"rb").read(); a=array.array("f"); a.frombytes(b[:len(b)//4*4]); print(sum(1 for v in a if abs(v)>0.01))' "$work/disk.f32" 2>/dev/null)
  if ! grep -q 'no music' "$work/sound.found.err" && [ "${loud:-0}" -gt 1000 ]; then
    ok "sound: started from $build, it plays the music.mid beside it ($loud loud samples)"
  else
    fail "sound: started from $build: ${loud:-no} loud samples; said: $(head -2 "$work/sound.found.err")"
  fi
  # No file anywhere, no audio device: one line each, naming the cause and the fix.
  mkdir -p "$work/alone-bin" && cp "$demo" "$work/alone-bin/demo"
  sound_run nofile "$work" "$work/alone-bin/demo" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
  sound_run nodevice "$(dirname "$demo")" "$demo" SDL_AUDIODRIVER=nonesuch
  for entry in "nofile|no music.mid|beside the program" "nodevice|no audio device|SDL_AUDIODRIVER="; do
    IFS='|' read -r tag cause fix <<<"$entry"
    lines=$(grep -c 'demo: no music' "$work/sound.$tag.err")
    if [ "$lines" = 1 ] && grep -q "$cause" "$work/sound.$tag.err" && grep -q "$fix" "$work/sound.$tag.err"; then
      ok "sound: $tag: one line: $(grep 'demo: no music' "$work/sound.$tag.err")"
    else
      fail "sound: $tag: $lines lines (want one naming \"$cause\" and \"$fix\"): $(head -3 "$work/sound.$tag.err")"
    fi
  done
fi
