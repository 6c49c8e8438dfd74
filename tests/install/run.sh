#!/usr/bin/env bash
# The program as a user gets it: `cmake --install` into a temporary prefix,
# and the .deb of `--target package` installed with apt-get; each run from
# `/` in a virtual X screen, where it must find its music (../share/demo/
# from the program), open its window and end on Escape with exit code 0.
# Once more without the installed music.mid, which the program must say it
# misses, so the check is seen to fail when the music is not found.
#
#   tests/install/run.sh BUILD_DIR     (a configured and built release folder)
set -uo pipefail

build=${1:?usage: tests/install/run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bash "$root/scripts/install-packages.sh" "$here/packages.txt" || { echo "FAIL: cannot install the suite's packages"; exit 1; }

title_regex='^DirectDraw Demo \(Alt\+Enter=Fullscreen\)$'
. "$root/scripts/virtual-screen.sh"
begin_work install-suite
passed=0
failed=0

ok() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# A virtual screen with openbox.
start_virtual_screen 1024x768x24 MAIN || { fail "$SCREEN_ERROR"; exit 1; }
export DISPLAY=$SCREEN_MAIN

# run_from_root PROGRAM TAG: runs PROGRAM from / until its window shows, then
# Escape; sets CODE (its exit code) and ERR (what it said on standard error).
run_from_root() {
  local program=$1 tag=$2 pid wid
  # SDL's dummy sound device: a machine without a sound card still plays,
  # so the only reason left for no music is the file.
  (cd / && SDL_AUDIODRIVER=dummy exec "$program") >"$work/$tag.out" 2>"$work/$tag.err" &
  pid=$!
  started+=($pid)
  wid=$(timeout 15 xdotool search --sync --onlyvisible --name "$title_regex" 2>/dev/null | head -1)
  if [ -n "$wid" ]; then
    sleep 1
    xdotool key Escape
  fi
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid"
  CODE=$?
  [ -n "$wid" ] || CODE="no window"
  ERR=$(cat "$work/$tag.err")
}

# check TAG: the run found its music and ended cleanly.
check() {
  if [ "$CODE" = 0 ] && ! grep -q 'no music' <<<"$ERR"; then
    ok "$1: window, music found, Escape ends it with exit code 0"
  else
    fail "$1: exit code $CODE; it said: $(head -3 <<<"$ERR")"
  fi
}

# ---- cmake --install into a temporary prefix ----------------------------------------

prefix=$work/prefix
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  [ -x "$prefix/bin/demo" ] && [ -f "$prefix/share/demo/music.mid" ] &&
    ok "install: bin/demo and share/demo/music.mid" ||
    fail "install: $(find "$prefix" -type f | sed "s|$prefix/||" | tr '\n' ' ')"
  run_from_root "$prefix/bin/demo" prefix
  check "installed in a prefix, run from /"

  mv "$prefix/share/demo/music.mid" "$work/music.mid.away"
  run_from_root "$prefix/bin/demo" nomusic
  if [ "$CODE" = 0 ] && grep -q 'no music: .*music.mid' <<<"$ERR"; then
    ok "without its music.mid: runs silently and says so: $ERR"
  else
    fail "without its music.mid: exit code $CODE, said: $ERR (want 0 and a line about music.mid)"
  fi
else
  fail "cmake --install: $(tail -3 "$work/install.log")"
fi

# ---- the .deb, installed with apt-get -----------------------------------------------

if cmake --build "$build" --target package >"$work/package.log" 2>&1; then
  deb=$(ls "$build"/demo_*.deb 2>/dev/null | head -1)
  tgz=$(ls "$build"/demo-*.tar.gz 2>/dev/null | head -1)
  [ -n "$tgz" ] && tar tzf "$tgz" | grep -q '/bin/demo$' && tar tzf "$tgz" | grep -q '/share/demo/music.mid$' &&
    ok "package: $(basename "$tgz") holds bin/demo and share/demo/music.mid" ||
    fail "package: no .tar.gz with bin/demo and share/demo/music.mid"
  if [ -n "$deb" ]; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    if DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; then
      ok "package: apt-get install $(basename "$deb")"
      run_from_root /usr/bin/demo deb
      check "installed from the .deb, run from /"
      DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq demo >>"$work/apt.log" 2>&1 ||
        fail "apt-get remove demo: $(tail -2 "$work/apt.log")"
    else
      fail "apt-get install $(basename "$deb"): $(tail -3 "$work/apt.log")"
    fi
  else
    fail "package: no .deb in $build"
  fi
else
  fail "cmake --build --target package: $(tail -3 "$work/package.log")"
fi

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
