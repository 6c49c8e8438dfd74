#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, under the address and
# undefined-behaviour sanitizers: OUT_DIR/fuzz_bmp (the BMP reader) and
# OUT_DIR/fuzz_midi (the MIDI reader). Used by the reliability suite's fuzz
# check and by tests/music/fuzz.sh.
#
#   tests/reliability/build-fuzzers.sh OUT_DIR
set -euo pipefail
out=${1:?usage: tests/reliability/build-fuzzers.sh OUT_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
media=$root/src/platform/media
build() {
  local name=$1
  shift
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$media" "$@" -o "$out/$name"
}
build fuzz_bmp "$root/tests/portable/fuzz_bmp.cpp" "$media/bmp_reader.cpp"
build fuzz_midi -I"$root/tests/music" "$root/tests/music/fuzz_midi.cpp" "$media/midi_file.cpp"
