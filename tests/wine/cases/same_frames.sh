# The same frames from the Windows build, for the Wine suite (sourced by
# run.sh, which runs same_frames in the background): the renderer built for
# Windows on our own Win32 layer, so that the scenes' arithmetic goes through
# mingw-w64's compiler and maths library (whose sinl, cosl and expl differ
# from glibc's in the last bits), against the native renderer, frame by
# frame. Console programs only: no screen.

same_frames() {
  suite_phase=frames
  export WINEPREFIX=$work/prefix-frames
  unset DISPLAY
  demo_pid=
  wine_screen=
  trap 'exit 1' TERM INT
  trap cleanup_wine EXIT
  local tree=$work/tree obj=$work/obj out=$ART/frames
  mkdir -p "$tree" "$obj" "$out"
  cp -r "$ROOT/src" "$ROOT/tools" "$tree/"
  # Our Win32 subset in place of the system's headers, for this renderer only.
  sed -i 's/^#ifdef _WIN32$/#if 0/' "$tree/src/platform/win32_api.h"
  grep -qx '#if 0' "$tree/src/platform/win32_api.h" || die "win32_api.h no longer selects by _WIN32"
  local s=$tree/src
  local p=$s/program
  local sources=("$p"/driver/_*.cpp "$p"/presentation/*.cpp "$p"/music/*.cpp "$p"/scenes/*.cpp
    "$p"/torus/*.cpp "$p"/runtime/*.cpp "$s"/platform/win32/*.cpp "$s"/platform/media/bmp_reader.cpp
    "$s"/platform/media/midi_file.cpp "$s"/platform/test_hooks/*.cpp
    "$s"/platform/host/headless/headless_host.cpp "$s"/platform/host/stretch/stretch.cpp "$tree"/tools/render/*.cpp
    "$tree"/tools/offline/*.cpp "$tree"/tools/png/*.cpp
    "$NATIVE/src/platform/win32/embedded_resources.cpp" "$ROOT/tests/wine/no_sequencer.cpp")
  # The flags of the Windows program's release build.
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
    'x86_64-w64-mingw32-g++-posix -std=c++20 -O3 -DNDEBUG -ffp-contract=off -fno-fast-math \
       -I"$1" -I"$1/program" -I"$1/platform/win32" -I"$1/platform/media" -I"$1/platform/test_hooks" -I"$1/platform/host" -I"$1/platform/host/headless" -I"$1/platform/host/stretch" -I"$2" -I"$2/.." -I"$2/../offline" \
       -c "$3" -o "$4/$(echo "$3" | tr / _).o"' _ "$s" "$tree/tools/render" {} "$obj" \
    >"$ART/frames-build.log" 2>&1 || die "renderer for Windows did not compile (see $ART/frames-build.log)"
  x86_64-w64-mingw32-g++-posix -static -o "$ART/demo-render-windows.exe" "$obj"/*.o -lz \
    >>"$ART/frames-build.log" 2>&1 || die "renderer for Windows did not link (see $ART/frames-build.log)"
  timeout 120 wineboot -i >"$ART/wineboot-frames.log" 2>&1 || die "wineboot failed"

  local frames=1-3,60,250,500,750,1000,1020 runs=() r n=0 bad=
  for sc in bump bars blobs torus tunnel; do runs+=("$sc 32 0" "$sc 16 0"); done
  # Tick counts far from zero and just below the wrap.
  for sc in bars blobs torus tunnel; do runs+=("$sc 32 2147483000" "$sc 32 4294960000"); done
  for r in "${runs[@]}"; do
    set -- $r
    local name=$1-$2-$3
    mkdir -p "$out/native/$name" "$out/windows/$name"
    "$RENDER" --scene "$1" --frames "$frames" --depth "$2" --tick0 "$3" --out "$out/native/$name" \
      >"$out/native/$name.log" 2>&1 || { fail "native demo-render $r failed"; continue; }
    (cd "$out/windows" && timeout 120 wine "$ART/demo-render-windows.exe" --scene "$1" --frames "$frames" \
      --depth "$2" --tick0 "$3" --out "$name") >"$out/windows/$name.log" 2>&1 ||
      { fail "Windows demo-render $r failed (see $out/windows/$name.log)"; continue; }
    for f in "$out/native/$name"/*.png; do
      local w=$out/windows/$name/$(basename "$f")
      n=$((n + 1))
      if [ ! -f "$w" ]; then
        bad+=" $name/$(basename "$f"):missing"
      elif ! cmp -s "$f" "$w"; then
        local ae
        ae=$(compare -metric AE "$f" "$w" null: 2>&1)
        [ "$ae" = 0 ] || bad+=" $name/$(basename "$f"):$ae"
      fi
    done
  done
  if [ -z "$bad" ] && ((n > 0)); then
    ok "$n frames of all five scenes at depths 32 and 16 are the same from the mingw-w64 build as from the native one"
  else
    fail "frames of the mingw-w64 build differ from the native ones (pixels):$bad (of $n; see $out)"
  fi
}
