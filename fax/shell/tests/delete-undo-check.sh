#!/usr/bin/env bash
# Under a private X server (run through xvfb-run), by keyboard alone, in a home without a trash
# folder: `fax` deletes the first of three downloaded faxes with Delete, which puts the fax file
# into a new trash, and Ctrl+Z brings file and record back.
# Usage: delete-undo-check.sh BINDIR
set -euo pipefail
bin=$(cd "${1:?usage: delete-undo-check.sh BINDIR}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "delete-undo-check: $*" >&2; exit 1; }

# A private copy, so that the fax log and files land in $work/data; a home with no trash yet.
cp "$bin/fax" "$work/"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work/run" TMPDIR="$work"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Halvane" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Ports]\nCOM1=%s\nCOM2=%s\nCOM3=%s\nCOM4=%s\n' "$work/ttyModem" "$work/absent" "$work/absent" "$work/absent" \
  > "$XDG_CONFIG_HOME/Halvane/Pelorin.conf"
"$bin/modem-emulator" --link "$work/ttyModem" > "$work/emulator.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/ttyModem" ] && break; sleep 0.1; done
"$work/fax" receive > /dev/null
[ "$("$work/fax" list | wc -l)" = 3 ] || fail "three faxes were not downloaded"
first=$("$work/fax" list | head -n 1 | cut -f 7)
before=$(cat "$work/data/kelfax.dat" | od -An -tx1)

# Waits up to 20 s for `condition` to hold.
wait_for() {
  for _ in $(seq 200); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

"$work/fax" &
pids+=($!)
wait_for 'main=$(xdotool search --onlyvisible --name "^Quenmar( \([0-9]+ unread\))?$" 2>/dev/null | head -n 1) && [ -n "$main" ]' \
  || fail "the Quenmar window did not appear"
sleep 0.5
xdotool windowfocus --sync "$main"
xdotool key --window "$main" Home Delete
wait_for '[ "$("$work/fax" list | wc -l)" = 2 ]' || fail "Delete did not remove the fax from the log"
[ ! -e "$first" ] || fail "the deleted fax file is still in the data folder"
trashed="$XDG_DATA_HOME/Trash/files/$(basename "$first")"
[ -f "$trashed" ] || fail "the deleted fax file is not in the trash"
[ "$(stat -c %a "$XDG_DATA_HOME/Trash")" = 700 ] || fail "the new trash folder is not private"

xdotool key --window "$main" ctrl+z
wait_for '[ "$("$work/fax" list | wc -l)" = 3 ]' || fail "Ctrl+Z did not put the fax back into the log"
[ -f "$first" ] || fail "Ctrl+Z did not put the fax file back"
[ "$(od -An -tx1 "$work/data/kelfax.dat")" = "$before" ] || fail "the log is not as it was before the deletion"
echo "delete-undo-check: Delete moved $(basename "$first") to a new trash, Ctrl+Z put file and record back in place"
