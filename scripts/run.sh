#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the demonstration: the modem emulator,
# holding three sample faxes, stands in for the modem on a pseudo-terminal; `fax receive`
# downloads them, `fax list` prints the fax log, and when there is a display the window opens
# beside the viewer `pagora` showing the newest downloaded fax.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/configure.sh
configure_build build
cmake --build build

demo=$(mktemp -d /tmp/pelorin-demo.XXXXXX)
# The demonstration's own copy of the programs: their data folder, beside them, starts empty.
mkdir -p "$demo/bin"
cp -P build/bin/fax build/bin/pagora build/bin/liblumetra.so* "$demo/bin/"
source scripts/emulated-modem.sh
use_emulated_modem "$demo"

"$demo/bin/fax" receive
"$demo/bin/fax" list
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  newest=$(ls -t "$demo"/bin/data/*.tif 2>/dev/null | head -n 1)
  "$demo/bin/fax" &
  window=$!
  if [ -n "$newest" ]; then
    "$demo/bin/pagora" "$newest"
  fi
  wait "$window"
fi
