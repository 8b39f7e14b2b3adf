#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Idempotent and quiet when everything is already there. Pass --fuzz for the
# clang toolchain the fuzz targets need.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libqt6svg6
  qt6-base-private-dev  # the zoom sets Qt's per-screen scale factor at run time
  qt6-multimedia-dev libqt6multimedia6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libqt6sql6-sqlite libicu-dev libssl-dev libzbar-dev libzxing-dev libqrencode-dev
  libcpp-httplib-dev zlib1g-dev libbrotli-dev nlohmann-json3-dev libsqlite3-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth xdotool python3 python3-pil python3-numpy
  dpkg-dev file ccache faketime
  qt6-translations-l10n  # Qt's own dialogs in Chinese
  help2man lintian desktop-file-utils appstream  # the package's manual pages and its checks
  wrk                 # the load generator of bench/run-all
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
