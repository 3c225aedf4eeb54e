# Sourced by the scripts that run `fax` against the modem emulator. Usage:
#     use_emulated_modem WORK-FOLDER
# points a private settings file (XDG_CONFIG_HOME in WORK-FOLDER) at an emulator on the link
# WORK-FOLDER/ttyModem, starts the emulator with its sample faxes, and removes both the
# emulator and WORK-FOLDER when the calling script ends.
use_emulated_modem() {
  local work=$1
  export XDG_CONFIG_HOME="$work/config"
  mkdir -p "$XDG_CONFIG_HOME/Halvane"
  cat > "$XDG_CONFIG_HOME/Halvane/Pelorin.conf" <<CONF
[Ports]
COM1=$work/ttyModem
COM2=$work/absent
COM3=$work/absent
COM4=$work/absent
CONF
  build/bin/modem-emulator --link "$work/ttyModem" > "$work/emulator.log" 2>&1 &
  emulator=$!
  emulated_work=$work
  trap 'kill "$emulator" 2>/dev/null; rm -rf "$emulated_work"' EXIT
  for _ in $(seq 50); do [ -e "$work/ttyModem" ] && break; sleep 0.1; done
}
