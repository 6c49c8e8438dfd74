#!/usr/bin/env bash
# Builds the page and serves it on http://127.0.0.1:8000/ (PORT to change).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/web/build.sh"
port=${PORT:-8000}
echo "open http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build/web/site"
