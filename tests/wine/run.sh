#!/usr/bin/env bash
# Smoke test of the Windows program, cross-built with mingw-w64 and run under
# Wine in a virtual X screen at desktop depths 24 and 16: the executable's
# imports and resources, the window's placement, the first scene's picture
# against the offline renderer, Alt+Enter there and back, Escape, a missing
# music file with closing by Alt+F4, and the error box when DirectDraw is
# unavailable. Beside these, on a screen of its own, the whole demonstration
# runs to its end, and the offline renderer cross-built for Windows must give
# the native renderer's frames. Wine's vertical-blank wait returns at once and
# its MIDI is silent here, so nothing below depends on either.
#
#   tests/wine/run.sh [NATIVE_BUILD_DIR]
#
# NATIVE_BUILD_DIR holds tools/render/demo-render, which draws the reference
# frames; without it the renderer is built in build-windows-native. Screenshots
# and logs are left in build/windows/wine-test. Exits non-zero on any failure.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
NATIVE=${1:-}
TITLE='DirectDraw Demo (Alt+Enter=Fullscreen)'
TITLE_RE='^DirectDraw Demo \(Alt\+Enter=Fullscreen\)$'
SCREEN_W=1024
SCREEN_H=768
CLIENT_W=640
CLIENT_H=480            # 768 * 640 / 1024
LETTERBOX=$((CLIENT_H / 12))   # 768 / 1024 is above 0.74: a strip of 1/12 above and below
BUMP_CYCLE=180          # the light returns to its start after 180 frames (2 degrees a frame)
# A screenshot, sampled back to 320 x 200, against the closest reference frame.
# At depth 24 they are equal; at 16 the screenshot's widening of 5-6-5 differs
# from the program's by a level or so. The next frame of the cycle is already
# about 0.003 away.
MAX_MAE=0.0025          # mean difference, 0..1
FUZZ=2%                 # per-pixel allowance
MAX_OFF_PIXELS=16       # pixels allowed beyond FUZZ

failures=0
phase=setup
say() { printf '%-14s %s\n' "[$phase]" "$*"; }
# Passes are counted in a file, as the whole run and the frame comparison
# pass in subshells of their own.
pass() { say "ok    $*"; [ -z "${ART:-}" ] || echo >>"$ART/passed"; }
fail() { say "FAIL  $*" >&2; failures=$((failures + 1)); }
die() {
  say "FAIL  $*" >&2
  failures=$((failures + 1))
  exit 1
}

# ---- packages ------------------------------------------------------------
bash "$ROOT/scripts/install-packages.sh" "$ROOT/tests/wine/packages.txt" ||
  die "could not install the packages of tests/wine/packages.txt"

# ---- builds --------------------------------------------------------------
ART=$ROOT/build/windows/wine-test
rm -rf "$ART"
mkdir -p "$ART"
jobs=$(nproc 2>/dev/null || echo 4)

say "cross-building demo.exe"
(cd "$ROOT" && cmake --preset windows && cmake --build --preset windows -j"$jobs") \
  >"$ART/build.log" 2>&1 || { tail -n 30 "$ART/build.log" >&2; die "cross build failed"; }
EXE=$ROOT/build/windows/src/demo.exe
[ -f "$EXE" ] || die "no $EXE after the build"
# The package a Windows user downloads: demo.exe and music.mid side by side.
(cd "$ROOT" && cmake --build --preset windows --target package) >>"$ART/build.log" 2>&1 ||
  die "the Windows package did not build (see $ART/build.log)"
ZIP=$(ls "$ROOT"/build/windows/demo-*.zip 2>/dev/null | head -1)
listing=$([ -n "$ZIP" ] && cmake -E tar tf "$ZIP")
if grep -q '/demo\.exe$' <<<"$listing" && grep -q '/music\.mid$' <<<"$listing" &&
   [ "$(grep '/demo\.exe$' <<<"$listing" | xargs dirname)" = "$(grep '/music\.mid$' <<<"$listing" | xargs dirname)" ]; then
  pass "package $(basename "$ZIP") holds demo.exe and music.mid in one folder"
else
  fail "package: no .zip with demo.exe beside music.mid (got: $(echo $listing))"
fi
PROBE=$ART/probe.exe
x86_64-w64-mingw32-g++ -std=c++20 -O2 -static -o "$PROBE" "$ROOT/tests/wine/probe.cpp" \
  >>"$ART/build.log" 2>&1 || die "probe did not build (see $ART/build.log)"

# The reference frames must come from the same sources as demo.exe: bring the
# renderer up to date in the given build, or in one of our own.
if [ -z "$NATIVE" ]; then
  NATIVE=$ROOT/build-windows-native
  cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DDEMO_BUILD_TESTS=OFF \
    -DDEMO_BUILD_BENCH=OFF -DDEMO_SDL_HOST=OFF >"$ART/native.log" 2>&1 ||
    die "native build did not configure (see $ART/native.log)"
fi
say "building demo-render in $NATIVE"
cmake --build "$NATIVE" --target demo-render -j"$jobs" >>"$ART/native.log" 2>&1 ||
  die "native demo-render did not build (see $ART/native.log)"
RENDER=$NATIVE/tools/render/demo-render
[ -x "$RENDER" ] || die "no demo-render at $RENDER"

# ---- the executable ------------------------------------------------------
phase=exe
OBJDUMP=x86_64-w64-mingw32-objdump
headers=$($OBJDUMP -p "$EXE")
if grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers"; then
  pass "GUI subsystem"
else
  fail "not a GUI-subsystem program: $(grep '^Subsystem' <<<"$headers")"
fi
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
stray=
for d in $dlls; do
  case $d in kernel32.dll | user32.dll | gdi32.dll | winmm.dll | msvcrt.dll) ;; *) stray+="$d " ;; esac
done
if [ -z "$stray" ]; then pass "imports only system DLLs: $dlls"; else fail "imports $stray(all: $dlls)"; fi

# Resources, read back from the executable as a .res file: each entry is
# DataSize, HeaderSize, type, name, ...; numeric type and name are 0xFFFF + id.
RES=$ART/demo.res
x86_64-w64-mingw32-windres -J coff -i "$EXE" -O res -o "$RES" || die "windres cannot read $EXE"
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
declare -A res_off res_size
found=
size=$(stat -c %s "$RES")
off=0
while ((off + 32 <= size)); do
  dsize=$(u32 "$RES" "$off")
  hsize=$(u32 "$RES" $((off + 4)))
  if [ "$(u16 "$RES" $((off + 8)))" = 65535 ] && [ "$(u16 "$RES" $((off + 12)))" = 65535 ]; then
    key=$(u16 "$RES" $((off + 10))):$(u16 "$RES" $((off + 14)))
    if [ "$key" != 0:0 ]; then
      res_off[$key]=$((off + hsize))
      res_size[$key]=$dsize
      found+="$key "
    fi
  else
    found+="named@$off "
  fi
  off=$(((off + hsize + dsize + 3) / 4 * 4))
done
say "resources (type:id): $found"
bitmap_ok=1
for pair in 200:heightmap 201:credits 202:stencil 203:lightspot 204:colormap; do
  id=${pair%%:*}
  bmp=$ROOT/resources/${pair#*:}.bmp
  key=2:$id
  if [ -z "${res_off[$key]:-}" ]; then
    fail "bitmap $id missing"
    bitmap_ok=0
  elif ! cmp -s <(tail -c +15 "$bmp") <(tail -c +$((res_off[$key] + 1)) "$RES" | head -c "${res_size[$key]}"); then
    # A bitmap resource is the file without its 14-byte file header.
    fail "bitmap $id differs from $(basename "$bmp")"
    bitmap_ok=0
  fi
done
((bitmap_ok)) && pass "bitmaps 200..204 are resources/*.bmp byte for byte"
if [ -n "${res_off[9:100]:-}" ]; then
  accel=$(tail -c +$((res_off[9:100] + 1)) "$RES" | head -c "${res_size[9:100]}" | od -An -tx1 | tr -d ' \n')
  # One entry: flags 0x93 (virtual key, no invert, Alt, last), key 0x0D, command 101.
  if [ "$accel" = 93000d0065000000 ]; then
    pass "accelerator table 100: flags 0x93 key 0x0D command 101"
  else
    fail "accelerator table 100 holds $accel, expected 93000d0065000000"
  fi
else
  fail "accelerator table 100 missing"
fi

# ---- Wine and the virtual screen -----------------------------------------
TMP=$(mktemp -d /tmp/demo-wine.XXXXXX)
export WINEPREFIX=$TMP/prefix
export WINEDEBUG=-all
export WINEARCH=win64
BASE_OVERRIDES='mscoree,mshtml='
export WINEDLLOVERRIDES=$BASE_OVERRIDES
xvfb_pid=
demo_pid=

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
}
cleanup_wine() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then kill "$demo_pid" 2>/dev/null; fi
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  stop_xvfb
}
full_pid=
frames_pid=
cleanup() {
  local job
  for job in $full_pid $frames_pid; do
    kill "$job" 2>/dev/null
    wait "$job" 2>/dev/null
  done
  cleanup_wine
  rm -rf "$TMP"
}
trap cleanup EXIT

# Starts Xvfb at depth $1 on a free display and exports DISPLAY; $2 names it.
start_xvfb() {
  local file=$TMP/display-$2
  : >"$file"
  Xvfb -displayfd 9 -screen 0 "${SCREEN_W}x${SCREEN_H}x$1" -nolisten tcp 9>"$file" \
    >"$ART/xvfb-$2.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if grep -q '^[0-9][0-9]*$' "$file" 2>/dev/null; then
      export DISPLAY=:$(head -n1 "$file")
      return 0
    fi
    sleep 0.1
  done
  die "Xvfb at depth $1 did not start (see $ART/xvfb-$2.log)"
}

# Makes the prefix $WINEPREFIX; $1 names its log.
make_prefix() {
  say "making a fresh prefix"
  timeout 120 wineboot -i >"$ART/wineboot-$1.log" 2>&1 || die "wineboot failed (see $ART/wineboot-$1.log)"
  # GDI rendering for DirectDraw, no audio driver, and windows that Wine
  # frames and places itself: with no window manager in Xvfb, a managed
  # window cannot be made to cover the screen.
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Direct3D]' '"renderer"="gdi"' '"DirectDrawRenderer"="gdi"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Drivers]' '"Audio"=""' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' >"$TMP/settings-$1.reg"
  timeout 60 wine regedit /S "$TMP/settings-$1.reg" || die "regedit failed"
}

# xdotool with a time limit: a call that hangs (focus never arriving) fails
# the check instead of stalling the run.
xdo() { timeout 10 xdotool "$@"; }

# Waits up to $2 seconds for a window whose name matches $1; prints its id.
wait_window() {
  local id
  for _ in $(seq $(($2 * 10))); do
    id=$(xdo search --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Sets X Y WIDTH HEIGHT of window $1.
geometry() {
  local WINDOW SCREEN
  eval "$(xdo getwindowgeometry --shell "$1")"
}

# Waits up to $2 seconds for window $1 to have geometry "$3" (X,Y,WxH).
wait_geometry() {
  for _ in $(seq $(($2 * 10))); do
    geometry "$1"
    [ "$X,$Y,${WIDTH}x$HEIGHT" = "$3" ] && return 0
    sleep 0.1
  done
  return 1
}

probe() { timeout 20 wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }

# Starts demo.exe in folder $1 with DLL overrides $2; sets demo_pid.
start_demo() {
  (cd "$1" && WINEDLLOVERRIDES=$2 exec wine demo.exe) >"$ART/$phase.log" 2>&1 &
  demo_pid=$!
}

# Waits up to $1 seconds for the program to end; sets demo_rc (empty if it
# had to be killed).
wait_demo() {
  demo_rc=
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      demo_rc=$?
      demo_pid=
      return 0
    fi
    sleep 0.1
  done
  kill "$demo_pid" 2>/dev/null
  wait "$demo_pid" 2>/dev/null
  demo_pid=
  return 1
}

shot() { timeout 20 import -window root "$1"; }

# Mean brightness (0..1) of region WxH+X+Y of picture $1.
region_mean() {
  convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:mean]' info:
}

# Compares the back-buffer part of client screenshot $1 (already cut to the
# stretched 640 x 400 picture) with every frame of the light's cycle; prints
# "<frame> <mean difference> <pixels beyond FUZZ>" for the closest frame.
closest_frame() {
  local small=$1.small.png refs=$2 best
  convert "$1" -sample 320x200! "$small"
  # Difference of the screenshot with each reference frame in one pass.
  best=$(convert $(for f in $(seq "$BUMP_CYCLE"); do echo "$refs/bump-$f.png"; done) null: "$small" \
    -compose difference -layers composite -format '%[fx:mean]\n' info: |
    awk '{ if (NR == 1 || $1 < m) { m = $1; f = NR } } END { print f, m }')
  set -- $best
  local off
  off=$(compare -metric AE -fuzz "$FUZZ" "$refs/bump-$1.png" "$small" null: 2>&1)
  echo "$1 $2 ${off%% *}"
}

# Checks that in some screenshot of "$@" the region $3 (WxH+X+Y) shows the
# lit first scene; $4 names the region.
check_picture() {
  local refs=$1 depth=$2 crop=$3 what=$4 s best=
  shift 4
  for s in "$@"; do
    convert "$s" -crop "$crop" +repage "$s.pic.png"
    read -r frame mae off < <(closest_frame "$s.pic.png" "$refs")
    best+=" $(basename "$s"): frame $frame mean difference $mae, $off pixels beyond $FUZZ;"
    if awk -v m="$mae" -v t="$MAX_MAE" 'BEGIN { exit !(m <= t) }' && ((off <= MAX_OFF_PIXELS)); then
      local lit
      lit=$(region_mean "$refs/bump-$frame.png" 320x200+0+0)
      pass "$what shows demo-render's first-scene frame $frame at depth $depth (mean difference $mae, $off pixels beyond $FUZZ; frame brightness $lit)"
      return 0
    fi
  done
  fail "$what: no screenshot matches the first scene:$best see $ART"
}

# The client area's expected place, from the frame metrics the program used.
read_metrics() {
  local line
  line=$(probe metrics)
  read -r _ fx fy _ cap _ sx sy <<<"$line"
  [ "${sx:-}" = "$SCREEN_W" ] && [ "${sy:-}" = "$SCREEN_H" ] || die "probe metrics: '$line'"
  outer_w=$((CLIENT_W + 2 * fx))
  outer_h=$((CLIENT_H + 2 * fy + cap))
  outer_x=$(((SCREEN_W - outer_w) / 2))
  outer_y=$(((SCREEN_H - outer_h) / 2))
  client_x=$((outer_x + fx))
  client_y=$((outer_y + fy + cap))
}

# Full run in a folder with music.mid: placement, picture, Alt+Enter, Escape.
run_main() {
  local depth=$1 refs=$2 dir=$TMP/run-$1 w
  phase=run-$depth
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  cp "$MUSIC" "$dir/music.mid"
  start_demo "$dir" "$BASE_OVERRIDES"
  w=$(wait_window "$TITLE_RE" 30) || { fail "no window titled \"$TITLE\" within 30 s"; wait_demo 1; return; }
  pass "window \"$TITLE\" is up"
  # Wine draws the frame itself (unmanaged windows), so the X window is the
  # whole outer window rectangle.
  read_metrics
  local want="$outer_x,$outer_y,${outer_w}x$outer_h" full_shot= style
  if wait_geometry "$w" 5 "$want"; then
    pass "outer window ${outer_w}x$outer_h at ($outer_x,$outer_y): centred, client ${CLIENT_W}x$CLIENT_H"
  else
    fail "outer window is ${WIDTH}x$HEIGHT at ($X,$Y), expected ${outer_w}x$outer_h at ($outer_x,$outer_y)"
  fi
  local info
  info=$(probe window)
  if [[ $info == *" client $CLIENT_W $CLIENT_H origin $client_x $client_y "* ]]; then
    pass "client area ${CLIENT_W}x$CLIENT_H at ($client_x,$client_y)"
  else
    fail "client area: '$info', expected client $CLIENT_W $CLIENT_H origin $client_x $client_y"
  fi

  sleep 1
  local shots=()
  for i in 1 2 3; do
    shot "$ART/$phase-shot$i.png"
    shots+=("$ART/$phase-shot$i.png")
    sleep 0.3
  done

  xdo windowfocus --sync "$w"
  xdo key alt+Return
  if wait_geometry "$w" 5 "0,0,${SCREEN_W}x$SCREEN_H"; then
    pass "Alt+Enter: the window covers the screen"
    info=$(probe window)
    style=$((16#${info##* }))
    # Borderless: WS_POPUP, no caption.
    if ((style & 0x80000000 && !(style & 0x00C00000))); then
      pass "full screen: style WS_POPUP ($(printf '%08x' "$style"))"
    else
      fail "full screen: style $(printf '%08x' "$style") is not borderless: $info"
    fi
    sleep 0.5
    shot "$ART/$phase-full.png"
    local top bottom
    top=$(region_mean "$ART/$phase-full.png" "${SCREEN_W}x64+0+0")
    bottom=$(region_mean "$ART/$phase-full.png" "${SCREEN_W}x64+0+$((SCREEN_H - 64))")
    if awk -v t="$top" -v b="$bottom" 'BEGIN { exit !(t < 0.01 && b < 0.01) }'; then
      pass "full screen: black strips above and below the picture"
    else
      fail "full screen: strip brightness $top / $bottom (see $ART/$phase-full.png)"
    fi
    full_shot=$ART/$phase-full.png
  else
    fail "Alt+Enter: window is ${WIDTH}x$HEIGHT at ($X,$Y), not the whole screen; $(probe window)"
  fi
  xdo windowfocus --sync "$w"
  xdo key alt+Return
  if wait_geometry "$w" 5 "$want"; then
    pass "Alt+Enter again: back to ${outer_w}x$outer_h at ($outer_x,$outer_y)"
    info=$(probe window)
    style=$((16#${info##* }))
    if (((style & 0x00CF0000) == 0x00CF0000 && !(style & 0x80000000))); then
      pass "framed again: style WS_OVERLAPPEDWINDOW ($(printf '%08x' "$style"))"
    else
      fail "framed again: style $(printf '%08x' "$style"): $info"
    fi
  else
    fail "Alt+Enter again: window is ${WIDTH}x$HEIGHT at ($X,$Y), expected $want; $(probe window)"
  fi

  xdo windowfocus --sync "$w"
  xdo key Escape
  if wait_demo 5; then
    if [ "$demo_rc" = 0 ]; then pass "Escape: ended with exit code 0"; else fail "Escape: exit code $demo_rc"; fi
  else
    fail "Escape: still running after 5 s"
  fi
  check_picture "$refs" "$depth" "640x400+$client_x+$((client_y + LETTERBOX))" "window" "${shots[@]}"
  # Full screen on 1024 x 768: 1024 x 640 in rows 64 to 703.
  [ -z "$full_shot" ] ||
    check_picture "$refs" "$depth" "${SCREEN_W}x640+0+64" "full screen" "$full_shot"
}

# No music.mid beside the program: it runs as usual, silently. This run is
# ended by closing the window (Alt+F4), which destroys it before teardown.
run_no_music() {
  local depth=$1 refs=$2 dir=$TMP/nomusic-$1 w
  phase=nomusic-$depth
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  start_demo "$dir" "$BASE_OVERRIDES"
  w=$(wait_window "$TITLE_RE" 30) || { fail "no window within 30 s"; wait_demo 1; return; }
  sleep 1
  shot "$ART/$phase-shot1.png"
  xdo windowfocus --sync "$w"
  xdo key alt+F4
  if wait_demo 5; then
    if [ "$demo_rc" = 0 ]; then pass "ran, closed by Alt+F4, exit code 0"; else fail "closed by Alt+F4: exit code $demo_rc"; fi
  else
    fail "still running 5 s after Alt+F4"
  fi
  check_picture "$refs" "$depth" "640x400+$client_x+$((client_y + LETTERBOX))" "window" \
    "$ART/$phase-shot1.png"
}

# DirectDraw made unavailable: one error box, then a clean end.
run_no_ddraw() {
  local depth=$1 dir=$TMP/noddraw-$1 box info
  phase=noddraw-$depth
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  cp "$MUSIC" "$dir/music.mid"
  start_demo "$dir" "$BASE_OVERRIDES;ddraw=d"
  box=$(wait_window '^DirectDraw Error$' 30) || { fail "no box captioned \"DirectDraw Error\" within 30 s"; wait_demo 1; return; }
  info=$(probe box "DirectDraw Error")
  local text buttons owner
  owner=$(sed -n 's/^owner //p' <<<"$info")
  text=$(sed -n 's/^child Static 65535 //p' <<<"$info")
  buttons=$(sed -n 's/^child Button [0-9]* //p' <<<"$info" | tr '\n' ',')
  if [ "$text" = 'Couldn`t create directdraw' ] && [ "$buttons" = "OK," ] && [ "$owner" = 0 ]; then
    pass "box \"Couldn\`t create directdraw\", caption \"DirectDraw Error\", OK only, no owner"
  else
    fail "box holds text '$text', buttons '$buttons', owner '$owner'"
  fi
  shot "$ART/$phase-box.png"
  xdo windowfocus --sync "$box"
  xdo key Return
  # Any further box is a report too many.
  local extra=
  for _ in $(seq 50); do
    kill -0 "$demo_pid" 2>/dev/null || break
    local other
    other=$(xdo search --name '^(DirectDraw )?Error$' 2>/dev/null | grep -vx "$box" | head -n1)
    if [ -n "$other" ]; then
      extra+="$(xdo getwindowname "$other"): $(probe box "$(xdo getwindowname "$other")" | sed -n 's/^child Static 65535 //p'); "
      xdo windowfocus --sync "$other" key Return
    fi
    sleep 0.1
  done
  [ -z "$extra" ] || fail "further boxes after the first: $extra"
  if wait_demo 5; then
    if [ "$demo_rc" = 0 ]; then pass "after the box: ended with exit code 0"; else fail "after the box: exit code $demo_rc"; fi
  else
    fail "still running 5 s after the box was dismissed"
  fi
}

MUSIC=$ROOT/build/windows/src/music.mid
[ -f "$MUSIC" ] || MUSIC=$ROOT/resources/music.mid
[ -f "$MUSIC" ] || die "no music.mid in build/windows/src or resources"

# The whole demonstration, left to run: five scenes of 17 s on the real
# DirectDraw, then the end by itself. Runs beside the other checks on its own
# prefix and screen; prints its results and exits with its failure count.
SCENE_SECONDS=17
full_run() {
  phase=full-24
  export WINEPREFIX=$TMP/prefix-full
  xvfb_pid=
  demo_pid=
  trap 'exit 1' TERM INT
  trap 'cleanup_wine; exit $((failures > 99 ? 99 : failures))' EXIT
  start_xvfb 24 full
  make_prefix full
  local dir=$TMP/full w t0 k
  mkdir -p "$dir"
  cp "$EXE" "$dir/"
  cp "$MUSIC" "$dir/music.mid"
  start_demo "$dir" "$BASE_OVERRIDES"
  w=$(wait_window "$TITLE_RE" 30) || { fail "no window within 30 s"; return; }
  t0=$SECONDS
  read_metrics
  # One screenshot in the middle of each later scene.
  for k in 2 3 4 5; do
    while ((SECONDS < t0 + SCENE_SECONDS * (k - 1) + SCENE_SECONDS / 2)); do
      kill -0 "$demo_pid" 2>/dev/null || break 2
      sleep 0.1
    done
    shot "$ART/$phase-scene$k.png"
  done
  local total=$((SCENE_SECONDS * 5))
  if wait_demo $((total + 30 - (SECONDS - t0))); then
    local took=$((SECONDS - t0))
    if [ "$demo_rc" != 0 ]; then
      fail "ended by itself with exit code $demo_rc after $took s"
    elif ((took < total)); then
      fail "ended after $took s, before its five scenes of $SCENE_SECONDS s"
    else
      pass "ended by itself after $took s (five scenes of $SCENE_SECONDS s) with exit code 0"
    fi
  else
    fail "still running $((total + 30)) s after its window appeared"
  fi
  # Each later scene drew something of its own.
  local prev= s m d
  for k in 2 3 4 5; do
    s=$ART/$phase-scene$k.png
    [ -f "$s" ] || { fail "no screenshot of scene $k"; continue; }
    m=$(region_mean "$s" "${CLIENT_W}x$CLIENT_H+$client_x+$client_y")
    if awk -v m="$m" 'BEGIN { exit !(m > 0.03) }'; then
      pass "scene $k is on screen (brightness $m)"
    else
      fail "scene $k looks black (brightness $m, see $s)"
    fi
    if [ -n "$prev" ]; then
      d=$(compare -metric MAE "$prev" "$s" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/')
      awk -v d="$d" 'BEGIN { exit !(d > 0.02) }' ||
        fail "scene $k looks like scene $((k - 1)) (difference $d)"
    fi
    prev=$s
  done
}

# The renderer built for Windows on our portable layer, so that the scenes'
# arithmetic goes through mingw-w64's compiler and maths library (whose sinl,
# cosl and expl differ from glibc's in the last bits), against the native
# renderer, frame by frame. Console programs only: no screen. Exits with its
# failure count.
same_frames() {
  phase=frames
  export WINEPREFIX=$TMP/prefix-frames
  unset DISPLAY
  demo_pid=
  xvfb_pid=
  trap 'exit 1' TERM INT
  trap 'cleanup_wine; exit $((failures > 99 ? 99 : failures))' EXIT
  local tree=$TMP/tree obj=$TMP/obj out=$ART/frames
  mkdir -p "$tree" "$obj" "$out"
  cp -r "$ROOT/src" "$ROOT/tools" "$tree/"
  # Our Win32 subset in place of the system's headers, for this renderer only.
  sed -i 's/^#ifdef _WIN32$/#if 0/' "$tree/src/platform/win32_api.h"
  grep -qx '#if 0' "$tree/src/platform/win32_api.h" || die "win32_api.h no longer selects by _WIN32"
  local s=$tree/src
  local p=$s/program
  local sources=("$p"/driver/_*.cpp "$p"/presentation/*.cpp "$p"/music/*.cpp "$p"/scenes/*.cpp
    "$p"/torus/*.cpp "$p"/runtime/*.cpp "$s"/platform/win32/*.cpp "$s"/platform/media/bmp_reader.cpp
    "$s"/platform/media/midi_file.cpp "$s"/platform/test_hooks/*.cpp
    "$s"/platform/host/headless/headless_host.cpp "$s"/platform/host/stretch/stretch.cpp "$tree"/tools/render/*.cpp
    "$tree"/tools/offline/*.cpp "$tree"/tools/png/*.cpp
    "$NATIVE/src/platform/win32/embedded_resources.cpp" "$ROOT/tests/wine/no_sequencer.cpp")
  # The flags of the Windows program's release build.
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
    'x86_64-w64-mingw32-g++-posix -std=c++20 -O3 -DNDEBUG -ffp-contract=off -fno-fast-math \
       -I"$1" -I"$1/program" -I"$1/platform/win32" -I"$1/platform/media" -I"$1/platform/test_hooks" -I"$1/platform/host" -I"$1/platform/host/headless" -I"$1/platform/host/stretch" -I"$2" -I"$2/.." -I"$2/../offline" \
       -c "$3" -o "$4/$(echo "$3" | tr / _).o"' _ "$s" "$tree/tools/render" {} "$obj" \
    >"$ART/frames-build.log" 2>&1 || die "renderer for Windows did not compile (see $ART/frames-build.log)"
  x86_64-w64-mingw32-g++-posix -static -o "$ART/demo-render-windows.exe" "$obj"/*.o -lz \
    >>"$ART/frames-build.log" 2>&1 || die "renderer for Windows did not link (see $ART/frames-build.log)"
  timeout 120 wineboot -i >"$ART/wineboot-frames.log" 2>&1 || die "wineboot failed"

  local frames=1-3,60,250,500,750,1000,1020 runs=() r n=0 bad=
  for sc in bump bars blobs torus tunnel; do runs+=("$sc 32 0" "$sc 16 0"); done
  # Tick counts far from zero and just below the wrap.
  for sc in bars blobs torus tunnel; do runs+=("$sc 32 2147483000" "$sc 32 4294960000"); done
  for r in "${runs[@]}"; do
    set -- $r
    local name=$1-$2-$3
    mkdir -p "$out/native/$name" "$out/windows/$name"
    "$RENDER" --scene "$1" --frames "$frames" --depth "$2" --tick0 "$3" --out "$out/native/$name" \
      >"$out/native/$name.log" 2>&1 || { fail "native demo-render $r failed"; continue; }
    (cd "$out/windows" && timeout 120 wine "$ART/demo-render-windows.exe" --scene "$1" --frames "$frames" \
      --depth "$2" --tick0 "$3" --out "$name") >"$out/windows/$name.log" 2>&1 ||
      { fail "Windows demo-render $r failed (see $out/windows/$name.log)"; continue; }
    for f in "$out/native/$name"/*.png; do
      local w=$out/windows/$name/$(basename "$f")
      n=$((n + 1))
      if [ ! -f "$w" ]; then
        bad+=" $name/$(basename "$f"):missing"
      elif ! cmp -s "$f" "$w"; then
        local ae
        ae=$(compare -metric AE "$f" "$w" null: 2>&1)
        [ "$ae" = 0 ] || bad+=" $name/$(basename "$f"):$ae"
      fi
    done
  done
  if [ -z "$bad" ] && ((n > 0)); then
    pass "$n frames of all five scenes at depths 32 and 16 are the same from the mingw-w64 build as from the native one"
  else
    fail "frames of the mingw-w64 build differ from the native ones (pixels):$bad (of $n; see $out)"
  fi
}

started=$SECONDS
full_run >"$ART/full.txt" 2>&1 &
full_pid=$!
same_frames >"$ART/frames.txt" 2>&1 &
frames_pid=$!
export WINEPREFIX=$TMP/prefix
for depth in 24 16; do
  phase=screen-$depth
  start_xvfb "$depth" "$depth"
  [ -d "$WINEPREFIX" ] || make_prefix main
  refs=$ART/ref-$depth
  mkdir -p "$refs"
  render_depth=$([ "$depth" = 16 ] && echo 16 || echo 32)
  "$RENDER" --scene bump --frames "1-$BUMP_CYCLE" --depth "$render_depth" --out "$refs" \
    >"$ART/render-$depth.log" 2>&1 || die "demo-render failed (see $ART/render-$depth.log)"
  [ -f "$refs/bump-$BUMP_CYCLE.png" ] || die "demo-render wrote no $refs/bump-$BUMP_CYCLE.png"

  run_main "$depth" "$refs"
  run_no_music "$depth" "$refs"
  run_no_ddraw "$depth"

  phase=screen-$depth
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  stop_xvfb
done
phase=full-24
say "waiting for the whole demonstration"
wait "$full_pid"
full_failures=$?
full_pid=
cat "$ART/full.txt"
wait "$frames_pid"
frames_failures=$?
frames_pid=
cat "$ART/frames.txt"
failures=$((failures + full_failures + frames_failures))
phase=summary
say "Wine runs took $((SECONDS - started)) s"
((failures == 0)) || say "$failures check(s) failed; screenshots and logs in $ART"
echo "wine: $(cat "$ART/passed" 2>/dev/null | wc -l) passed, $failures failed"
((failures == 0))
