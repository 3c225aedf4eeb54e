#!/usr/bin/env bash
# The package's units pass systemd-analyze verify offline: a user manager's runtime folder of
# their own, no manual page check (fax(1) is not installed here), and the installed program's
# path replaced by the built program, which exists.
#
#     verify-package-units.sh UNIT-FOLDER INSTALLED-FAX BUILT-FAX
set -euo pipefail
units=$1 installed=$2 built=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
grep -qx "ExecStart=$installed receive --background" "$units/pelorin-receive.service"
grep -qx "OnUnitActiveSec=10min" "$units/pelorin-receive.timer"
for unit in pelorin-receive.service pelorin-receive.timer; do
  sed "s#^ExecStart=$installed #ExecStart=$built #" "$units/$unit" > "$work/$unit"
done
said=$(cd "$work" && XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config \
  systemd-analyze verify --user --man=no pelorin-receive.service pelorin-receive.timer 2>&1)
if [ -n "$said" ]; then
  echo "$said"
  exit 1
fi
