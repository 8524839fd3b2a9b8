#!/bin/sh
# Installs, with apt-get, the packages the build and the tests need, only when missing.
#   sh tools/deps.sh         what ./dev.sh run and ./dev.sh test need
#   sh tools/deps.sh clang   also clang with its sanitizer and libFuzzer runtimes (make sanitize,
#                            make fuzz)
#   sh tools/deps.sh windows the MinGW-w64 cross compilers, Wine to run the tests, NSIS and zip
#                            to package, MinGW's zlib, the host Qt tools the cross Qt build
#                            uses, GoogleTest's sources, dpkg-dev for apt-get source, and
#                            Xvfb, xdotool, ImageMagick and Wine's fonts for the smoke test
set -e
pkgs="cmake g++ make ninja-build pkg-config clang-format libxlsxwriter-dev libminizip-dev qt6-base-dev qt6-base-dev-tools libqt6network6 libzip-dev zlib1g-dev ca-certificates libgl-dev libgtest-dev libgmock-dev fonts-dejavu-core fonts-liberation qt6-translations-l10n xauth xvfb dpkg-dev desktop-file-utils appstream mmdebstrap"
if [ "$1" = clang ]; then
    # libclang-rt-dev: the default clang's compiler-rt (ASan, UBSan and libFuzzer libraries).
    pkgs="clang libclang-rt-dev"
elif [ "$1" = windows ]; then
    # The posix flavour of MinGW: std::thread and std::mutex need winpthreads.
    pkgs="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 nsis zip cmake ninja-build pkg-config dpkg-dev perl qt6-base-dev qt6-base-dev-tools qt6-translations-l10n googletest libzip-dev libxlsxwriter-dev xvfb xdotool imagemagick fonts-wine"
fi
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" != 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
