#!/usr/bin/env bash
# Builds everything and runs every test: the unit and system tests through
# CTest (release, then again under the address and undefined-behaviour
# sanitizers), then each suite that needs a real X server or Wine
# (tests/*/run.sh, given the release build folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh

jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

status=0
for suite in tests/*/run.sh; do
  [ -e "$suite" ] || continue
  echo "== $suite"
  if ! bash "$suite" "$root/build/release"; then
    echo "FAILED: $suite"
    status=1
  fi
done
exit $status
