#!/bin/sh
# validate.sh desktop FILE...            desktop entries pass desktop-file-validate
# validate.sh metainfo FILE...           AppStream metadata passes appstreamcli (no network)
# validate.sh release VERSION FILE...    the newest release of each metadata file is VERSION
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
*)
    echo "usage: $0 desktop|metainfo|release ..."; exit 2 ;;
esac
