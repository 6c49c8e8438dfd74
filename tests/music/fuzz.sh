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
"$work/fuzz_midi" -max_total_time="$seconds" -max_len=4096 -timeout=5 -jobs=1 "$work/found"
# Keep only inputs that add coverage.
mkdir -p "$work/merged"
"$work/fuzz_midi" -merge=1 -max_len=4096 "$work/merged" "$here/corpus" "$work/found"
rm -f "$here"/corpus/*
cp "$work"/merged/* "$here/corpus/"
echo "corpus: $(ls "$here/corpus" | wc -l) files, $(du -sh "$here/corpus" | cut -f1)"
