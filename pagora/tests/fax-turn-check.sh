#!/usr/bin/env bash
# Under a private X server (run through xvfb-run), by keyboard alone: `fax` downloads a
# three-page fax from the modem emulator and its View starts `pagora` on it; page 3 is turned
# upside down, pages 2-3 are printed into a PDF file, and closing the window saves the turn:
# the stored file's page 3 then reads, through libtiff, as the received page turned.
# Usage: fax-turn-check.sh BINDIR SAMPLES
set -euo pipefail
bin=$(cd "${1:?usage: fax-turn-check.sh BINDIR SAMPLES}" && pwd)
samples=$(cd "${2:?usage: fax-turn-check.sh BINDIR SAMPLES}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "fax-turn-check: $*" >&2; exit 1; }

cp "$bin/fax" "$bin/pagora" "$bin/liblumetra.so" "$work/"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME/Halvane" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Ports]\nCOM1=%s\nCOM2=%s\nCOM3=%s\nCOM4=%s\n' "$work/ttyModem" "$work/absent" "$work/absent" "$work/absent" \
  > "$XDG_CONFIG_HOME/Halvane/Pelorin.conf"
# One stored call of three pages; the third (page 2 of the samples) is the one turned.
mkdir "$work/calls"
cp "$samples"/page1.g3 "$samples"/page2.g3 "$work/calls/"
echo '40 0 "+1 555 0100" page1.g3 page1.g3 page2.g3' > "$work/calls/calls.txt"
"$bin/modem-emulator" --link "$work/ttyModem" --calls "$work/calls/calls.txt" > "$work/emulator.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/ttyModem" ] && break; sleep 0.1; done
"$work/fax" receive > /dev/null
fax_file=$(ls "$work"/data/*.tif) || fail "nothing was downloaded"
tiffsplit "$fax_file" "$work/received-"
tifftopnm -quiet "$work/received-aac.tif" > "$work/received-3.pbm"

# Waits up to 20 s for a window whose name matches; prints its id.
window_named() {
  for _ in $(seq 200); do
    if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
keys() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  shift
  xdotool key --delay 150 "$@"
  sleep 0.5
}

"$work/fax" &
pids+=($!)
main=$(window_named '^Quenmar( \([0-9]+ unread\))?$') || fail "the Quenmar window did not appear"
sleep 0.5
keys "$main" Home Return
viewer=$(window_named '^Fax from \+1 555 0100, .* - Pagora$') || fail "View did not open pagora titled with the sender"
viewer_pid=$(xdotool getwindowpid "$viewer")
sleep 1
# Page 3, turned twice to the right.
keys "$viewer" End ctrl+r ctrl+r
keys "$viewer" ctrl+p
printing=$(window_named '^Print') || fail "Print did not open the print dialog"
sleep 1
# The print dialog, by its mnemonics and Tab: the PDF file, then pages 2 to 3.
keys "$printing" alt+o alt+f ctrl+a
xdotool type --delay 20 "$work/pages-2-3.pdf"
keys "$printing" Tab Tab Tab Down Tab 2 Tab 3 Return
for _ in $(seq 100); do [ -s "$work/pages-2-3.pdf" ] && break; sleep 0.1; done
sheets=$(pdfinfo "$work/pages-2-3.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
[ "$sheets" = 2 ] || fail "printing pages 2-3 gave ${sheets:-no} pages"

# Ctrl+W asks "Save the turned pages?"; Save is the default answer.
keys "$viewer" ctrl+w
window_named '^Pagora$' > /dev/null || fail "closing did not ask to save the turned pages"
xdotool key Return
for _ in $(seq 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewer_pid" 2>/dev/null && fail "the viewer did not close"

# The stored file's page 3 is the received page turned upside down, as libtiff reads it.
rm -f "$work"/stored-*
tiffsplit "$fax_file" "$work/stored-"
[ -e "$work/stored-aac.tif" ] && [ ! -e "$work/stored-aad.tif" ] || fail "the stored file does not hold three pages"
tifftopnm -quiet "$work/stored-aac.tif" | pnmtoplainpnm > "$work/stored-3.txt"
pamflip -r180 "$work/received-3.pbm" | pnmtoplainpnm > "$work/expected-3.txt"
cmp -s "$work/stored-3.txt" "$work/expected-3.txt" || fail "the stored page 3 is not the received page turned"
echo "fax-turn-check: page 3 turned, pages 2-3 printed on 2 sheets, and the turn saved into the fax file"
