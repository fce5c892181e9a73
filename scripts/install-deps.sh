#!/usr/bin/env bash
# Installs whatever the build and the tests need that this Debian 12 machine
# lacks. Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format clang-tidy
  libglfw3-dev libvulkan-dev libimgui-dev libstb-dev libpulse-dev libsystemd-dev libx11-dev
  libfontconfig-dev libharfbuzz-dev libfribidi-dev libfreetype-dev
  googletest libgtest-dev libbenchmark-dev librsvg2-bin imagemagick
  # tests against real components
  mesa-vulkan-drivers vulkan-validationlayers xvfb openbox xdotool x11-utils xauth libxdamage-dev libxtst-dev
  pulseaudio pulseaudio-utils sox dbus dbus-bin desktop-file-utils libglib2.0-bin strace dunst
  pipewire pipewire-pulse wireplumber
  # the test sound card: a client-exported PipeWire device with profiles and ports
  libpipewire-0.3-dev libspa-0.2-dev
  # the reference renderer the shaped names are checked against (hb-view)
  libharfbuzz-bin
  # the demonstration command's tray host; the settings portal with the GTK
  # backend, whose color-scheme the tray icon follows, and jq to read it back
  xfce4-panel xdg-desktop-portal xdg-desktop-portal-gtk jq
  # the Xfce window manager, under which the panel reads the wheel as a plain
  # wheel (under others it takes only smooth-scroll deltas, which Xvfb never sends)
  xfwm4
  # a Wayland session for the tests: sway headless with XWayland (its bar is
  # a tray host), xhost to let root's clients into XWayland
  sway xwayland x11-xserver-utils
  # fallback fonts for names beyond Latin (Greek, Cyrillic, Arabic, Hebrew, Indic, Thai, CJK)
  fonts-noto-core fonts-noto-cjk
  # packaging: CPack's Debian package (file and dpkg-shlibdeps), its checks
  file lintian appstream
  # the Windows build and its tests
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 dpkg-dev
  # the Windows installer (makensis, run by the Windows build)
  nsis
)

missing=()
# Node.js may come from elsewhere than Debian; only its absence matters.
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The Windows build compiles GLFW and Dear ImGui from Debian's source
# packages, so apt needs a deb-src entry; add one for the archive that is
# already configured when there is none.
if ! grep -Eqrs '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  src_list=/etc/apt/sources.list.d/oviquel-deb-src
  if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
    # deb822 stanzas: the same archives, with the source type.
    for f in /etc/apt/sources.list.d/*.sources; do cat "$f"; echo; done |
      sed -E 's/^Types:.*/Types: deb-src/' |
      $SUDO tee "$src_list.sources" >/dev/null
  else
    grep -Ehs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list | sed 's/^deb /deb-src /' |
      $SUDO tee "$src_list.list" >/dev/null
  fi
  echo "Added deb-src entries for the configured archives"
  $SUDO apt-get update
fi
