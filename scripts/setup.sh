#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (as root, or through sudo).
set -euo pipefail
packages=(cmake make g++ clang libclang-rt-14-dev pkg-config libgtest-dev libgmock-dev
          libncurses-dev libpng-dev libsdl2-dev libsixel-dev libsixel-bin vgabios tmux xvfb xauth
          xterm xfonts-base xdotool x11-apps netpbm time clang-format git
          scdoc man-db groff-base dpkg-dev file lintian
          libfreetype-dev zlib1g-dev kbd console-setup-linux bdf2psf xfonts-utils pcf2bdf python3
          strace libfontconfig-dev fontconfig python3-fonttools opentype-sanitizer)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
