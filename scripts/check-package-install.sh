#!/usr/bin/env bash
# Proves the packages on a fresh Debian 12 system (as root; not run by CI, since it downloads
# a minimal system of about 100 MB):
#
#     bash scripts/check-package-install.sh
#
# It takes the packages that scripts/package.sh left in build-package/, makes a minimal
# bookworm with debootstrap in /var/tmp, and in it: installs them with apt (which must bring
# their dependencies), runs fax --version and pagora --version from PATH, finds the menu
# entries in the Office menu of a desktop's menu (python3-xdg with the LXDE menu) and their
# icons in the hicolor theme, then purges the packages and looks for any of their files left.
# The system is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
mirror=http://deb.debian.org/debian
debs=(build-package/pelorin_*.deb build-package/pelorin-dev_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "check-package-install.sh: no $deb; run scripts/package.sh first" >&2; exit 1; }
done

root=$(mktemp -d /var/tmp/pelorin-fresh-root.XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root" "$root.apt.log"
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# apt in the new system, quiet, its output kept in a log that is shown when it fails. No
# pseudo-terminal and no separate download user are set up in a bare chroot.
apt_in_root() {
  in_root apt-get -qq -o Dpkg::Use-Pty=0 -o APT::Sandbox::User=root "$@" > "$root.apt.log" 2>&1 \
    || { tail -30 "$root.apt.log"; return 1; }
}

echo "== a minimal Debian 12 in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.debootstrap.log" 2>&1 \
  || { tail -20 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
mount -t proc proc "$root/proc"
mkdir -p "$root/packages"
cp "${debs[@]}" "$root/packages/"
names=()
for deb in "${debs[@]}"; do names+=("/packages/$(basename "$deb")"); done

echo "== apt install ${names[*]}"
apt_in_root update
before=$(in_root dpkg-query -W -f='${Package}\n' | sort)
apt_in_root install -y "${names[@]}"
added=$(comm -13 <(echo "$before") <(in_root dpkg-query -W -f='${Package}\n' | sort))
echo "apt installed $(echo "$added" | wc -l) packages, among them $(echo "$added" | grep -E '^(pelorin|libqt6widgets6|libcairo2|libcups2)' | tr '\n' ' ')"
in_root dpkg -L pelorin pelorin-dev | sort -u > "$root/packages/files"

echo "== the programs from PATH"
in_root sh -c 'for program in fax pagora; do command -v $program && $program --version; done'

echo "== the menu entries and icons"
apt_in_root install -y python3-xdg lxmenu-data hicolor-icon-theme
in_root python3 -c '
import xdg.IconTheme, xdg.Menu
office = [m for m in xdg.Menu.parse("/etc/xdg/menus/lxde-applications.menu").getEntries()
          if isinstance(m, xdg.Menu.Menu) and m.getName() == "Office"][0]
found = {e.DesktopFileID: e.DesktopEntry for e in office.getEntries() if isinstance(e, xdg.Menu.MenuEntry)}
for entry in ("halvane-quenmar.desktop", "halvane-pagora.desktop"):
    if entry not in found:
        raise SystemExit("the Office menu lacks " + entry)
    icon = xdg.IconTheme.getIconPath(found[entry].getIcon(), 48, "hicolor")
    if icon is None:
        raise SystemExit("no icon " + found[entry].getIcon())
    print("Office menu:", entry, found[entry].getName(), "-", found[entry].getExec(), "- icon", icon)
'

echo "== apt purge pelorin pelorin-dev"
apt_in_root purge -y pelorin pelorin-dev
left=0
while read -r path; do
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # A folder may stay when another package owns it or other files are in it.
  if [ -d "$root$path" ] && { in_root dpkg -S "$path" > /dev/null 2>&1 || [ -n "$(ls -A "$root$path")" ]; }; then
    continue
  fi
  echo "left behind: $path"
  left=$((left + 1))
done < "$root/packages/files"
[ "$left" -eq 0 ] || { echo "check-package-install.sh: $left path(s) of the packages are left" >&2; exit 1; }
echo "no file of the packages is left ($(wc -l < "$root/packages/files") paths checked)"
echo "check-package-install.sh: the packages install, run, show in the menu and go again"
