#!/usr/bin/env bash
# The demonstration in real X servers, as a person sees it: Xvfb screens of
# several sizes and depths, openbox as the window manager, the real `demo`
# driven with xdotool and wmctrl and checked by screenshots; then on
# Wayland, in weston nested in Xvfb, at scale 1 and 2.
#
#   tests/x11/run.sh BUILD_DIR     (BUILD_DIR holds src/demo and tools/render/demo-render)
#
# The cases are the files of cases/, sourced below in their order; the
# helpers they share are helpers.sh and tests/support/suite.sh. Exits
# non-zero if any check fails; every failure says what differed.
set -uo pipefail

build=${1:?usage: tests/x11/run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../support/suite.sh"
suite_begin x11
bash "$root/scripts/install-packages.sh" "$here/packages.txt" || die "cannot install the suite's packages"

demo=$build/src/demo
render=$build/tools/render/demo-render
host_test=$build/tests/x11/x11_host_test
headless_presents=$build/tests/x11/x11_headless_presents
for program in "$demo" "$render" "$host_test" "$headless_presents"; do
  [ -x "$program" ] || die "$program is missing (build it first)"
done

# Sanitizer builds: leaks of the system's own libraries are not ours.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

title='DirectDraw Demo (Alt+Enter=Fullscreen)'
title_regex='^DirectDraw Demo \(Alt\+Enter=Fullscreen\)$'
. "$here/helpers.sh"

# ---- reference frames ---------------------------------------------------------

# The headless host's frames of the host test's presents.
mkdir -p "$work/presents"
"$headless_presents" "$work/presents" 2>"$work/presents.log" ||
  die "headless presents: $(tail -2 "$work/presents.log")"

# The bump light turns by 2 degrees a frame, so frames 1 to 180 are every
# picture the first scene shows.
for depth in 16 32; do
  mkdir -p "$work/ref$depth"
  "$render" --scene bump --frames 1-180 --depth "$depth" --out "$work/ref$depth" >/dev/null 2>"$work/render.$depth.log" ||
    die "demo-render at depth $depth: $(tail -2 "$work/render.$depth.log")"
done

# ---- the cases -------------------------------------------------------------------

. "$here/cases/no_display.sh"
. "$here/cases/alone.sh"          # runs on while the others go on
. "$here/cases/screens.sh"
. "$here/cases/storm.sh"
. "$here/cases/close.sh"          # its screen serves the runs marked (close)
. "$here/cases/sound.sh"          # (close)
. "$here/cases/no_fds.sh"         # (close)
. "$here/cases/no_shm.sh"
. "$here/cases/palette.sh"
. "$here/cases/broken_desktop.sh"
. "$here/cases/flood.sh"          # (close)
. "$here/cases/wayland.sh"
. "$here/cases/screen_change.sh"
. "$here/cases/stopped.sh"        # (close)
alone_ends

suite_end
