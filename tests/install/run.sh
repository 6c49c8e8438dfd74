#!/usr/bin/env bash
# The program as a user gets it: `cmake --install` into a temporary prefix,
# and the .deb of `--target package` installed with apt-get; each run from
# `/` in a virtual X screen, where it must find its music (../share/demo/
# from the program), open its window and end on Escape with exit code 0.
# Once more without the installed music.mid, which the program must say it
# misses, so the check is seen to fail when the music is not found. Both
# installs bring demo-render, which records from / with the music, and the
# desktop's files: the menu entry (desktop-file-validate), the metainfo
# (appstreamcli), the icon's sizes and the manual pages (man -l, with every
# line of the program's --help in them); the .deb passes lintian but for the
# documented overrides in packaging/lintian-overrides.
#
#   tests/install/run.sh BUILD_DIR     (a configured and built release folder)
set -uo pipefail

build=${1:?usage: tests/install/run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../support/suite.sh"
suite_begin install
bash "$root/scripts/install-packages.sh" "$here/packages.txt" || die "cannot install the suite's packages"

window_title='DirectDraw Demo (Alt+Enter=Fullscreen)'
title_regex='^DirectDraw Demo \(Alt\+Enter=Fullscreen\)$'

# A virtual screen with openbox.
start_screen 1024x768x24 MAIN || exit 1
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

# ---- the desktop's files of an install ------------------------------------------------

# The metainfo's id is not a reverse domain name: the project has no domain
# of its own to put in one, and none is made up (as for the Maintainer).
appstream_overrides=(--override=cid-desktopapp-is-not-rdns=info)

# check_desktop_files ROOT TAG: ROOT/share/... (a prefix, or /usr).
check_desktop_files() {
  local root=$1 tag=$2 out size bad="" program section page missing line
  if out=$(desktop-file-validate "$root/share/applications/demo.desktop" 2>&1) && [ -z "$out" ]; then
    ok "$tag: desktop-file-validate accepts demo.desktop"
  else
    fail "$tag: desktop-file-validate: ${out:-no demo.desktop}"
  fi
  local name
  name=$(sed -n 's/^Name=//p' "$root/share/applications/demo.desktop" 2>/dev/null)
  [ -n "$name" ] && [[ $window_title == "$name ("* ]] && ok "$tag: the menu entry is named as the window: $name" ||
    fail "$tag: the menu entry's Name is '$name', the window's title is '$window_title'"
  if out=$(appstreamcli validate --no-net "${appstream_overrides[@]}" \
      "$root/share/metainfo/demo.metainfo.xml" 2>&1); then
    ok "$tag: appstreamcli validate --no-net accepts demo.metainfo.xml"
  else
    fail "$tag: appstreamcli validate: $(tr '\n' ' ' <<<"$out")"
  fi
  for size in 16 22 24 32 48 64 128 256; do
    out=$(file -b "$root/share/icons/hicolor/${size}x$size/apps/demo.png" 2>&1)
    [[ $out == "PNG image data, $size x $size,"* ]] || bad+=" ${size}x$size: $out;"
  done
  [ -z "$bad" ] && ok "$tag: the icon in the hicolor theme at 16 to 256 pixels" || fail "$tag: icons:$bad"
  for page in demo:6 demo-render:1; do
    program=${page%:*} section=${page#*:}
    local file=$root/share/man/man$section/$program.$section.gz
    if [ ! -f "$file" ]; then
      fail "$tag: no manual page $program($section)"
      continue
    fi
    out=$(LC_ALL=C.UTF-8 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$out" ] || { fail "$tag: man -l $program.$section.gz warns: $(head -3 <<<"$out")"; continue; }
    # The help as the installed program prints it, line for line in the page.
    local text
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$file" 2>/dev/null | sed 's/^ *//; s/  */ /g')
    missing=""
    while IFS= read -r line; do
      line=$(sed 's/^ *//; s/  */ /g' <<<"$line")
      [ -z "$line" ] || grep -qxF -- "$line" <<<"$text" || missing+=" [$line]"
    done < <("$root/bin/$program" --help)
    [ -z "$missing" ] && ok "$tag: man -l $program($section): no warnings, all of $program --help in it" ||
      fail "$tag: $program($section) lacks lines of $program --help:$missing"
  done
}

# check_render PROGRAM TAG: the installed demo-render, run from /, records a
# video whose music is heard (it refuses to record without its music).
check_render() {
  local program=$1 tag=$2 peak
  if (cd / && "$program" --all --quiet --frames 1-180 --out "$work/$tag.mp4") >"$work/$tag.render" 2>&1; then
    peak=$(ffmpeg -hide_banner -nostats -i "$work/$tag.mp4" -af volumedetect -f null - 2>&1 |
      sed -n 's/.*max_volume: \(-*[0-9.]*\) dB.*/\1/p')
    if [ -n "$peak" ] && awk -v p="$peak" 'BEGIN { exit !(p > -40) }'; then
      ok "$tag: demo-render from / records 3 s with the music (peak $peak dB)"
    else
      fail "$tag: demo-render's video from / has no music (peak '${peak:-none}' dB)"
    fi
  else
    fail "$tag: demo-render from /: $(tail -2 "$work/$tag.render")"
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
  check_desktop_files "$prefix" prefix
  # The command line: the version, and a clear refusal of what it does not take.
  version=$("$prefix/bin/demo" --version 2>&1)
  refusal=$("$prefix/bin/demo" --fullscreen 2>&1 >/dev/null)
  code=$?
  if [ "$version" = "demo $(sed -n '1s/^demo (\([^)]*\)).*/\1/p' "$root/packaging/changelog")" ] &&
     [ "$code" = 2 ] && grep -q "unknown argument '--fullscreen'" <<<"$refusal"; then
    ok "demo --version: $version, the changelog's; an unknown argument: exit code 2, $refusal"
  else
    fail "demo --version said '$version' (want the changelog's version); --fullscreen: exit code $code, said '$refusal'"
  fi
  check_render "$prefix/bin/demo-render" prefix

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

# check_lintian DEB: no tag at all but the overrides, each of which says why.
check_lintian() {
  local deb=$1 tags undocumented
  tags=$(lintian --info --pedantic "$deb" 2>/dev/null | grep -E '^[EWIPX]: ')
  [ -z "$tags" ] && ok "lintian $(basename "$deb"): no tag but the documented overrides" ||
    fail "lintian $(basename "$deb"): $(tr '\n' ';' <<<"$tags")"
  # An override without a comment line above it has no reason given.
  undocumented=$(awk '/^#/ { why = 1; next } /^[^ ]/ { if (!why) print; why = 0 }' \
    "$root/packaging/lintian-overrides")
  [ -z "$undocumented" ] && ok "lintian: every override says why" ||
    fail "lintian overrides without a reason: $undocumented"
}

# ---- the .deb, installed with apt-get -----------------------------------------------

if cmake --build "$build" --target package >"$work/package.log" 2>&1; then
  deb=$(ls "$build"/demo_*.deb 2>/dev/null | head -1)
  tgz=$(ls "$build"/demo-*.tar.gz 2>/dev/null | head -1)
  # Listed first: grep -q would end the pipe before tar has read the archive.
  [ -n "$tgz" ] && tar tzf "$tgz" >"$work/tgz.list" && grep -q '/bin/demo$' "$work/tgz.list" &&
    grep -q '/share/demo/music.mid$' "$work/tgz.list" &&
    ok "package: $(basename "$tgz") holds bin/demo and share/demo/music.mid" ||
    fail "package: no .tar.gz with bin/demo and share/demo/music.mid"
  if [ -n "$deb" ]; then
    check_lintian "$deb"
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    if DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; then
      ok "package: apt-get install $(basename "$deb")"
      run_from_root /usr/bin/demo deb
      check "installed from the .deb, run from /"
      check_desktop_files /usr deb
      check_render /usr/bin/demo-render deb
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

suite_end
