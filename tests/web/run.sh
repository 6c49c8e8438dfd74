#!/usr/bin/env bash
# The browser build: built with the web preset, its headless whole run under
# Node compared frame for frame with the native build's, and the page in
# Debian's headless Chromium and Firefox ESR (browser_test.mjs).
#
#   tests/web/run.sh BUILD_DIR     (BUILD_DIR: a native build, e.g. build/release)
#
# Exits non-zero if any check fails; every failure says what differed.
set -uo pipefail

build=${1:?usage: tests/web/run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../support/suite.sh"
suite_begin web
bash "$root/scripts/install-packages.sh" "$root/web/packages.txt" "$here/packages.txt" ||
  die "cannot install the suite's packages"
# The page's synthesizer and the test's browser driver, as the lockfile pins them.
bash "$root/web/npm-ci.sh" || die "the page's npm packages"

web=$root/build/web
bash "$root/web/build.sh" >"$web.log" 2>&1 || { cat "$web.log"; die "the web build"; }
cmake --build "$build" --target frame_hashes soundfont_cut_check >/dev/null ||
  die "the native frame_hashes and soundfont_cut_check"

# The folder as published: its weight, and a soundfont that plays the piece
# as the whole one does (rendered natively through the program's sequencer),
# the same bytes as the build's own cut under Node.
site_bytes=$(du -sb "$web/site" | cut -f1)
share_bytes=$(stat -c %s "$web/site/share.png")
if [ "$site_bytes" -le 2700000 ] && [ "$share_bytes" -le 100000 ]; then
  ok "the page's folder weighs $site_bytes bytes, its share image $share_bytes"
else
  fail "the page's folder weighs $site_bytes bytes (at most 2700000), its share image $share_bytes (at most 100000)"
fi
if "$build/tests/web/soundfont_cut_check" /usr/share/sounds/sf2/TimGM6mb.sf2 "$work/music.sf2" >"$work/cut.log" 2>&1; then
  ok "the cut soundfont renders the whole run sample for sample as the whole one ($(grep -m1 '^cut:' "$work/cut.log" | cut -c6-))"
else
  grep -E 'Failure|Expected|Which is|of [0-9]+ samples|FAILED' "$work/cut.log" | head -10
  fail "the cut soundfont's check"
fi
if cmp -s "$work/music.sf2" "$web/site/music.sf2"; then
  ok "the page's music.sf2 is the same cut, made by the tool under Node"
else
  fail "the page's music.sf2 differs from the native tool's cut"
fi

# Every presented frame of the whole run, native and WebAssembly, at both
# depths and three first ticks (the last one wraps during the first scene).
for depth in 16 32; do
  for tick0 in 0 123456789 4294966796; do
    name=$depth-$tick0
    (cd "$build/tests/web" && ./frame_hashes "$depth" "$tick0" >"$work/native-$name.txt") &
    (cd "$web/tests/web" && node frame_hashes.js "$depth" "$tick0" >"$work/wasm-$name.txt" 2>"$work/wasm-$name.err") &
    wait
    frames=$(grep -c '^[0-9]' "$work/native-$name.txt")
    if [ "$frames" -lt 4000 ]; then
      fail "depth $depth, first tick $tick0: the native run presented only $frames frames"
    elif ! grep -q '^presents ' "$work/wasm-$name.txt"; then
      fail "depth $depth, first tick $tick0: the WebAssembly run did not finish: $(head -c 300 "$work/wasm-$name.err")"
    elif cmp -s "$work/native-$name.txt" "$work/wasm-$name.txt"; then
      ok "depth $depth, first tick $tick0: all $frames frames of the WebAssembly run equal the native ones"
    else
      differing=$(diff "$work/native-$name.txt" "$work/wasm-$name.txt" | grep -c '^<')
      first=$(diff "$work/native-$name.txt" "$work/wasm-$name.txt" | grep -m1 '^<' | cut -d' ' -f2)
      fail "depth $depth, first tick $tick0: $differing of $frames frames differ, the first at present $first"
    fi
  done
done

# The page in both browsers, stopped at a frame of the first scene, which
# must equal the native build's picture of the same present (present 31 is
# one whose light a quad long double would put a pixel off).
present=31
if (cd "$build/tests/web" && ./frame_hashes 32 0 --client "$present" "$work/native-$present.ppm" >/dev/null); then
  shots=$web/browser-test
  mkdir -p "$shots"
  while read -r line; do
    case $line in
      ok:*) ok "${line#ok: }" ;;
      FAIL:*) fail "${line#FAIL: }" ;;
      skip:*) skip "${line#skip: }" ;;
      *) echo "$line" ;;
    esac
  done < <(node "$here/browser_test.mjs" "$web/site" "$work/native-$present.ppm" "$present" "$shots" 2>&1 ||
    echo "FAIL: the browser test stopped (exit $?)")
else
  fail "the native picture of present $present"
fi

suite_end
