#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when all are present.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev qt6-translations-l10n fonts-dejavu-core fonts-liberation2
  libbenchmark-dev libgtest-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libfreexl-dev python3-xlwt python3-xlrd
  libsodium-dev libseccomp-dev
  libquazip1-qt6-dev zlib1g-dev libcsv-dev libgif-dev python3-openpyxl python3-odf
  clang libclang-rt-14-dev
  xvfb x11-apps imagemagick xauth xdotool openbox
  shared-mime-info desktop-file-utils
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The Firebird server of the test suite gets the test-only SYSDBA password of its fixture file.
if printf '%s\n' "${missing[@]}" | grep -qx firebird3.0-server; then
  FB_TEST_SYSDBA_PASSWORD=$(sed -n 's/^FB_TEST_SYSDBA_PASSWORD=//p' "$(dirname "$0")/../tests/data/fbserver.conf")
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $FB_TEST_SYSDBA_PASSWORD" |
    $SUDO debconf-set-selections
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
