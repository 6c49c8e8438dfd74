# The Wine suite's packages and builds (sourced by run.sh): demo.exe and the
# package a Windows user downloads, which is checked here, the probe, and the
# native demo-render that draws the reference frames. Sets ART, EXE, PROBE,
# NATIVE, RENDER and jobs.

bash "$ROOT/scripts/install-packages.sh" "$ROOT/tests/wine/packages.txt" ||
  die "could not install the packages of tests/wine/packages.txt"

ART=$ROOT/build/windows/wine-test
rm -rf "$ART"
mkdir -p "$ART"
jobs=$(nproc 2>/dev/null || echo 4)

say "cross-building demo.exe"
(cd "$ROOT" && cmake --preset windows && cmake --build --preset windows -j"$jobs") \
  >"$ART/build.log" 2>&1 || { tail -n 30 "$ART/build.log" >&2; die "cross build failed"; }
EXE=$ROOT/build/windows/src/demo.exe
[ -f "$EXE" ] || die "no $EXE after the build"
# The package a Windows user downloads: demo.exe and music.mid side by side.
(cd "$ROOT" && cmake --build --preset windows --target package) >>"$ART/build.log" 2>&1 ||
  die "the Windows package did not build (see $ART/build.log)"
ZIP=$(ls "$ROOT"/build/windows/demo-*.zip 2>/dev/null | head -1)
listing=$([ -n "$ZIP" ] && cmake -E tar tf "$ZIP")
if grep -q '/demo\.exe$' <<<"$listing" && grep -q '/music\.mid$' <<<"$listing" &&
   [ "$(grep '/demo\.exe$' <<<"$listing" | xargs dirname)" = "$(grep '/music\.mid$' <<<"$listing" | xargs dirname)" ]; then
  ok "package $(basename "$ZIP") holds demo.exe and music.mid in one folder"
else
  fail "package: no .zip with demo.exe beside music.mid (got: $(echo $listing))"
fi
PROBE=$ART/probe.exe
x86_64-w64-mingw32-g++ -std=c++20 -O2 -static -o "$PROBE" "$ROOT/tests/wine/probe.cpp" \
  >>"$ART/build.log" 2>&1 || die "probe did not build (see $ART/build.log)"

# The reference frames must come from the same sources as demo.exe: bring the
# renderer up to date in the given build, or in one of our own.
if [ -z "$NATIVE" ]; then
  NATIVE=$ROOT/build-windows-native
  cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DDEMO_BUILD_TESTS=OFF \
    -DDEMO_BUILD_BENCH=OFF -DDEMO_SDL_HOST=OFF >"$ART/native.log" 2>&1 ||
    die "native build did not configure (see $ART/native.log)"
fi
say "building demo-render in $NATIVE"
cmake --build "$NATIVE" --target demo-render -j"$jobs" >>"$ART/native.log" 2>&1 ||
  die "native demo-render did not build (see $ART/native.log)"
RENDER=$NATIVE/tools/render/demo-render
[ -x "$RENDER" ] || die "no demo-render at $RENDER"
