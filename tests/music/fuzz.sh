#!/bin/sh
# Fuzzes the MIDI reader with libFuzzer for SECONDS (default 120), then merges
# what it found into the small corpus kept beside this script, which the
# tests replay. Installs clang (tests/reliability/packages.txt) if missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/scripts/install-packages.sh" "$root/tests/reliability/packages.txt"
bash "$root/tests/reliability/build-fuzzers.sh" "$work"
mkdir -p "$work/found"
cp "$here"/corpus/* "$work/found/"
cp "$root/resources/music.mid" "$work/found/"
# libFuzzer writes a job's log (fuzz-0.log) into the folder it runs in: that
# is the scratch folder, shown when the run fails. A crashing input is kept
# in the folder the script was started from.
start=$PWD
if ! (cd "$work" && "$work/fuzz_midi" -max_total_time="$seconds" -max_len=4096 -timeout=5 -jobs=1 \
        -artifact_prefix="$start/" "$work/found"); then
  tail -n 40 "$work/fuzz-0.log" >&2 || true
  echo "fuzz.sh: the MIDI reader failed; the input is in $start" >&2
  exit 1
fi
# Keep only inputs that add coverage.
mkdir -p "$work/merged"
"$work/fuzz_midi" -merge=1 -max_len=4096 "$work/merged" "$here/corpus" "$work/found"
rm -f "$here"/corpus/*
cp "$work"/merged/* "$here/corpus/"
echo "corpus: $(ls "$here/corpus" | wc -l) files, $(du -sh "$here/corpus" | cut -f1)"
