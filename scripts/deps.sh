#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev fonts-dejavu-core
  libzip-dev zlib1g-dev libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev zip unzip p7zip-full libarchive-tools python3 bc e2fsprogs
  xvfb)  # xvfb: the window test on an X server (tests/frontend/sdl/under_xvfb.sh)
# The fuzz build (scripts/fuzz.sh) also needs clang with libFuzzer; the other builds do not.
if [ -n "${MAROWAY_DEPS_FUZZ:-}" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
# The layout check (scripts/format.sh --check) needs clang-format 14.
if [ -n "${MAROWAY_DEPS_FORMAT:-}" ]; then
  packages+=(clang-format-14)
fi
# The package (scripts/package.sh) and its checks need these; the developer build does not.
if [ -n "${MAROWAY_DEPS_PACKAGE:-}" ]; then
  packages+=(dpkg-dev file librsvg2-bin desktop-file-utils appstream libxml2-utils shared-mime-info lintian man-db)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  echo "Not root: using sudo to install the packages above."
  sudo=(sudo)
else
  echo "error: missing packages (${missing[*]}) and neither root nor sudo is available." >&2
  echo "Install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
