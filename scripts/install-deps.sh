#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Does nothing when all of them are present; runs apt-get update only when one is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webchannel-dev
  libgl-dev libxkbcommon-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libzip-dev zipcmp zipmerge ziptool
  libpugixml-dev
  libpcre2-dev
  libssl-dev  # the installer download's SHA-256
  openssl  # the update tests make a throwaway CA and certificate for their local HTTPS server
  libboost-math-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  fonts-noto-color-emoji  # the graph copy button's camera glyph (U+1F4F7)
  poppler-utils  # the PDF export tests read their report back (pdftotext, pdftoppm)
  xdg-utils  # xdg-open shows the data folder, the log file and a new support bundle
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

# The fonts below come through npm; a machine with its own Node.js keeps its npm.
command -v npm >/dev/null 2>&1 || missing+=(npm)

locale_present() {
  locale -a 2>/dev/null | grep -qix "de_DE.utf8\|de_DE.UTF-8"
}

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

# IBM Plex Sans and Mono, embedded into the program at build time and never committed: pinned
# versions, each tarball checked against its pinned integrity hash before anything is unpacked.
FONT_DIR="$(cd "$(dirname "$0")/.." && pwd)/.deps/fonts"
FONT_PINS=(
  "@ibm/plex-sans@1.1.0 sha512-WPgvO6Yfj2w5YbhyAr1tv95RUz4LRJlqN+CmYvBglabXteufP1D1E9BABMde+ZIKdRbFJDoKF5eQzfhpnbgZcQ== IBMPlexSans-Regular IBMPlexSans-Italic IBMPlexSans-Medium IBMPlexSans-SemiBold IBMPlexSans-Bold"
  "@ibm/plex-mono@2.5.0 sha512-STBJIPxPomOYPmBMO7z5TKPJUotAF9u3gAUumTqVgwgrAO+K4FRNh0MlhsoJjKhJKsMbBJR10/bk4inkj/wc1w== IBMPlexMono-Regular IBMPlexMono-Medium IBMPlexMono-SemiBold IBMPlexMono-Bold"
)
fonts_present() {
  [ "$(cat "$FONT_DIR/.pins" 2>/dev/null)" = "$(printf '%s\n' "${FONT_PINS[@]}")" ] || return 1
  local pin face
  for pin in "${FONT_PINS[@]}"; do
    for face in $(echo "$pin" | cut -d' ' -f3-); do
      [ -s "$FONT_DIR/$face.woff2" ] || return 1
    done
  done
}
if ! fonts_present; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/out"
  for pin in "${FONT_PINS[@]}"; do
    read -r spec integrity faces <<<"$pin"
    tarball="$(cd "$work" && npm pack --silent --prefer-offline "$spec" | tail -n 1)"
    want="$(printf '%s' "${integrity#sha512-}" | base64 -d | od -An -v -tx1 | tr -d ' \n')"
    got="$(sha512sum "$work/$tarball" | cut -d' ' -f1)"
    if [ "$want" != "$got" ]; then
      echo "install-deps: $spec does not match its pinned integrity hash" >&2
      exit 1
    fi
    mkdir -p "$work/unpacked"
    tar -xzf "$work/$tarball" -C "$work/unpacked" package/LICENSE.txt package/fonts/complete/woff2
    family="${spec%@*}"
    cp "$work/unpacked/package/LICENSE.txt" "$work/out/LICENSE-${family#@ibm/}.txt"
    for face in $faces; do
      cp "$work/unpacked/package/fonts/complete/woff2/$face.woff2" "$work/out/"
    done
    rm -rf "$work/unpacked"
  done
  printf '%s\n' "${FONT_PINS[@]}" >"$work/out/.pins"
  rm -rf "$FONT_DIR"
  mkdir -p "$(dirname "$FONT_DIR")"
  mv "$work/out" "$FONT_DIR"
fi

# The checker of web/ (scripts/check-web.sh): ESLint and its rules at the versions and integrity
# hashes of scripts/web-lint/package-lock.json, installed whole into .deps/web-lint or not at all.
LINT_SRC="$(cd "$(dirname "$0")" && pwd)/web-lint"
LINT_DIR="$(dirname "$FONT_DIR")/web-lint"
lint_present() {
  cmp -s "$LINT_SRC/package-lock.json" "$LINT_DIR/package-lock.json" &&
    [ -x "$LINT_DIR/node_modules/.bin/eslint" ]
}
if ! lint_present; then
  mkdir -p "$(dirname "$LINT_DIR")"
  lint_work="$(mktemp -d "$LINT_DIR.XXXXXX")"
  trap 'rm -rf "${work:-}" "$lint_work"' EXIT
  cp "$LINT_SRC/package.json" "$LINT_SRC/package-lock.json" "$lint_work/"
  (cd "$lint_work" && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline --loglevel=error)
  rm -rf "$LINT_DIR"
  mv "$lint_work" "$LINT_DIR"
fi
