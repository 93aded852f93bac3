#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Sorn need,
# when any of them is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev libpng-dev libpcre2-dev
  libidn2-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsoup-3.0-dev
  xvfb xauth xdotool desktop-file-utils python3
  chromium
  # A compiler cache for the several build trees of scripts/test.sh, and
  # Debian's clang with its sanitizer and libFuzzer runtimes and the
  # symboliser that turns addresses in reports into names.
  ccache clang libclang-rt-14-dev llvm-14
  # The Windows form: cross compilers, Wine to run its tests, and what builds
  # its libraries from Debian's source packages (scripts/windows-deps.sh).
  mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest dpkg-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
# The browser tests run on Node.js with npm; a machine may bring its own
# Node.js, whose npm the Debian package would conflict with.
command -v npm >/dev/null || missing+=(npm)
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
