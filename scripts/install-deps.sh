#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need,
# when any of them is missing. Safe to run again.
set -euo pipefail

PACKAGES=(
    g++ cmake ninja-build pkg-config
    qtbase5-dev libqt5opengl5-dev qtmultimedia5-dev libqt5multimedia5-plugins
    qtdeclarative5-dev libqt5webchannel5-dev qtwebengine5-dev qttranslations5-l10n
    libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libsonic-dev ffmpeg
    xvfb xauth dbus libgl1-mesa-dri fonts-wqy-microhei pulseaudio
    qt5-image-formats-plugins   # WebP and TIFF pictures in the photo viewer
    libjpeg-dev   # the picture tests write arithmetic-coded JPEGs with libjpeg
    python3 procps openssl hyperfine time
    clang libclang-rt-14-dev   # the libFuzzer build (clang 14 and its fuzzer runtime)
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "root or sudo is needed to install packages" >&2; exit 1; }
    SUDO=(sudo)
fi
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
