#!/usr/bin/env bash
# The browser build for the browser tests: scripts/web build, or skipped
# (exit 77) where emscripten, Chromium or python3-websocket is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v emcc >/dev/null || ! { command -v chromium || command -v chromium-browser; } >/dev/null ||
   ! /usr/bin/python3 -c 'import websocket' 2>/dev/null; then
  echo "skipped: the browser tests need emscripten, chromium and python3-websocket (scripts/install-deps --test)"
  exit 77
fi
exec scripts/web build
