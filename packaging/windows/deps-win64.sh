#!/bin/sh
# Builds, once, the Windows (MinGW-w64) libraries the cross build links: Qt (qtbase), libzip,
# libxlsxwriter and GoogleTest, each from Debian's own sources, each into its own versioned
# prefix under the cache:
#   ~/.cache/orvalis-win64/<name>-<version>        (ORVALIS_WIN64_CACHE to move it)
# A prefix with its stamp file is never built again; an interrupted build resumes where it
# stopped (Ninja, in the same build folder under the cache). Sources are fetched with
# apt-get source into the cache's src/ folder, outside the repository.
#   sh packaging/windows/deps-win64.sh           all of them
#   sh packaging/windows/deps-win64.sh qt        one of them (qt, zip, xlsxwriter, gtest)
#   sh packaging/windows/deps-win64.sh --prefixes   prints the prefixes, ';'-separated
#   sh packaging/windows/deps-win64.sh --winepath   prints WINEPATH for running the tests
# Long builds run under nice -n 19: the machine is shared.
set -e
here=$(cd "$(dirname "$0")" && pwd)
cache=${ORVALIS_WIN64_CACHE:-$HOME/.cache/orvalis-win64}
# The build folders remember their toolchain file's path: a copy in the cache outlives any
# clone of the repository (refreshed only when it changes, so nothing is configured again).
toolchain="$cache/toolchain-mingw64.cmake"
src="$cache/src"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
triplet=x86_64-w64-mingw32

case "$1" in
--prefixes | --winepath) ;;
*)
    sh "$here/../../tools/deps.sh" windows
    mkdir -p "$cache"
    cmp -s "$here/toolchain-mingw64.cmake" "$toolchain" || cp "$here/toolchain-mingw64.cmake" "$toolchain"
    ;;
esac

# Upstream version of an installed host package (6.4.2+dfsg-10 -> 6.4.2).
host_version() {
    dpkg-query -W -f='${Version}' "$1" | sed -e 's/^[0-9]*://' -e 's/[+~-].*//'
}
# The same versions as the host's: the cross Qt must match the host Qt whose tools it runs,
# and apt-get source fetches the versions the host has.
qt_version=$(host_version qt6-base-dev)
zip_version=$(host_version libzip-dev)
xlsx_version=$(host_version libxlsxwriter-dev)
gtest_version=$(host_version googletest)

qt_prefix="$cache/qt6-base-$qt_version"
zip_prefix="$cache/libzip-$zip_version"
xlsx_prefix="$cache/libxlsxwriter-$xlsx_version"
gtest_prefix="$cache/googletest-$gtest_version"
prefixes="$qt_prefix;$zip_prefix;$xlsx_prefix;$gtest_prefix"

if [ "$1" = --prefixes ]; then
    echo "$prefixes"
    exit 0
fi
# Where Wine finds the DLLs when it runs a test: each prefix's bin/ and the MinGW runtime.
if [ "$1" = --winepath ]; then
    runtime=$(dirname "$(${triplet}-g++-posix -print-file-name=libstdc++-6.dll)")
    out=""
    for p in $(echo "$prefixes" | tr ';' ' '); do out="$out;Z:$p/bin"; done
    echo "${out#;};Z:/usr/$triplet/lib;Z:$runtime"
    exit 0
fi

# apt-get source needs deb-src entries: the same mirrors and suites as apt's own deb entries,
# in a file of our own.
src_list=/etc/apt/sources.list.d/orvalis-win64-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; else SUDO=; fi
    echo "Adding the Debian source entries ($src_list)"
    $SUDO tee "$src_list" >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $SUDO apt-get update -qq
fi

# fetch <source package> <upstream version>: unpacks it once under src/, prints its folder.
fetch() {
    mkdir -p "$src"
    dir=$(find "$src" -maxdepth 1 -type d -name "$1-$2*" | head -n1)
    if [ -z "$dir" ]; then
        (cd "$src" && apt-get source -qq "$1" >&2)
        dir=$(find "$src" -maxdepth 1 -type d -name "$1-$2*" | head -n1)
    fi
    [ -n "$dir" ] || { echo "apt-get source $1 gave no $1-$2 folder" >&2; exit 1; }
    echo "$dir"
}

# Explicit exits: set -e does not reach inside a function called from an && list, and a
# stopped build must never be installed and stamped as done.
nice_build() {
    nice -n 19 cmake --build "$1" -j "$jobs" || exit 1
    nice -n 19 cmake --install "$1" || exit 1
}

# Debian's source of qtbase leaves out the Wintab header (src/3rdparty/wintab: its licence
# forbids changes), which the Windows platform plugin includes for graphics tablets. The
# plugin is built without Wintab where the header is missing: tablets still work through
# Windows' own pointer messages, and the programs take no tablet input anyway. The edit is
# made once and marked; each line changed is shown.
patch_qt_wintab() {
    plugin="$1/src/plugins/platforms/windows"
    [ -f "$plugin/.orvalis-wintab" ] && return 0
    [ -f "$1/src/3rdparty/wintab/wintab.h" ] && return 0
    sed -i 's/^qt_internal_extend_target(QWindowsIntegrationPlugin CONDITION QT_FEATURE_tabletevent$/& AND EXISTS ${QtBase_SOURCE_DIR}\/src\/3rdparty\/wintab\/wintab.h/' \
        "$plugin/CMakeLists.txt"
    sed -i 's/^#if QT_CONFIG(tabletevent)$/#if QT_CONFIG(tabletevent) \&\& __has_include(<wintab.h>)/' \
        "$plugin/qwindowscontext.cpp"
    sed -i 's/^#  include "qwindowstabletsupport.h"$/\/\/ (Wintab: not used here)/' \
        "$plugin/qwindowspointerhandler.cpp"
    grep -n "wintab.h\|Wintab: not used" "$plugin/CMakeLists.txt" "$plugin/qwindowscontext.cpp" \
        "$plugin/qwindowspointerhandler.cpp" >&2
    touch "$plugin/.orvalis-wintab"
}

# Gui compiles its DirectWrite font database only with Direct2D, which is off below, but the
# Windows plugin refers to it whenever DirectWrite is on. The plugin's default is the GDI font
# database anyway (DirectWrite's only on request, -platform windows:fontengine=directwrite):
# without Direct2D the plugin keeps to that default.
patch_qt_directwrite() {
    plugin="$1/src/plugins/platforms/windows"
    [ -f "$plugin/.orvalis-directwrite" ] && return 0
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$plugin/qwindowsintegration.cpp"
    grep -n "QT_CONFIG(direct2d)" "$plugin/qwindowsintegration.cpp" >&2
    touch "$plugin/.orvalis-directwrite"
}

# --- Qt: qtbase only, what the two programs and their tests link. ---
build_qt() {
    [ -f "$qt_prefix/.stamp" ] && return 0
    dir=$(fetch qt6-base "$qt_version") || exit 1
    patch_qt_wintab "$dir"
    patch_qt_directwrite "$dir"
    build="$cache/build-qt6-base-$qt_version"
    # Configured on every run (quick when nothing changed): a changed flag below reaches the
    # build folder, which keeps what was already compiled.
    # QT_HOST_PATH(_CMAKE_DIR) (in the toolchain): moc, rcc, uic, syncqt... of the host Qt.
    # Release, shared: the DLLs ship beside the programs.
    # No sql, opengl (software rendering only: the programs draw with QPainter), dbus,
    # icu (Windows has its own collation and codecs), vulkan.
    # TLS through Schannel, Windows' own: no OpenSSL to ship.
    # The bundled pcre2, harfbuzz, freetype and libpng where Debian's source keeps them:
    # MinGW has none of them.
    # No examples, no Qt's own tests; the tools and the other modules of qtbase
    # (Xml, OpenGLWidgets, PrintSupport: the programs print nothing, and with MinGW its
    # Windows print engine fails to link against Gui) are left out to keep the build near
    # a thousand steps.
    nice -n 19 cmake -G Ninja -S "$dir" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DORVALIS_WIN64_PREFIXES="$prefixes" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
        -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF \
        -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_schannel=ON -DFEATURE_openssl=OFF \
        -DFEATURE_system_zlib=ON -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_xml=OFF -DFEATURE_opengl_widgets=OFF \
        -DFEATURE_designer=OFF -DFEATURE_qmake=OFF \
        -DFEATURE_direct2d=OFF -DFEATURE_printsupport=OFF || exit 1
    nice_build "$build"
    touch "$qt_prefix/.stamp"
}

# --- libzip: reading the downloaded archive. ---
build_zip() {
    [ -f "$zip_prefix/.stamp" ] && return 0
    dir=$(fetch libzip "$zip_version") || exit 1
    build="$cache/build-libzip-$zip_version"
    # zlib only (MinGW's): the archive comes deflated, never with bzip2 or xz, and is never
    # decrypted (an encrypted member is refused before reading), so no crypto back end.
    # The library alone: no tools, tests, examples or manual pages.
    nice -n 19 cmake -G Ninja -S "$dir" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DORVALIS_WIN64_PREFIXES="$prefixes" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX="$zip_prefix" \
        -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF || exit 1
    nice_build "$build"
    touch "$zip_prefix/.stamp"
}

# --- libxlsxwriter: the Excel export. ---
build_xlsxwriter() {
    [ -f "$xlsx_prefix/.stamp" ] && return 0
    dir=$(fetch libxlsxwriter "$xlsx_version") || exit 1
    build="$cache/build-libxlsxwriter-$xlsx_version"
    # Shared, with its bundled minizip (Windows has no system one; it writes through
    # iowin32 there) on MinGW's zlib; its own temporary files (tmpfile() of the C library
    # wants to write to the root of C: on Windows).
    nice -n 19 cmake -G Ninja -S "$dir" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DORVALIS_WIN64_PREFIXES="$prefixes" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX="$xlsx_prefix" \
        -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF \
        -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF || exit 1
    nice_build "$build"
    touch "$xlsx_prefix/.stamp"
}

# --- GoogleTest: Debian's googletest sources, as installed under /usr/src. ---
build_gtest() {
    [ -f "$gtest_prefix/.stamp" ] && return 0
    build="$cache/build-googletest-$gtest_version"
    # Static: the test programs carry it, no DLL to put beside them. gmock too (the tests
    # use its matchers).
    nice -n 19 cmake -G Ninja -S /usr/src/googletest -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DORVALIS_WIN64_PREFIXES="$prefixes" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON || exit 1
    nice_build "$build"
    touch "$gtest_prefix/.stamp"
}

# Qt's Italian translations: the host's files are the same for every platform.
copy_translations() {
    mkdir -p "$qt_prefix/translations"
    cp -u /usr/share/qt6/translations/qtbase_it.qm "$qt_prefix/translations/"
}

case "${1:-all}" in
qt)
    build_qt
    copy_translations
    ;;
zip) build_zip ;;
xlsxwriter) build_xlsxwriter ;;
gtest) build_gtest ;;
all)
    # The small ones first: the project can be configured against them while Qt builds.
    build_zip
    build_xlsxwriter
    build_gtest
    build_qt
    copy_translations
    ;;
*)
    echo "usage: $0 [all|qt|zip|xlsxwriter|gtest|--prefixes]" >&2
    exit 2
    ;;
esac
