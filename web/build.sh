#!/usr/bin/env bash
# Builds the page into build/web/site: one static folder for any web host.
# Installs what the build needs: Debian's emscripten and soundfont
# (web/packages.txt) and the npm packages pinned in web/package-lock.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-packages.sh" "$root/web/packages.txt"
if [ ! -d "$root/web/node_modules/js-synthesizer" ]; then
  bash "$root/web/npm-ci.sh" --omit=dev
fi
cd "$root"
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
echo "the page is in $root/build/web/site"
