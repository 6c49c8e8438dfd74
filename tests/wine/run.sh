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
# and logs are left in build/windows/wine-test. The builds are builds.sh, the
# cases the files of cases/, the helpers they share helpers.sh and
# tests/support/suite.sh. Exits non-zero on any failure.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$here/../.." && pwd)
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

. "$here/../support/suite.sh"
suite_begin wine
suite_phase=setup
# Lines that are not checks carry the phase too.
say() { printf '%-14s %s\n' "[$suite_phase]" "$*"; }

. "$here/builds.sh"             # packages, demo.exe and its package, the probe, demo-render
. "$here/helpers.sh"
. "$here/cases/executable.sh"
. "$here/cases/window.sh"       # run_main, run_no_music, run_no_ddraw
. "$here/cases/whole_run.sh"    # whole_run
. "$here/cases/same_frames.sh"  # same_frames

MUSIC=$ROOT/build/windows/src/music.mid
[ -f "$MUSIC" ] || MUSIC=$ROOT/resources/music.mid
[ -f "$MUSIC" ] || die "no music.mid in build/windows/src or resources"

runs_began=$SECONDS
# The two long ones run beside the others, each on its own prefix (and the
# whole run on its own screen); their checks count as they come, and their
# lines are shown when they are done (join_part).
{ whole_run; exit 0; } >"$ART/whole.txt" 2>&1 &
whole_pid=$!
{ same_frames; exit 0; } >"$ART/frames.txt" 2>&1 &
frames_pid=$!
export WINEPREFIX=$work/prefix
for depth in 24 16; do
  suite_phase=screen-$depth
  start_wine_screen "$depth" "D$depth"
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

  suite_phase=screen-$depth
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  stop_wine_screen
done
suite_phase=whole-24
say "waiting for the whole demonstration"
join_part whole_pid "$ART/whole.txt" "the whole run"
join_part frames_pid "$ART/frames.txt" "the frame comparison"
suite_phase=summary
say "Wine runs took $((SECONDS - runs_began)) s"
[ "$(suite_count failed)" -eq 0 ] || say "$(suite_count failed) check(s) failed; screenshots and logs in $ART"
suite_end
