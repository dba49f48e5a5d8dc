#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quillon need,
# only those that are missing. Runs apt-get as root (or through sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy
  libgtest-dev googletest libbenchmark-dev
  libtiff-dev libtiff-tools libpng-dev ghostscript netpbm imagemagick qpdf poppler-utils python3
  qt6-base-dev qt6-l10n-tools qt6-translations-l10n xvfb xauth x11-utils openbox xdotool
  groff-base
  shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl libglib2.0-bin gtk-update-icon-cache
  appstream libxml2-utils
  dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
