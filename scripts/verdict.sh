# Sourced by scripts/test.sh: runs the parts of the test command, each under
# its own status capture, and ends with a table of them and one closing line.
#
#   verdict_begin LOG_DIR
#   run_part NAME ctest|suite COMMAND...   output to the terminal and LOG_DIR/NAME.log
#                                          (spaces in NAME as dashes)
#   fail_part NAME WHY                     a part that could not run
#   verdict_end                            the table, then "N passed, M failed";
#                                          returns 1 when anything failed
#
# A ctest part is counted from CTest's lines, one per test. A suite ends with
# a line "NAME: P passed, F failed[, S skipped]"; a suite that ends without
# one, or with exit status non-zero and no failure counted, counts one failure
# more, so that a part which stopped early never looks green.

verdict_begin() {
  verdict_logs=$1
  mkdir -p "$verdict_logs"
  verdict_names=()
  verdict_passed=()
  verdict_failed=()
  verdict_skipped=()
  verdict_seconds=()
  verdict_notes=()
}

verdict_record() {
  verdict_names+=("$1")
  verdict_passed+=("$2")
  verdict_failed+=("$3")
  verdict_skipped+=("$4")
  verdict_seconds+=("$5")
  verdict_notes+=("$6")
}

fail_part() {
  echo "== $1: could not run: $2"
  verdict_record "$1" 0 1 0 0 "$2"
}

# Counts of one CTest run's output: "passed failed skipped".
verdict_count_ctest() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      if ($0 ~ /\*\*\*Skipped/) skipped++
      else if ($0 ~ / Passed /) passed++
      else failed++
    }
    END { printf "%d %d %d\n", passed, failed, skipped }' "$1"
}

# Counts of a suite's output, from its last summary line: "passed failed
# skipped", or nothing when it has none.
verdict_count_suite() {
  sed -nE 's/^[^ :][^:]*: ([0-9]+) passed, ([0-9]+) failed(, ([0-9]+) skipped)?$/\1 \2 \4/p' "$1" |
    tail -1 | awk 'NF { printf "%d %d %d\n", $1, $2, $3 }'
}

run_part() {
  local name=$1 kind=$2
  shift 2
  local log=$verdict_logs/${name// /-}.log start=$SECONDS status counts note=""
  echo "== $name (log: $log)"
  # The part's own failure must not end the test command: it is recorded.
  set +e
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  local seconds=$((SECONDS - start)) passed=0 failed=0 skipped=0
  if [ "$kind" = ctest ]; then
    counts=$(verdict_count_ctest "$log")
  else
    counts=$(verdict_count_suite "$log")
  fi
  if [ -n "$counts" ]; then
    read -r passed failed skipped <<<"$counts"
  fi
  if [ -z "$counts" ] || [ $((passed + failed + skipped)) -eq 0 ]; then
    failed=$((failed + 1))
    note="exit $status, no results: $(grep -v '^[[:space:]]*$' "$log" | tail -1 | cut -c1-100)"
  elif [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
    failed=1
    note="exit $status: $(grep -v '^[[:space:]]*$' "$log" | tail -1 | cut -c1-100)"
  elif [ "$failed" -gt 0 ]; then
    note="see $log"
  fi
  verdict_record "$name" "$passed" "$failed" "$skipped" "$seconds" "$note"
}

verdict_end() {
  local i total_passed=0 total_failed=0 s
  echo
  printf '%-22s %7s %7s %8s %8s  %s\n' part passed failed skipped time note
  for i in "${!verdict_names[@]}"; do
    s=${verdict_seconds[$i]}
    printf '%-22s %7d %7d %8d %5dm%02ds  %s\n' "${verdict_names[$i]}" "${verdict_passed[$i]}" \
      "${verdict_failed[$i]}" "${verdict_skipped[$i]}" $((s / 60)) $((s % 60)) "${verdict_notes[$i]}"
    total_passed=$((total_passed + verdict_passed[i]))
    total_failed=$((total_failed + verdict_failed[i]))
  done
  echo "$total_passed passed, $total_failed failed"
  [ "$total_failed" -eq 0 ]
}
