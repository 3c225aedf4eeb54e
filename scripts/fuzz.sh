#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in build-fuzz and runs each of them for
# the given number of seconds (default 30), seeded from the test fixtures. Any finding fails
# the run. Findings land in build-fuzz/findings; with FUZZ_SAVE_REGRESSIONS=1 they land in the
# crash-regression folders instead, where the tests replay them: lumetra/tests/regressions for
# the lumetra harnesses, fax/testing/regressions for the fax harnesses.
# Usage: scripts/fuzz.sh [seconds] [harness...]; FUZZ_OPTIONS adds libFuzzer options.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(fuzz_lumetra_readers fuzz_ccitt_rows fuzz_lumetra_exports fuzz_modem_replies fuzz_page_reception
             fuzz_fax_log)
fi

build=build-fuzz
regressions=lumetra/tests/regressions
fax_regressions=fax/testing/regressions
samples=tools/modem-emulator/samples

source scripts/configure.sh
configure_build "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPELORIN_FUZZ=ON -DPELORIN_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${harnesses[@]}"

# Seeds: the crash-regression files, pages written by libtiff and netpbm, the modem
# emulator's sample pages, and the modem's replies and log records as the tests use them.
seed_lumetra_readers() {
  find "$regressions" -maxdepth 1 -type f ! -name 'fuzz-ccitt-rows-*' ! -name 'fuzz-exports-*' -exec cp {} "$1" \;
  if command -v pbmtext >/dev/null && command -v tiffcp >/dev/null; then
    local page="$1/../page"
    pbmtext -builtin fixed "Pelorin fax seed" >"$page.pbm"
    pamtotiff -miniswhite "$page.pbm" >"$page.tif"
    local coding
    for coding in g3 g3:2d g3:fill packbits none; do
      tiffcp -c "$coding" -r 4 "$page.tif" "$1/tiff-${coding/:/-}.tif"
    done
    tiffcp -c g3 -f lsb2msb "$page.tif" "$1/tiff-g3-lsb.tif"
    ppmtopcx -quiet "$page.pbm" >"$1/page.pcx"
  fi
}

seed_ccitt_rows() {
  find "$regressions" -maxdepth 1 -type f -name 'fuzz-ccitt-rows-*' -exec cp {} "$1" \;
  local page mode
  for page in "$samples"/*.g3; do
    for mode in 1 2 3 9 a b; do # MH, T.4 1-D and 2-D, then with kept changing elements; a width of 1728
      { printf "\\x0${mode}\\xc0\\x06"; cat "$page"; } >"$1/$(basename "$page")-$mode"
    done
  done
}

# Call sequences written for the exports harness (one of each kind of call, on created and
# reopened images), and its findings.
seed_lumetra_exports() {
  cp fuzz/seeds/lumetra-exports/* "$1"
  find "$regressions" -maxdepth 1 -type f -name 'fuzz-exports-*' -exec cp {} "$1" \;
}

seed_modem_replies() {
  printf '\r\nOK\r\n' >"$1/ok"
  printf '+FCON\r\n+FTIME: 95\r\n+FTSI: "+1 555 0100"\r\n+FDCS: 0,5,0,2,0,0,0,0\r\n+FCFR\r\nCONNECT\r\n' >"$1/call"
  printf '+FPTS: 1,1100,0,0\r\n+FET: 2\r\nOK\r\n+FHNG: 0\r\nOK\r\n' >"$1/page-end"
  printf 'E1 Q0 V1 X4 &C1\r\nS00:001 S02:043 \r\n&Z1=123\r\nOK\r\n' >"$1/listing"
  printf '0=                               1=5551234,1,5559876\r\n2=555,,,,,,#42#,                 3=123,1,1,4,2,0,0,12,#,#,\r\nOK\r\n' >"$1/listing-columns"
  printf '&Z0= &Z1=5 1,0, &Z2=555,,#4 2#, &Z3=583,0,0,2,1,0,0,12,#,#,\r\nOK\r\n' >"$1/listing-one-line"
}

seed_page_reception() {
  local page
  for page in "$samples"/*.g3; do
    { printf '\x3f'; cat "$page"; printf '\x10\x10\x10\x03'; } >"$1/$(basename "$page")"
  done
}

seed_fax_log() {
  {
    printf '\xea\x07\x00\x00\x0c\x00\x00\x00\x0d\x00\x00\x00\x03\x00\x00\x00\x24\x00\x00\x00\x10\x00\x00\x00'
    printf '\x00\x00\x00\x00\x02\x00\x00\x00\x2d\x00\x00\x00\x01\x00\x00\x00'
    printf '+1 555 0100'; head -c 10 /dev/zero
    printf '/home/fax/data/13032416.tif'; head -c 236 /dev/zero
  } >"$1/one-record"
  cat "$1/one-record" "$1/one-record" >"$1/two-records"
}

status=0
for harness in "${harnesses[@]}"; do
  seeds="$build/seeds/$harness"
  corpus="$build/corpus/$harness"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  "seed_${harness#fuzz_}" "$seeds"
  # The names that the replay tests pick the files of each harness by.
  case "$harness" in
    fuzz_lumetra_readers) saved="$regressions/fuzz-readers-" ;;
    fuzz_ccitt_rows) saved="$regressions/fuzz-ccitt-rows-" ;;
    fuzz_lumetra_exports) saved="$regressions/fuzz-exports-" ;;
    *) name=${harness#fuzz_}; saved="$fax_regressions/fuzz-${name//_/-}-" ;;
  esac
  if [ "${FUZZ_SAVE_REGRESSIONS:-0}" = 1 ]; then
    findings=$saved
  else
    mkdir -p "$build/findings"
    findings="$build/findings/$(basename "$saved")"
  fi
  echo "== $harness for ${seconds}s"
  # Each run works in a private TMPDIR: the library's spill files and the log land there.
  # Text drawing goes through fontconfig, whose caches LeakSanitizer would report at exit.
  scratch=$(mktemp -d)
  # shellcheck disable=SC2086
  if ! TMPDIR="$scratch" LSAN_OPTIONS="suppressions=$PWD/lumetra/tests/lsan-fontconfig.supp" "$build/bin/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings" ${FUZZ_OPTIONS:-} "$corpus" "$seeds" \
      >"$build/$harness.log" 2>&1; then
    echo "$harness: finding, see $build/$harness.log and ${findings}*"
    tail -n 30 "$build/$harness.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/$harness.log" | tail -n 2 || true
  rm -rf "$scratch"
done
exit $status
