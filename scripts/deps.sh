#!/usr/bin/env bash
# Installs the Debian packages that a make target needs and that are missing.
# Usage: scripts/deps.sh run|test|pictures|music|windows|wine
set -euo pipefail

packages=(g++ make cmake pkg-config libmpg123-dev libasound2-dev)
# kaxo-frame, built beside the show, draws pictures with these.
frame_packages=(libpng-dev libfreetype-dev libgif-dev fonts-dejavu-core)
case "${1:-run}" in
  run | pictures) packages+=("${frame_packages[@]}") ;;
  test) packages+=("${frame_packages[@]}" libgtest-dev libvterm-dev tmux asciinema locales man-db fuse3 python3-fusepy) ;;
  music) packages+=(lame) ;;
  windows) packages+=(g++-mingw-w64-x86-64-posix) ;;
  wine) packages+=("${frame_packages[@]}" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 tmux gstreamer1.0-plugins-base gstreamer1.0-plugins-good) ;;
  *) echo "usage: $0 run|test|pictures|music|windows|wine" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Install them as root, then run make again:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive $line
