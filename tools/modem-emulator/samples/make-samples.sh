#!/usr/bin/env bash
# Makes the emulator's sample pages: PBM images 1728 pixels wide (a line of text and a band
# of noise, so that the coded data holds every byte value the page transfer must escape or
# pass: 0x03, 0x10, 0x11, 0x13, 0x0D, 0x0A), each coded by netpbm's pbmtog3 as
# one-dimensional T.4 with the least significant bit first (-reversebits): an EOL before
# every line, behind the last line a run of seven EOLs (its closing EOL and the six of RTC),
# no fill bits. page1 and page2 are 62 rows (standard), page3-fine 88 rows (sent as fine).
# Usage: make-samples.sh          remakes the .g3 files from the committed .pbm files
#        make-samples.sh --pbm    also remakes the .pbm files first
set -euo pipefail
cd "$(dirname "$0")"

make_pbm() { # name text rows-of-text noise-rows seed
  pbmtext "$2" | pnmenlarge 2 | pnmpad -white -width=1728 -halign=0.1 -height="$3" -valign=0.5 > text.tmp
  pbmnoise 1728 "$4" -randomseed="$5" > noise.tmp
  pamcat -tb text.tmp noise.tmp | pamtopnm > "$1.pbm"
  rm -f text.tmp noise.tmp
}

if [ "${1:-}" = --pbm ]; then
  make_pbm page1 "QUENMAR SAMPLE FAX  CALL 1  PAGE 1" 40 4 11
  make_pbm page2 "QUENMAR SAMPLE FAX  CALL 1  PAGE 2" 40 4 12
  make_pbm page3-fine "QUENMAR SAMPLE FAX  CALL 3  PAGE 1  FINE" 80 8 13
fi

for pbm in *.pbm; do
  pbmtog3 -reversebits "$pbm" > "${pbm%.pbm}.g3"
done
