#!/usr/bin/env bash
# Renders a realistic fax page (a typed letter with a letterhead, a dithered halftone picture
# and a signature block) with netpbm, at fine (1728 x 2200, 196 dpi) and standard
# (1728 x 1100, 98 dpi) resolution, and codes each with tiffcp in every coding the library
# reads, one strip per page as fax software writes them.
# Usage: make-fax-pages.sh FOLDER   (writes FOLDER/{standard,fine}-{none,packbits,g3,g3-2d,g4}.tif)
set -euo pipefail
folder=${1:?usage: make-fax-pages.sh FOLDER}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > letterhead.txt <<'TEXT'
HALVANE TRADING
TEXT
cat > body.txt <<'TEXT'
Halvane Trading Ltd., 14 Quay Street, Marlow Bay                     12 March 2026
Attn: Purchasing Department                            Our ref: PQ-2231/7 (page 1/1)

Dear Ms. Okonjo,

Thank you for your enquiry of 4 March. We are pleased to quote as follows for the
supply of the items listed in your request, delivered to your warehouse:

  Item  Description                          Qty    Unit price      Amount
  ----  -----------------------------------  ----   ----------   ---------
  101   Steel shelving unit, 5 shelves        12       184.50      2,214.00
  102   Pallet racking beam, 2700 mm          40        36.20      1,448.00
  117   Wire mesh deck, 1000 x 1200           80        21.75      1,740.00
  230   Safety lock pin (box of 50)            6        14.90         89.40
                                                      Subtotal      5,491.40
                                                      Freight         260.00
                                                      Total         5,751.40

Prices are valid for 30 days. Delivery within three weeks of your order. Payment
terms: 30 days net. The photograph below shows the racking as installed at a
customer's site last year; a full brochure follows by post.
TEXT
cat > signature.txt <<'TEXT'
Yours sincerely,



J. R. Pellworth, Sales Manager       Tel. +44 1632 960 412   Fax +44 1632 960 413
TEXT

# Text at fine resolution: the built-in font enlarged twice (about 10 point).
pbmtext < body.txt | pamenlarge 2 > body.pbm
pbmtext < signature.txt | pamenlarge 2 > signature.pbm
pbmtext < letterhead.txt | pamenlarge 6 > letterhead.pbm
# A handwritten signature: a pen line drawn three pixels thick.
pbmmake -white 420 90 | ppmdraw -script='setcolor black; line 10 80 60 10; line 60 10 80 85; line 80 85 130 20;
  line 130 20 150 70; line 150 70 210 30; spline3 210 30 260 89 320 40; line 320 40 400 50;
  line 11 80 61 10; line 61 10 81 85; line 81 85 131 20; line 131 20 151 70; line 151 70 211 30;
  spline3 211 30 261 89 321 40; line 320 41 400 51;' | ppmtopgm | pgmtopbm -threshold > scribble.pbm
# The halftone picture: fractal clouds, in grey.
ppmforge -clouds -seed 7 -width 1100 -height 640 2>/dev/null | ppmtopgm > picture.pgm

# The page in grey: white paper with everything pasted on it.
pgmmake 1.0 1728 2200 > paper.pgm
pnmpaste -replace letterhead.pbm 150 80 paper.pgm \
  | pnmpaste -replace body.pbm 150 320 \
  | pnmpaste -replace picture.pgm 314 1080 \
  | pnmpaste -replace signature.pbm 150 1780 \
  | pnmpaste -replace scribble.pbm 170 1838 > page-fine.pgm
# Standard resolution: every other row (no grey mixing, so the text stays sharp).
pamscale -yscale 0.5 -nomix page-fine.pgm > page-standard.pgm

for resolution in fine standard; do
  dpi=$([ "$resolution" = fine ] && echo 196 || echo 98)
  pamditherbw -floyd "page-$resolution.pgm" | pamtopnm > "page-$resolution.pbm"
  pamtotiff -miniswhite -xresolution=204 -yresolution="$dpi" "page-$resolution.pbm" > "plain-$resolution.tif"
  for coding in none packbits g3 g3:2d g4; do
    tiffcp -r 100000 -c "$coding" "plain-$resolution.tif" "$folder/$resolution-${coding/:/-}.tif"
  done
done
