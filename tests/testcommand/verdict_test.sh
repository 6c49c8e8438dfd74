#!/usr/bin/env bash
# The verdict of the test command (scripts/verdict.sh) on small parts made to
# pass, fail, skip and stop early: a real CTest run on a tiny project, suites
# ending in each way, and a part that could not run. A control run of passing
# parts only must end green; the mixed run must name every failure, count it,
# end with the one closing line and exit 1.
#
#   verdict_test.sh scripts/verdict.sh
set -uo pipefail
lib=${1:?usage: verdict_test.sh VERDICT_SH}
. "$(dirname "${BASH_SOURCE[0]}")/../support/suite.sh"
suite_begin verdict
check() {  # check WHAT COMMAND...: one line per check
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# A CTest project of one passing, one failing, one skipped and one missing test.
mkdir -p "$work/ct"
cat >"$work/ct/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(ct NONE)
enable_testing()
add_test(NAME good COMMAND true)
add_test(NAME bad COMMAND false)
add_test(NAME skipped COMMAND sh -c "exit 77")
set_tests_properties(skipped PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME missing COMMAND /nonexistent/program)
CMAKE
cmake -S "$work/ct" -B "$work/ct/build" >/dev/null || die "cmake on the fixture"

# Suites as the test command runs them: each prints, then exits.
suite() { printf '%s\n' "${@:2}"; return "$1"; }

run() {  # run NAME: a test command of the given parts; output in $work/NAME.out
  local name=$1
  shift
  (
    set -euo pipefail
    . "$lib"
    verdict_begin "$work/logs-$name"
    "$@"
    verdict_end
  ) >"$work/$name.out" 2>&1
  echo $? >"$work/$name.rc"
}

control() {
  run_part "green suite" suite suite 0 "ok: one" "ok: two" "green: 2 passed, 0 failed"
  run_part "skipping suite" suite suite 0 "skipping: 4 passed, 0 failed, 3 skipped"
}
mixed() {
  run_part "fixture ctest" ctest ctest --test-dir "$work/ct/build" -j 4
  run_part "green suite" suite suite 0 "green: 2 passed, 0 failed"
  run_part "red suite" suite suite 1 "ok: a" "FAIL: b" "red: 1 passed, 2 failed, 1 skipped"
  run_part "stopped suite" suite suite 1 "FAIL: cannot install the suite's packages"
  run_part "lying suite" suite suite 3 "lying: 5 passed, 0 failed" "Segmentation fault"
  run_part "absent tool" suite no-such-command-here
  fail_part "unbuilt suite" "no release build to run it on"
}
run control control
run mixed mixed

row() { grep -E "^$1 " "$work/mixed.out" | tail -1; }
counts() { row "$1" | awk -v n="$(wc -w <<<"$1")" '{ print $(n + 1), $(n + 2), $(n + 3) }'; }

check "control: exit 0" [ "$(cat "$work/control.rc")" = 0 ]
check "control: closing line '6 passed, 0 failed', alone and last" \
  [ "$(tail -1 "$work/control.out")" = "6 passed, 0 failed" ]
check "control: skipped counted apart" [ "$(grep '^skipping suite ' "$work/control.out" | awk '{ print $3, $4, $5 }')" = "4 0 3" ]
check "mixed: exit 1" [ "$(cat "$work/mixed.rc")" = 1 ]
check "mixed: CTest counts 1 passed, 2 failed (one missing), 1 skipped" [ "$(counts 'fixture ctest')" = "1 2 1" ]
check "mixed: a red suite's own counts" [ "$(counts 'red suite')" = "1 2 1" ]
check "mixed: a suite that stopped early is a failure, with its last line" \
  bash -c '[ "$0" = "0 1 0" ] && grep -q "cannot install" <<<"$1"' "$(counts 'stopped suite')" "$(row 'stopped suite')"
check "mixed: a non-zero exit with no failure counted is a failure" \
  bash -c '[ "$0" = "5 1 0" ] && grep -q "exit 3" <<<"$1"' "$(counts 'lying suite')" "$(row 'lying suite')"
check "mixed: a tool that cannot start is a failure" [ "$(counts 'absent tool')" = "0 1 0" ]
check "mixed: a part that could not run says why" bash -c 'grep -q "0 *1 *0 .*no release build" <<<"$0"' "$(row 'unbuilt suite')"
check "mixed: closing line '9 passed, 8 failed', alone and last" \
  [ "$(tail -1 "$work/mixed.out")" = "9 passed, 8 failed" ]
check "mixed: each part's output is in its log" grep -q "FAIL: b" "$work/logs-mixed/red-suite.log"

if [ "$(suite_count failed)" -gt 0 ]; then
  echo "--- the mixed run's end:"
  tail -12 "$work/mixed.out"
fi
suite_end
