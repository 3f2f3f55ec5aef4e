#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Does nothing when all of them are present; runs apt-get update only when one is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webchannel-dev
  libgl-dev libxkbcommon-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libzip-dev zipcmp zipmerge ziptool
  libpugixml-dev
  libpcre2-dev
  libboost-math-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  locales
)

# The tests also run under a decimal-comma locale: numbers must not follow the desktop's language.
TEST_LOCALE="de_DE.UTF-8"

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

locale_present() {
  locale -a 2>/dev/null | grep -qix "de_DE.utf8\|de_DE.UTF-8"
}

[ ${#missing[@]} -eq 0 ] && locale_present && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run instead of failing on its lock.
APT=(apt-get -o DPkg::Lock::Timeout=600)
if [ ${#missing[@]} -ne 0 ]; then
  $SUDO "${APT[@]}" update
  $SUDO "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
fi

if ! locale_present; then
  # Enable the locale in locale.gen (once) and generate it.
  if ! grep -q "^${TEST_LOCALE} UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "${TEST_LOCALE} UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
