#!/usr/bin/env bash
# The suites' shell library (tests/support/suite.sh) on small suites made to
# pass, fail, skip, die and stop on an error: the closing line each ends
# with, read back by the test command's own parser (scripts/verdict.sh), the
# checks made in subshells and background jobs counted, the processes of
# `started` ended and the work folder removed, and the picture check's tries.
#
#   suite_test.sh tests/support/suite.sh scripts/verdict.sh
set -uo pipefail
lib=$(realpath "${1:?usage: suite_test.sh SUITE_SH VERDICT_SH}")
verdict=$(realpath "${2:?usage: suite_test.sh SUITE_SH VERDICT_SH}")
. "$lib"
. "$verdict"
suite_begin suite-library
fixtures=$work

# fixture NAME BODY: a suite of BODY run with bash (for 20 s at most); its
# output in $fixtures/NAME.out, its exit status in $fixtures/NAME.rc.
fixture() {
  printf 'set -uo pipefail\n. "%s"\nsuite_begin %s\necho "work $work"\n%s\n' "$lib" "$1" "$2" >"$fixtures/$1.sh"
  timeout 20 bash "$fixtures/$1.sh" >"$fixtures/$1.out" 2>&1
  echo $? >"$fixtures/$1.rc"
}

# expect NAME STATUS "P F S" LAST_LINE: the fixture's exit status, its counts
# as verdict.sh reads them, and its closing line.
expect() {
  local name=$1 status=$2 counts=$3 line=$4 got_counts got_line
  got_counts=$(verdict_count_suite "$fixtures/$name.out")
  got_line=$(tail -1 "$fixtures/$name.out")
  if [ "$(cat "$fixtures/$name.rc")" = "$status" ] && [ "$got_counts" = "$counts" ] && [ "$got_line" = "$line" ]; then
    ok "$name: exit $status, counted $counts, ends with '$line'"
  else
    fail "$name: exit $(cat "$fixtures/$name.rc") (want $status), counted '$got_counts' (want '$counts'), ends with '$got_line' (want '$line'): $(tr '\n' '|' <"$fixtures/$name.out")"
  fi
}

fixture green 'ok one; ok two; suite_end'
expect green 0 "2 0 0" "green: 2 passed, 0 failed"

fixture red 'ok one; fail two; skip three; suite_end'
expect red 1 "1 1 1" "red: 1 passed, 1 failed, 1 skipped"

# Checks of a subshell, a command substitution and a background job count.
fixture apart '(ok in-subshell); x=$(fail in-substitution); echo "$x"; { ok in-job; } & wait; suite_end'
expect apart 1 "2 1 0" "apart: 2 passed, 1 failed"

# die ends the suite at once, and the closing line still comes.
fixture dying 'ok first; die "no screen"; ok never; suite_end'
expect dying 1 "1 1 0" "dying: 1 passed, 1 failed"
grep -qx 'FAIL: no screen' "$fixtures/dying.out" && ! grep -q never "$fixtures/dying.out" &&
  ok "dying: the reason is a failure line, and nothing after die runs" ||
  fail "dying: $(tr '\n' '|' <"$fixtures/dying.out")"

# An error that no check reports is a failure of its own.
fixture erring 'ok first; exit 3'
expect erring 3 "1 1 0" "erring: 1 passed, 1 failed"

# The phase, when set, prefixes each check.
fixture phased 'suite_phase=run-24; ok shown; suite_end'
grep -qx 'ok: \[run-24\] shown' "$fixtures/phased.out" && ok "phased: 'ok: [run-24] shown'" ||
  fail "phased: $(head -2 "$fixtures/phased.out" | tr '\n' '|')"

# At exit the processes of `started` end, then the folder goes, and the
# on_exit commands run before both.
fixture cleaning 'sleep 300 & started+=($!); echo "pid $!"; hook() { echo "hook sees $(ls -d "$work")"; }; on_exit hook; ok up; suite_end'
pid=$(sed -n 's/^pid //p' "$fixtures/cleaning.out")
dir=$(sed -n 's/^work //p' "$fixtures/cleaning.out")
if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && [ -n "$dir" ] && [ ! -e "$dir" ] &&
   grep -qx "hook sees $dir" "$fixtures/cleaning.out"; then
  ok "cleaning: the hook ran while the folder was there; the process ($pid) and the folder are gone"
else
  [ -z "$pid" ] || kill "$pid" 2>/dev/null
  fail "cleaning: process ${pid:-?} $(kill -0 "$pid" 2>/dev/null && echo "still runs"), folder ${dir:-?} $([ -e "$dir" ] && echo "still there"): $(tr '\n' '|' <"$fixtures/cleaning.out")"
fi

# check_picture hands MATCH its arguments and then each shot in turn, and
# passes with the verdict of the first that matches.
fixture pictures '
match() {
  echo "$2" >>"$work/tried"
  [ "$1" = ARG ] || { echo "no ARG"; return 1; }
  case $2 in *good*) echo "matched $2"; return 0 ;; esac
  echo "blurred $2"
  return 1
}
check_picture window a.png good.png c.png -- match ARG
check_picture "full screen" a.png c.png -- match ARG
echo "tried $(tr "\n" " " <"$work/tried")"
suite_end'
expect pictures 1 "1 1 0" "pictures: 1 passed, 1 failed"
grep -qx 'ok: window: matched good.png' "$fixtures/pictures.out" &&
  grep -qx 'FAIL: full screen: a.png: blurred a.png; c.png: blurred c.png;' "$fixtures/pictures.out" &&
  grep -qx 'tried a.png good.png a.png c.png ' "$fixtures/pictures.out" &&
  ok "pictures: the shots are tried in order up to the first match, which passes with its verdict; a failure gives every shot's" ||
  fail "pictures: $(tr '\n' '|' <"$fixtures/pictures.out")"

suite_end
