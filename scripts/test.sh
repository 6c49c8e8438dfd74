#!/usr/bin/env bash
# Builds everything and runs every test: the unit and system tests through
# CTest (release, then again under the address and undefined-behaviour
# sanitizers), then each suite that needs a real X server, Wine or a browser
# (tests/*/run.sh, given the release build folder). Each part runs on its
# own, so one failing part does not hide the others; the end is a table of
# every part and a line "N passed, M failed", and the exit status is 1 when
# anything failed. Logs: build/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/verdict.sh
verdict_begin "$root/build/logs"

jobs=$(nproc)

# ctest_part NAME PRESET: configures and builds PRESET quietly, then runs its
# CTest; a build that fails is that part's failure.
ctest_part() {
  local name=$1 preset=$2 log=$root/build/logs/$2-build.log start=$SECONDS
  echo "== $name: building the $preset preset on $jobs cores (log: $log)"
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
    grep -E 'error|Error' "$log" | head -20
    fail_part "$name" "the build failed: $(grep -m1 -E 'error|Error' "$log" | cut -c1-90)"
    return 1
  fi
  local built=$((SECONDS - start))
  run_part "$name" ctest ctest --test-dir "build/$preset" --output-on-failure -j "$jobs"
  verdict_notes[-1]="build $((built / 60))m$(printf %02d $((built % 60)))s${verdict_notes[-1]:+; ${verdict_notes[-1]}}"
  verdict_seconds[-1]=$((verdict_seconds[-1] + built))
}

if bash scripts/install-packages.sh; then
  built=yes
  ctest_part "release ctest" release || built=
  ctest_part "sanitizer ctest" asan || true
  for suite in tests/*/run.sh; do
    [ -e "$suite" ] || continue
    name=${suite#tests/}
    name=${name%/run.sh}
    if [ -n "$built" ]; then
      run_part "$name suite" suite bash "$suite" "$root/build/release"
    else
      fail_part "$name suite" "no release build to run it on"
    fi
  done
else
  fail_part "set-up" "the packages to build with did not install (build/logs/install.log)"
fi

verdict_end
