#!/usr/bin/env bash
# Builds the Debian packages pelorin and pelorin-dev and checks them:
#
#     bash scripts/package.sh        (the packages land in build-package/)
#
# The build is a Release build of the packaged targets only (fax, pagora, liblumetra.so), with
# Debian's hardening flags and without tests, in build-package/. The checks: lintian finds no
# error; each package holds exactly the files listed below, with their modes and owners; the
# installed programs start from the unpacked tree; desktop-file-validate, appstreamcli
# (--no-net --strict) and man --warnings have nothing to say about the menu entries, the
# AppStream metadata and the manual pages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/configure.sh
build=build-package

# Debian's compiler and linker flags with every hardening option, less the debugging
# information that stripping would take out again.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
configure_build "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  -DPELORIN_BENCHMARKS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build" --target fax pagora lumetra
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
runtime=$build/pelorin_${version}_$arch.deb
dev=$build/pelorin-dev_${version}_$arch.deb
failures=0
fail() {
  echo "package.sh: $*" >&2
  failures=$((failures + 1))
}

echo "== lintian"
lintian --fail-on error --display-info "$runtime" "$dev" || fail "lintian reports errors"

echo "== files"
# Mode, owner and path of every file and link in a package.
files_of() {
  dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { line = $1 " " $2; for (i = 6; i <= NF; i++) line = line " " $i; print line }' | sort
}
expected_runtime() {
  local file=-rw-r--r-- program=-rwxr-xr-x owner=root/root
  for path in /usr/bin/fax /usr/bin/pagora; do echo "$program $owner .$path"; done
  for path in /usr/lib/$multiarch/pelorin/liblumetra.so \
      /usr/share/applications/halvane-pagora.desktop /usr/share/applications/halvane-quenmar.desktop \
      /usr/lib/systemd/user/pelorin-receive.service /usr/lib/systemd/user/pelorin-receive.timer \
      /usr/share/doc/pelorin/changelog.Debian.gz /usr/share/doc/pelorin/copyright \
      /usr/share/man/man1/fax.1.gz /usr/share/man/man1/pagora.1.gz \
      /usr/share/mime/packages/halvane-pagora.xml \
      /usr/share/metainfo/com.halvane.Pagora.metainfo.xml /usr/share/metainfo/com.halvane.Quenmar.metainfo.xml; do
    echo "$file $owner .$path"
  done
  for icon in halvane-pagora halvane-quenmar; do
    for size in 16 24 32 48 64 128 256; do
      echo "$file $owner ./usr/share/icons/hicolor/${size}x$size/apps/$icon.png"
    done
    echo "$file $owner ./usr/share/icons/hicolor/scalable/apps/$icon.svg"
  done
}
expected_dev() {
  for path in /usr/include/lumetra/lumetra.h /usr/share/doc/pelorin-dev/changelog.Debian.gz \
      /usr/share/doc/pelorin-dev/copyright; do
    echo "-rw-r--r-- root/root .$path"
  done
}
diff <(expected_runtime | sort) <(files_of "$runtime") || fail "pelorin does not hold the files listed (< listed, > in the package)"
diff <(expected_dev | sort) <(files_of "$dev") || fail "pelorin-dev does not hold the files listed (< listed, > in the package)"

echo "== unpacked"
root=$(mktemp -d /tmp/pelorin-package.XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$runtime" "$root"
for program in fax pagora; do
  "$root/usr/bin/$program" --version || fail "the packaged $program does not start"
done
for entry in "$root"/usr/share/applications/*.desktop; do
  complaints=$(desktop-file-validate "$entry" 2>&1) && [ -z "$complaints" ] || fail "desktop-file-validate: $complaints"
done
for metainfo in "$root"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net --strict --pedantic "$metainfo" || fail "appstreamcli finds fault with $metainfo"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) && [ -z "$warnings" ] \
    || fail "man warns about $page: $warnings"
done

if [ "$failures" -ne 0 ]; then
  echo "package.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "package.sh: $runtime and $dev pass every check"
