#!/usr/bin/env bash
# Reliability checks, each bounded in time for the test command and longer
# when run by hand:
#   memcheck  the unit tests and the whole program headless with its music
#             (render-music) under valgrind: no error, no definite or
#             indirect leak (what is not ours: memcheck.supp)
#   soak      every scene for thousands of frames with flat memory, and the
#             lost-screen table at 10000 frames
#   fuzz      the BMP reader and the MIDI reader under libFuzzer (clang)
#
#   tests/reliability/run.sh BUILD_DIR [memcheck|soak|fuzz ...]
#
# Settings: FUZZ_SECONDS (per fuzzer, default 30), DEMO_SOAK_SCALE (default
# 0.02; 1 is a million tunnel frames and 250000 of each other scene),
# DEMO_LOST_SCREEN_FRAMES (default 10000). Exits non-zero if any check fails.
set -uo pipefail

build=${1:?usage: tests/reliability/run.sh BUILD_DIR [memcheck|soak|fuzz ...]}
build=$(cd "$build" && pwd)
shift
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(memcheck soak fuzz)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../support/suite.sh"
suite_begin reliability
bash "$root/scripts/install-packages.sh" "$here/packages.txt" || die "cannot install the suite's packages"

jobs=$(nproc)

# Runs the job lines of file $1 ("name<TAB>folder<TAB>command", command
# split at spaces) $jobs at a time; each job's output goes to $work/NAME.log
# and its exit code to $work/NAME.rc.
run_jobs() {
  tr '\n' '\0' <"$1" | xargs -0 -P "$jobs" -I{} bash -c '
    IFS=$'"'"'\t'"'"' read -r name dir cmd <<<"$1"
    log="'"$work"'/$name.log"
    start=$SECONDS
    cd "$dir" && $cmd >"$log" 2>&1
    rc=$?
    echo "$((SECONDS - start)) s" >>"$log"
    echo $rc >"'"$work"'/$name.rc"' _ {}
}

memcheck() {
  local vg="valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect"
  vg+=" --errors-for-leak-kinds=definite,indirect --suppressions=$here/memcheck.supp"
  local list=$work/memcheck.jobs
  # The whole program headless, music and all, from start-up to teardown;
  # the longest job, so it starts first.
  printf 'mc-render-music\t%s\t%s %s %s\n' "$build/tools/music" "$vg" "$build/tools/music/render-music" "$work/run.wav" >"$list"
  local t name
  for t in "$build"/tests/*/*_test "$build"/tests/*/*_tests; do
    [ -x "$t" ] || continue
    name=$(basename "$t")
    case $name in
      x11_host_test) continue ;;  # needs an X server: tests/x11 runs it
      soak_tests) continue ;;     # the soak below
    esac
    # Left out under memcheck: the whole runs with the piece (render-music
    # below is that run under memcheck, once), tests that only drive
    # demo-render as a child (memcheck does not follow children), and the
    # checks of the software extended type against the hardware's (valgrind
    # does x87 arithmetic at double precision).
    local filter=""
    case $name in
      music_tests) filter="-DriverWithMusic.*:Sequencer.CommittedPiecePlaysOnceToItsEndNotice" ;;
      record_tests) filter="-RecorderInProcess.TheWholeRun*:RecorderInProcess.TheMusicIsTheSequencersOwn*:RecorderFromOutside.*" ;;
      runtime_tests) filter="-SoftExtended.*Hardware*" ;;
    esac
    local args="$vg $t${filter:+ --gtest_filter=$filter}"
    # The longest suites in halves, so that the cores stay busy.
    case $name in
      music_tests | foundation_tests | scenes_tests | twins_tests)
        local i
        for i in 0 1; do
          printf 'mc-%s-%s\t%s\tenv GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=%s %s\n' \
            "$name" "$i" "$(dirname "$t")" "$i" "$args" >>"$list"
        done
        ;;
      *) printf 'mc-%s\t%s\t%s\n' "$name" "$(dirname "$t")" "$args" >>"$list" ;;
    esac
  done
  local began=$SECONDS
  # Under memcheck the lost-screen table runs 200 frames, and the plain twins
  # are compared in one frame of 17, as in the sanitizer build.
  DEMO_LOST_SCREEN_FRAMES=200 DEMO_TWIN_COMPARE_EVERY=17 run_jobs "$list"
  local line rc
  while IFS=$'\t' read -r name _ _; do
    rc=$(cat "$work/$name.rc" 2>/dev/null || echo 1)
    if [ "$rc" = 0 ]; then
      ok "memcheck $name ($(tail -1 "$work/$name.log"))"
    else
      fail "memcheck $name (exit $rc)"
      grep -E '^==[0-9]+==|FAILED|Failure' "$work/$name.log" | head -60
    fi
  done <"$list"
  echo "memcheck: $((SECONDS - began)) s on $jobs cores"
}

soak() {
  local list=$work/soak.jobs
  local frames=${DEMO_LOST_SCREEN_FRAMES:-10000}
  {
    printf 'soak-flat\t%s\t%s\n' "$build" "$build/tests/reliability/soak_tests"
    local i
    for i in 0 1; do
      printf 'soak-lost-%s\t%s\tenv GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=%s DEMO_LOST_SCREEN_FRAMES=%s %s --gtest_filter=Scenes/LostScreen.*\n' \
        "$i" "$build" "$i" "$frames" "$build/tests/foundation/foundation_tests"
    done
  } >"$list"
  local began=$SECONDS
  run_jobs "$list"
  local name rc
  while IFS=$'\t' read -r name _ _; do
    rc=$(cat "$work/$name.rc" 2>/dev/null || echo 1)
    if [ "$rc" = 0 ]; then
      ok "$name ($(tail -1 "$work/$name.log"))"
    else
      fail "$name (exit $rc)"
      grep -E 'FAILED|Failure|Which is|grew' "$work/$name.log" | head -40
    fi
  done <"$list"
  grep -h ' frames, heap in use' "$work/soak-flat.log"
  echo "soak: $((SECONDS - began)) s, lost screens at $frames frames, scale ${DEMO_SOAK_SCALE:-0.02}"
}

fuzz() {
  local seconds=${FUZZ_SECONDS:-30}
  local began=$SECONDS
  bash "$here/build-fuzzers.sh" "$work" || { fail "fuzz: the fuzzers do not build"; return; }
  # Each fuzzer starts from a copy of its committed corpus, which stays as it is.
  mkdir -p "$work/bmp" "$work/midi"
  cp "$root"/tests/portable/corpus/* "$root"/resources/*.bmp "$work/bmp/"
  cp "$root"/tests/music/corpus/* "$root/resources/music.mid" "$work/midi/"
  local list=$work/fuzz.jobs
  {
    printf 'fuzz-bmp\t%s\t%s -max_total_time=%s -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 %s\n' "$work" "$work/fuzz_bmp" "$seconds" "$work/bmp"
    printf 'fuzz-midi\t%s\t%s -max_total_time=%s -timeout=5 -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 %s\n' "$work" "$work/fuzz_midi" "$seconds" "$work/midi"
  } >"$list"
  run_jobs "$list"
  local name rc
  while IFS=$'\t' read -r name _ _; do
    rc=$(cat "$work/$name.rc" 2>/dev/null || echo 1)
    local runs cov
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$name.log" | grep -o '[0-9]*$')
    cov=$(grep -oE 'cov: [0-9]+' "$work/$name.log" | tail -1)
    if [ "$rc" = 0 ]; then
      ok "$name: ${seconds} s, ${runs:-?} inputs, ${cov:-cov: ?}"
    else
      fail "$name (exit $rc)"
      grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$work/$name.log" | head -20
      # Keep the input that broke it where the developer can find it.
      mkdir -p "$build/fuzz-crashes"
      cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$build/fuzz-crashes/" 2>/dev/null
    fi
  done <"$list"
  echo "fuzz: $((SECONDS - began)) s with the build"
}

for check in "${checks[@]}"; do
  case $check in
    memcheck | soak | fuzz) echo "== reliability: $check"; "$check" ;;
    *) fail "unknown check $check" ;;
  esac
done
suite_end
