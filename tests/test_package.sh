#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package builds it from this build folder, it is
# unpacked into a scratch root with dpkg -x, and the installed programs run from there.
# Usage: test_package.sh BUILD_DIR
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package-test.XXXXXXXX")
trap 'rm -rf "$work"' EXIT

check() { echo "FAIL: $*" >&2; exit 1; }

deb=$(KORVANE_BUILD_DIR=$build KORVANE_SKIP_SETUP=1 KORVANE_PACKAGE_DIR=$work/out \
      bash "$source_dir/scripts/package" | tail -n 1)
[ -f "$deb" ] || check "scripts/package did not print the package file (got '$deb')"
[ "$(dirname "$deb")" = "$work/out" ] || check "the package is not in the folder asked for: $deb"

# The libraries come from dpkg-shlibdeps; the fonts and the SQLite driver are named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6network6 libssl3 libzbar0 libicu fonts-noto-cjk libqt6sql6-sqlite; do
  [[ $depends == *"$dependency"* ]] || check "Depends lacks $dependency: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = korvane-merchant ] || check "wrong package name"

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/korvane-merchant usr/bin/korvane-platform-sim usr/bin/korvane-code \
            usr/share/applications/korvane-merchant.desktop \
            usr/share/icons/hicolor/scalable/apps/korvane-merchant.svg \
            usr/share/icons/hicolor/256x256/apps/korvane-merchant.png; do
  [ -f "$root/$file" ] || check "the package lacks /$file"
done
for file in usr/share/doc/korvane-merchant/copyright usr/share/doc/korvane-merchant/changelog.gz \
            usr/share/metainfo/korvane-merchant.metainfo.xml; do
  [ -f "$root/$file" ] || check "the package lacks /$file"
done
if command -v help2man >/dev/null; then
  for program in korvane-merchant korvane-platform-sim korvane-code; do
    page=$root/usr/share/man/man1/$program.1.gz
    [ -f "$page" ] || check "the package lacks the manual page of $program"
    zcat "$page" | grep -q '^\.SH DESCRIPTION' || check "the manual page of $program has no description"
    if zcat "$page" | grep -q '??'; then check "the manual page of $program lost its Chinese text"; fi
  done
  zcat "$root/usr/share/man/man1/korvane-merchant.1.gz" | grep -q 'korvane.\{0,2\}merchant\.conf' ||
    check "the client's manual page does not name the system-wide file"
fi
# One product name: the desktop entry says what the window title says.
grep -qx 'Name\[zh_CN\]=Korvane 商户' "$root/usr/share/applications/korvane-merchant.desktop" ||
  check "the desktop entry's Chinese name is not the window's"
# Debian's and the desktops' own checkers, where they are installed.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/korvane-merchant.desktop" ||
    check "desktop-file-validate refuses the desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/korvane-merchant.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
    { cat "$work/appstream.txt" >&2; check "appstreamcli refuses the metainfo file"; }
fi
if command -v lintian >/dev/null; then
  # Errors and warnings fail; information and pedantic notes do not.
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  if grep -E '^[EW]: ' "$work/lintian.txt" >&2; then
    check "lintian reports errors or warnings on $(basename "$deb")"
  fi
fi
grep -qx 'Exec=korvane-merchant' "$root/usr/share/applications/korvane-merchant.desktop" ||
  check "the desktop entry does not start korvane-merchant"
grep -qx 'Icon=korvane-merchant' "$root/usr/share/applications/korvane-merchant.desktop" ||
  check "the desktop entry does not name the icon"

# The installed programs, not the build folder's: nothing may point back into the build.
help=$("$root/usr/bin/korvane-code" --help) || check "korvane-code --help failed"
[[ $help == *encode* && $help == *scan* ]] || check "korvane-code --help: $help"
demo=$("$root/usr/bin/korvane-platform-sim" --print-demo) || check "korvane-platform-sim --print-demo failed"
[[ $demo == *'"demo"'* ]] || check "korvane-platform-sim --print-demo: $demo"
"$root/usr/bin/korvane-merchant" --help >/dev/null || check "korvane-merchant --help failed"
if grep -rqF "$build" "$root/usr/bin"; then
  check "an installed program refers to the build folder $build"
fi
echo "package: $(basename "$deb") installs and its programs run"
