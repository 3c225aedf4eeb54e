#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the fax program
# (its list on standard output when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/fax
fi
exec build/bin/fax list
