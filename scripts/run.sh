#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the demonstration: the modem emulator,
# holding three sample faxes, stands in for the modem on a pseudo-terminal; `fax receive`
# downloads them, `fax list` prints the fax log, and when there is a display the window opens
# beside the viewer `pagora` showing the newest downloaded fax.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build

demo=$(mktemp -d /tmp/pelorin-demo.XXXXXX)
export XDG_CONFIG_HOME="$demo/config"
mkdir -p "$XDG_CONFIG_HOME/Halvane"
cat > "$XDG_CONFIG_HOME/Halvane/Pelorin.conf" <<CONF
[Ports]
COM1=$demo/ttyModem
COM2=$demo/absent
COM3=$demo/absent
COM4=$demo/absent
CONF

# The demonstration's own copy of the programs: their data folder, beside them, starts empty.
mkdir -p "$demo/bin"
cp -P build/bin/fax build/bin/pagora build/bin/liblumetra.so* "$demo/bin/"

build/bin/modem-emulator --link "$demo/ttyModem" > "$demo/emulator.log" 2>&1 &
emulator=$!
trap 'kill "$emulator" 2>/dev/null; rm -rf "$demo"' EXIT
for _ in $(seq 50); do [ -e "$demo/ttyModem" ] && break; sleep 0.1; done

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
