#!/usr/bin/env bash
# The whole run kept losslessly, proved so: demo-render --all --quality
# lossless makes the .mkv (FFV1, RGB) at each depth, and --check runs the
# program again and compares the leading black frame and all 5110 presents
# with the file's, byte for byte; the folder of 5110 PNG pictures likewise.
# Then the check is seen to fail: the depth-32 file against the depth-16 run.
#
#   tests/lossless/run.sh BUILD_DIR     (a configured and built release folder)
#
# About 380 MB a file, one at a time, in a folder removed at the end; each
# step bounded at ten minutes (a 2-core machine takes under a minute).
set -uo pipefail

build=${1:?usage: tests/lossless/run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
render=$build/tools/render/demo-render
. "$here/../support/suite.sh"
suite_begin lossless

# step WHAT EXPECTED_CODE ARGS...: demo-render from its folder (where its
# music lies), its summary or its one line of reason shown.
step() {
  local what=$1 expected=$2 code
  shift 2
  (cd "$(dirname "$render")" && timeout -k 10 600 "$render" --quiet "$@") >"$work/out" 2>"$work/err"
  code=$?
  if [ "$code" -eq "$expected" ]; then
    ok "$what (exit $code)"
  else
    fail "$what: exit $code, not $expected: $(head -c 300 "$work/err")"
  fi
}

if [ ! -x "$render" ]; then
  fail "no demo-render in $build"
else
  for depth in 32 16; do
    step "the whole run at depth $depth, lossless" 0 --all --depth "$depth" --quality lossless --out "$work/run.mkv"
    frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames,codec_name,pix_fmt \
      -of csv=p=0 "$work/run.mkv" 2>&1)
    [ "$frames" = "ffv1,bgr0,5111" ] && ok "depth $depth: 5111 FFV1 RGB frames" || fail "depth $depth: ffprobe says '$frames'"
    # Its output is the summary, which --quiet leaves out: ask again.
    (cd "$(dirname "$render")" && timeout -k 10 600 "$render" --all --depth "$depth" --check "$work/run.mkv") \
      >"$work/out" 2>"$work/err"
    if grep -q "^demo-render: all 5111 frames of .* (640 x 400) equal the run's, byte for byte" "$work/out"; then
      ok "depth $depth: the black frame and all 5110 presents equal the run's"
    else
      fail "depth $depth: the check says $(cat "$work/out" "$work/err" | head -c 300)"
    fi
    if [ "$depth" = 32 ]; then
      step "the depth-32 file against the depth-16 run differs" 1 --all --depth 16 --check "$work/run.mkv"
      grep -q "differ from the run's" "$work/err" || fail "the failing check's reason: $(head -c 300 "$work/err")"
    fi
    rm -f "$work/run.mkv"
  done
  step "the whole run as pictures" 0 --all --out "$work/frames"
  count=$(find "$work/frames" -name 'frame-*.png' | wc -l)
  [ "$count" -eq 5110 ] && ok "5110 pictures" || fail "$count pictures, not 5110"
  step "all 5110 pictures equal the run's" 0 --all --check "$work/frames"
  rm -rf "$work/frames"
fi

suite_end
