#!/bin/sh
# validate.sh desktop FILE...            desktop entries pass desktop-file-validate
# validate.sh metainfo FILE...           AppStream metadata passes appstreamcli (no network)
# validate.sh release VERSION FILE...    the newest release of each metadata file is VERSION
# validate.sh tree CMAKE BUILD_DIR ID...  `cmake --install` puts each program's command, entry,
#                                         metadata and icons where the desktop finds them
# Exit 77 when the validator is missing, so the test reports "skipped" rather than passing.
set -e
what=$1
shift
need() {
    command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed (tools/deps.sh installs it)"; exit 77; }
}
case $what in
desktop)
    need desktop-file-validate
    for f in "$@"; do
        # The validator exits 0 on warnings: count them as failures too.
        out=$(desktop-file-validate "$f" 2>&1) || { echo "$out"; exit 1; }
        [ -z "$out" ] || { echo "$out"; exit 1; }
        echo "$f: valid"
    done ;;
metainfo)
    need appstreamcli
    appstreamcli validate --no-net "$@" ;;
release)
    version=$1
    shift
    for f in "$@"; do
        newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$f" | head -n 1)
        [ "$newest" = "$version" ] || { echo "$f: newest release is '$newest', the program is $version"; exit 1; }
        echo "$f: release $version"
    done ;;
tree)
    need appstreamcli
    cmake=$1 build=$2
    shift 2
    prefix=$build/install-check
    rm -rf "$prefix"
    "$cmake" --install "$build" --prefix "$prefix" >/dev/null
    for id in "$@"; do
        command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/$id.desktop")
        [ -x "$prefix/bin/$command" ] || { echo "$id: no program '$command' in bin/"; exit 1; }
        for n in 16 32 48 64 128 256; do
            [ -f "$prefix/share/icons/hicolor/${n}x${n}/apps/$id.png" ] || { echo "$id: no ${n}px icon"; exit 1; }
        done
    done
    # Checks each metadata file against its installed desktop entry and icons.
    appstreamcli validate-tree --no-net "$prefix"
    rm -rf "$prefix" ;;
*)
    echo "usage: $0 desktop|metainfo|release ..."; exit 2 ;;
esac
