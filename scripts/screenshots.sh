#!/usr/bin/env bash
# Photographs the fax window with three received faxes (light and dark palette) and the setup
# dialog, on a virtual X display (Xvfb), so that anyone can look at them again:
#
#     bash scripts/screenshots.sh [OUTPUT-FOLDER]     (default build/screenshots)
#
# The modem emulator stands in for the modem; the faxes and settings live in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target fax fax-screenshots modem-emulator
mkdir -p "$out"

work=$(mktemp -d /tmp/pelorin-screens.XXXXXX)
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Halvane" "$work/bin"
cat > "$XDG_CONFIG_HOME/Halvane/Pelorin.conf" <<CONF
[Ports]
COM1=$work/ttyModem
COM2=$work/absent
COM3=$work/absent
COM4=$work/absent
CONF
# The programs run from the work folder, so their data folder is the work folder's own.
cp build/bin/fax build/bin/fax-screenshots "$work/bin/"

build/bin/modem-emulator --link "$work/ttyModem" > "$work/emulator.log" 2>&1 &
emulator=$!
trap 'kill "$emulator" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "$work/ttyModem" ] && break; sleep 0.1; done

"$work/bin/fax" receive
xvfb-run -a -s "-screen 0 1024x768x24" "$work/bin/fax-screenshots" "$out"
