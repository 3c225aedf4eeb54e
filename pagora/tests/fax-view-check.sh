#!/usr/bin/env bash
# Under a private X server (run through xvfb-run): `fax` downloads the modem emulator's
# faxes, its View button starts `pagora` beside it on the downloaded fax, whose window then
# shows the page; its Print button opens the print dialog. Both windows' classes are the
# StartupWMClass of their menu entries, so that a desktop ties each window to its entry.
# Usage: fax-view-check.sh BINDIR SOURCEDIR
set -euo pipefail
bin=$(cd "${1:?usage: fax-view-check.sh BINDIR SOURCEDIR}" && pwd)
source_dir=${2:?usage: fax-view-check.sh BINDIR SOURCEDIR}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "fax-view-check: $*" >&2; exit 1; }

# A private copy, so that the fax log and files land in $work/data.
cp "$bin/fax" "$bin/pagora" "$bin/liblumetra.so" "$work/"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work"
mkdir -p "$XDG_CONFIG_HOME/Halvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Ports]\nCOM1=%s\nCOM2=%s\nCOM3=%s\nCOM4=%s\n' "$work/ttyModem" "$work/absent" "$work/absent" "$work/absent" \
  > "$XDG_CONFIG_HOME/Halvane/Pelorin.conf"
"$bin/modem-emulator" --link "$work/ttyModem" > "$work/emulator.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/ttyModem" ] && break; sleep 0.1; done
"$work/fax" receive > /dev/null
ls "$work"/data/*.tif > /dev/null 2>&1 || fail "nothing was downloaded"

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

"$work/fax" &
pids+=($!)
main=$(window_named '^Quenmar( \([0-9]+ unread\))?$') || fail "the Quenmar window did not appear"
sleep 0.5
# By keyboard, as the window's menus offer: the first fax, then View (Return).
xdotool windowfocus --sync "$main"
xdotool key --window "$main" Home Return
viewer=$(window_named '^Fax from .* - Pagora$') || fail "View did not open pagora on the fax"
for window in "$main fax/app/halvane-quenmar.desktop" "$viewer pagora/halvane-pagora.desktop"; do
  read -r id entry <<< "$window"
  class=$(sed -n 's/^StartupWMClass=//p' "$source_dir/$entry")
  actual=$(xprop -id "$id" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
  [ "$actual" = "$class" ] || fail "the window of $entry is of the class '$actual', not '$class'"
done
sleep 2
import -window "$viewer" "$work/viewer.png"
# The page area (below the menu and toolbar, above the status bar) holds black pixels of
# the fax page, not only white paper or the grey background.
size=$(identify -format '%w %h' "$work/viewer.png")
read -r width height <<< "$size"
black=$(convert "$work/viewer.png" -crop "$((width - 40))x$((height - 140))+10+90" -colorspace gray -threshold 25% \
  -format '%[fx:1-mean]' info:)
awk -v black="$black" 'BEGIN { exit !(black > 0.002 && black < 0.5) }' || fail "no page visible in pagora (black share $black)"

# Without a window manager the viewer covers the Quenmar window: end it first.
viewer_pid=$(xdotool getwindowpid "$viewer")
kill "$viewer_pid"
for _ in $(seq 50); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
xdotool windowfocus --sync "$main"
xdotool key --window "$main" ctrl+p
printing=$(window_named '^Print') || fail "Print did not open the print dialog"
kill "$(xdotool getwindowpid "$printing")"
echo "fax-view-check: View opened pagora with the page visible (black share $black); Print opened the print dialog"
