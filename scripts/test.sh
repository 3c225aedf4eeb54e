#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# With --sanitize the same happens in build-asan, under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build
options=()
if [ "${1:-}" = --sanitize ]; then
  build=build-asan
  options=(-DPELORIN_SANITIZE=ON -DPELORIN_BENCHMARKS=OFF)
fi
source scripts/configure.sh
configure_build "$build" "${options[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j2
