#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, only those that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  libsimpleini-dev libicu-dev libsodium-dev libsqlite3-dev libxlsxwriter-dev libzip-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils postgresql sqlite3 unzip zip mdbtools
  libreoffice-writer-nogui
  clang libclang-rt-14-dev
  xvfb qt6-translations-l10n
  libcurl4-openssl-dev python3-aiosmtpd openssl libpq-dev libpg-query-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libhpdf-dev zlib1g-dev qpdf
  dpkg-dev file lintian desktop-file-utils
  python3-openpyxl help2man libgmime-3.0-dev
  iproute2 procps
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages present"
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another install running on the machine holds dpkg's lock: wait for it rather than fail.
lock=(-o DPkg::Lock::Timeout=900)
$SUDO apt-get "${lock[@]}" update -qq
$SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null
