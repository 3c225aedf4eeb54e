#!/usr/bin/env bash
# Photographs the fax window with three received faxes (light and dark palette), the setup
# dialog, and the viewer on the longest fax, on a virtual X display (Xvfb), so that anyone can
# look at them again; the AppStream metadata names them under the home page's screenshots/:
#
#     bash scripts/screenshots.sh [OUTPUT-FOLDER]     (default build/screenshots)
#
# The modem emulator stands in for the modem; the faxes and settings live in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target fax fax-screenshots pagora-screenshots modem-emulator
mkdir -p "$out"

work=$(mktemp -d /tmp/pelorin-screens.XXXXXX)
# The programs run from the work folder, so their data folder is the work folder's own.
mkdir -p "$work/bin"
cp build/bin/fax build/bin/fax-screenshots "$work/bin/"
source scripts/emulated-modem.sh
use_emulated_modem "$work"

"$work/bin/fax" receive
xvfb-run -a -s "-screen 0 1024x768x24" "$work/bin/fax-screenshots" "$out"
largest=$(ls -S "$work"/bin/data/*.tif | head -n 1)
xvfb-run -a -s "-screen 0 1024x768x24" build/bin/pagora-screenshots "$largest" "$out"
