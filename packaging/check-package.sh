#!/bin/sh
# check-package.sh vantero_<version>_amd64.deb
# Installs the package on a fresh minimal Debian (mmdebstrap into a throw-away folder) the way a
# user would, with apt-get install ./vantero_*.deb, runs the programs there, checks the menu
# entries and icons, then removes the package and checks that nothing of it is left behind.
# Needs root (chroot, mounts), mmdebstrap and the network to a Debian mirror. MIRROR and SUITE
# override the defaults (deb.debian.org, this machine's release). Recommended packages are left
# out, so the package's own dependencies must be enough to run it.
set -eu
deb=$(readlink -f "$1")
[ -f "$deb" ] || { echo "no package: $1"; exit 2; }
[ "$(id -u)" = 0 ] || { echo "check-package needs root (mmdebstrap, chroot)"; exit 2; }
. /etc/os-release
SUITE=${SUITE:-$VERSION_CODENAME}
MIRROR=${MIRROR:-http://deb.debian.org/debian}
command -v mmdebstrap >/dev/null 2>&1 || { echo "mmdebstrap is missing: sh tools/deps.sh"; exit 2; }

root=$(mktemp -d /tmp/vantero-root.XXXXXX)
cleanup() {
    for m in dev/pts dev proc sys; do
        mountpoint -q "$root/$m" 2>/dev/null && umount -l "$root/$m"
    done
    if [ -n "${KEEP_ROOT:-}" ]; then echo "root kept in $root"; return; fi
    mountpoint -q "$root" && umount -l "$root"
    rm -rf "$root"
}
trap cleanup EXIT
trap "exit 130" INT TERM
# In memory (about 450 MB at most): unpacking, the file lists and the clean-up go much faster.
mount -t tmpfs -o size=2g,mode=755 vantero-root "$root"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }
# dpkg need not sync a root that is thrown away.
unsafe="-o Dpkg::Options::=--force-unsafe-io"
step() { printf '== %s (%ss)\n' "$1" "$(($(date +%s) - start))"; }
fail() { echo "FAIL: $*"; exit 1; }
start=$(date +%s)

step "mmdebstrap $SUITE (essential packages and apt only)"
security=$(dirname "$MIRROR")/debian-security
# The package lists stay, as on a machine where apt has been used.
mmdebstrap --variant=apt --mode=root --skip=cleanup/apt/lists "$SUITE" "$root" \
    "deb $MIRROR $SUITE main" "deb $MIRROR $SUITE-updates main" \
    "deb $security $SUITE-security main" >"$root.log" 2>&1 \
    || { tail -20 "$root.log"; rm -f "$root.log"; fail "mmdebstrap"; }
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

# What the fresh system holds, to compare with what is left after the removal.
snapshot() {
    in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /run \
        -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) \
        -prune -o -print | sort
}
snapshot >"$root/tmp/before"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
t0=$(date +%s)
in_root sh -c "cd /tmp && apt-get install -y -qq --no-install-recommends $unsafe ./$(basename "$deb")" \
    >"$root/tmp/install.log" 2>&1 || { tail -30 "$root/tmp/install.log"; fail "install"; }
echo "install took $(($(date +%s) - t0)) s"

step "the programs run"
in_root dpkg -L vantero | sort >"$root/tmp/files"
out=$(in_root vantero --version) || fail "vantero --version"
echo "$out"
echo "$out" | grep -q "^Vantero versione [0-9]" || fail "vantero --version printed: $out"
in_root vantero --help | grep -q -- "--version" || fail "vantero --help"
# Both windows open (no display here: Qt's offscreen platform) and stay up until stopped. Their
# settings go to a home under /tmp: a user's own files are not the package's to remove.
mkdir -p "$root/tmp/home"
for p in vantero frelando; do
    status=0
    in_root env QT_QPA_PLATFORM=offscreen HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/home \
        timeout 5 "$p" >/dev/null 2>&1 \
        || status=$?
    [ "$status" = 124 ] || fail "$p ended with status $status instead of staying open"
done

step "the exchange module, loaded at the first zip"
# An empty zip (its end record alone): only libzip, through the module, can tell it holds no text.
printf 'PK\005\006\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' >"$root/tmp/vuoto.zip"
status=0
out=$(in_root env HOME=/tmp/home vantero --aggiorna-archivio /tmp/vuoto.zip 2>&1) || status=$?
echo "$out" | grep -q "non contiene un file di testo" ||
    fail "vantero --aggiorna-archivio on an empty zip ($status): $out"
[ "$status" = 1 ] || fail "vantero --aggiorna-archivio on an empty zip ended with $status"
echo "the module read the zip: $(echo "$out" | head -n 1)"

step "menu entries and icons"
for id in io.github.orvalis.Vantero io.github.orvalis.Frelando; do
    desktop=$root/usr/share/applications/$id.desktop
    [ -f "$desktop" ] || fail "missing $desktop"
    [ -f "$root/usr/share/metainfo/$id.metainfo.xml" ] || fail "missing metainfo of $id"
    grep -qx "Icon=$id" "$desktop" || fail "$id.desktop names another icon"
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    in_root sh -c "command -v $exec" >/dev/null || fail "$id.desktop starts '$exec', not on PATH"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "missing SVG icon of $id"
    for n in 16 32 48 64 128 256; do
        png=$root/usr/share/icons/hicolor/${n}x${n}/apps/$id.png
        [ -f "$png" ] || fail "missing $png"
        # PNG header: width and height, big-endian, at bytes 16 and 20.
        size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$size" = "${n}x${n}" ] || fail "$png is $size"
    done
done

step "apt-get purge vantero, then autoremove"
in_root apt-get purge -y -qq $unsafe vantero >/dev/null 2>&1 || fail "purge"
in_root apt-get autoremove --purge -y -qq $unsafe >/dev/null 2>&1 || fail "autoremove"
in_root dpkg -s vantero >/dev/null 2>&1 && fail "vantero still installed"
while read -r f; do
    [ "$f" = "/." ] && continue
    [ -e "$root$f" ] || continue
    # Shared folders (/usr/share/applications, ...) stay when they were there before.
    [ -d "$root$f" ] && grep -qx "$f" "$root/tmp/before" && continue
    fail "left behind: $f"
done <"$root/tmp/files"
snapshot >"$root/tmp/after"
if ! diff "$root/tmp/before" "$root/tmp/after" >"$root/tmp/diff"; then
    cat "$root/tmp/diff"
    fail "the system differs from before the installation"
fi
step "package installed, ran and removed cleanly"
