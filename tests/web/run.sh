#!/usr/bin/env bash
# The browser build: built with the web preset, its headless whole run under
# Node compared frame for frame with the native build's.
#
#   tests/web/run.sh BUILD_DIR     (BUILD_DIR: a native build, e.g. build/release)
#
# Exits non-zero if any check fails; every failure says what differed.
set -uo pipefail

build=${1:?usage: tests/web/run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bash "$root/scripts/install-packages.sh" "$here/packages.txt" || { echo "FAIL: cannot install the suite's packages"; exit 1; }

passed=0
failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

web=$root/build/web
(cd "$root" && cmake --preset web >/dev/null && cmake --build --preset web -j "$(nproc)") ||
  { echo "FAIL: the web build"; exit 1; }
cmake --build "$build" --target frame_hashes >/dev/null || { echo "FAIL: the native frame_hashes"; exit 1; }
work=$(mktemp -d /tmp/web-suite.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Every presented frame of the whole run, native and WebAssembly, at both
# depths and three first ticks (the last one wraps during the first scene).
for depth in 16 32; do
  for tick0 in 0 123456789 4294966796; do
    name=$depth-$tick0
    (cd "$build/tests/web" && ./frame_hashes "$depth" "$tick0" >"$work/native-$name.txt") &
    (cd "$web/web" && node frame_hashes.js "$depth" "$tick0" >"$work/wasm-$name.txt") &
    wait
    frames=$(grep -c '^[0-9]' "$work/native-$name.txt")
    if [ "$frames" -lt 4000 ]; then
      fail "depth $depth, first tick $tick0: the native run presented only $frames frames"
    elif cmp -s "$work/native-$name.txt" "$work/wasm-$name.txt"; then
      ok "depth $depth, first tick $tick0: all $frames frames of the WebAssembly run equal the native ones"
    else
      differing=$(diff "$work/native-$name.txt" "$work/wasm-$name.txt" | grep -c '^<')
      first=$(diff "$work/native-$name.txt" "$work/wasm-$name.txt" | grep -m1 '^<' | cut -d' ' -f2)
      fail "depth $depth, first tick $tick0: $differing of $frames frames differ, the first at present $first"
    fi
  done
done

echo "web suite: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
