#!/bin/sh
# Tries the Windows installer under Wine as a user would, in a Wine prefix of its own:
#   1. installs it silently (/S) and checks the programs, the Start-menu entries and the
#      uninstaller's entry are there;
#   2. starts the installed Vantero on a virtual display, waits for its window and takes a
#      screenshot, at 100 %, 125 % and 150 % display scaling;
#   3. runs the installed Vantero.exe --verifica (exact search, and random with a seed) on a
#      small archive placed in Wine's %APPDATA%\orvalis\, and compares both CSV files byte for
#      byte with the Linux build's on the same archive;
#   4. uninstalls silently and checks the install folder and the Start-menu entries are gone,
#      while the user's data stays.
# usage: smoke-wine.sh <setup.exe> <Linux Vantero> <archive.txt> <output folder>
set -e
[ $# = 4 ] || { echo "usage: $0 <setup.exe> <Linux Vantero> <archive.txt> <output folder>" >&2; exit 2; }
setup=$(realpath "$1")
linux=$(realpath "$2")
archive=$(realpath "$3")
out=$(realpath -m "$4")
wine=${WINE:-/usr/lib/wine/wine64}
display=${SMOKE_DISPLAY:-:63}

step() { echo "== $*"; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX="$out/wine" WINEDEBUG="${WINEDEBUG:--all}"
xvfb_pid=
cleanup() {
    "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

# Every Wine process has the display from the start: the first one started fixes the
# desktop's window driver for all that follow.
step "a virtual display"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
i=0
until xdotool getmouselocation >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -lt 100 ] || fail "the virtual display did not start"
    sleep 0.1
done

step "a new Wine prefix"
"$wine" wineboot --init >/dev/null 2>&1
drive=$WINEPREFIX/drive_c
appdata=$drive/users/$(id -un)/AppData/Roaming
# What Windows looks like before: only these trees are ours to touch.
snapshot() {
    (cd "$drive" && find "Program Files" ProgramData users -path "users/*/AppData/Roaming/orvalis" \
        -prune -o -path "users/*/Temp" -prune -o -path "users/*/AppData/Local/Temp" -prune -o \
        -print 2>/dev/null | sort)
}
snapshot >"$out/before.txt"

step "silent install"
# Z: is the Unix root under Wine.
"$wine" "Z:$(echo "$setup" | tr / '\\')" /S
"$(dirname "$wine")/wineserver" -w
prog=$drive/Program\ Files/Vantero
for f in Vantero.exe Frelando.exe Uninstall.exe qt.conf platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll translations/qtbase_it.qm vantero_scambio.dll; do
    [ -f "$prog/$f" ] || fail "not installed: $f"
done
lnks=$(find "$drive/ProgramData" "$drive/users" -name '*.lnk' 2>/dev/null | grep -ci -e vantero -e frelando || true)
[ "$lnks" -ge 2 ] || fail "Start-menu entries: $lnks found"
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    grep -q "Vantero e Frelando" || fail "no entry in the list of installed programs"
du -sh "$prog"

# Starts the installed Vantero, waits for its window, takes a screenshot, closes it.
vantero_window() {
    "$wine" "C:\\Program Files\\Vantero\\Vantero.exe" >>"$out/vantero.log" 2>&1 &
    # The first start in a new prefix is slow: Wine builds its font cache then.
    t0=$(date +%s)
    until xdotool search --onlyvisible --name 'Vantero - Versione' >/dev/null 2>&1; do
        [ $(($(date +%s) - t0)) -lt 300 ] || fail "no Vantero window after 300 s"
        sleep 0.2
    done
    echo "window after $(($(date +%s) - t0)) s"
    # The first paint comes after the window maps.
    sleep 3
    import -window root "$1"
    xdotool search --onlyvisible --name 'Vantero - Versione' windowclose >/dev/null 2>&1 || true
    "$(dirname "$wine")/wineserver" -k
    echo "screenshot: $1"
}

step "Vantero opens its window"
vantero_window "$out/vantero-wine.png"

# Windows' display scaling is the desktop's dots per inch: 120 is 125 %, 144 is 150 %.
for dpi in 120 144; do
    step "Vantero at $((dpi * 100 / 96)) % display scaling"
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null
    "$(dirname "$wine")/wineserver" -w
    vantero_window "$out/vantero-wine-$((dpi * 100 / 96)).png"
done
"$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
"$(dirname "$wine")/wineserver" -w

step "--verifica: the Windows and the Linux CSV files, byte for byte"
mkdir -p "$appdata/orvalis" "$out/linux/home/.local/share/orvalis" "$drive/smoke"
cp "$archive" "$appdata/orvalis/storico.txt"
cp "$archive" "$out/linux/home/.local/share/orvalis/storico.txt"
# Wheels the small archive holds.
wheels=$(cut -f2 "$archive" | sort -u | head -3 | paste -sd,)
for run in "esatta --esatta" "seme --seme 20261217"; do
    name=${run%% *}
    opts=${run#* }
    # shellcheck disable=SC2086
    "$wine" "C:\\Program Files\\Vantero\\Vantero.exe" --verifica --ruote "$wheels" \
        --quantita 3 --ampiezza 18 $opts --csv "C:\\smoke\\$name" >"$out/win-$name.log" 2>&1 ||
        fail "Vantero.exe --verifica ($name) ended with $?"
    # shellcheck disable=SC2086
    env -i PATH="$PATH" HOME="$out/linux/home" XDG_DATA_HOME="$out/linux/home/.local/share" \
        XDG_CONFIG_HOME="$out/linux/home/.config" QT_QPA_PLATFORM=offscreen \
        "$linux" --verifica --ruote "$wheels" --quantita 3 --ampiezza 18 $opts \
        --csv "$out/linux/$name" >"$out/linux-$name.log" 2>&1 ||
        fail "Linux Vantero --verifica ($name) ended with $?"
    for part in tabella casi; do
        cmp "$drive/smoke/$name-$part.csv" "$out/linux/$name-$part.csv" ||
            fail "$name-$part.csv differs between Windows and Linux"
        echo "$name-$part.csv: identical ($(wc -c <"$out/linux/$name-$part.csv") bytes)"
    done
done

step "the exchange module, loaded at the first zip"
# An empty zip (its end record alone): only libzip, through the module, can tell it holds no text.
printf 'PK\005\006\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' >"$drive/smoke/vuoto.zip"
status=0
"$wine" "C:\\Program Files\\Vantero\\Vantero.exe" --aggiorna-archivio "C:\\smoke\\vuoto.zip" \
    >"$out/zip.log" 2>&1 || status=$?
grep -q "non contiene un file di testo" "$out/zip.log" ||
    fail "Vantero.exe --aggiorna-archivio on an empty zip ($status): $(cat "$out/zip.log")"
[ "$status" = 1 ] || fail "Vantero.exe --aggiorna-archivio on an empty zip ended with $status"
echo "the module read the zip: $(head -n 1 "$out/zip.log")"

step "silent uninstall"
"$wine" "C:\\Program Files\\Vantero\\Uninstall.exe" /S
"$(dirname "$wine")/wineserver" -w
# The uninstaller runs from a copy of itself and may still be removing files.
i=0
while [ -e "$prog" ] && [ $i -lt 100 ]; do
    i=$((i + 1))
    sleep 0.1
done
[ ! -e "$prog" ] || fail "the install folder is still there"
[ -f "$appdata/orvalis/storico.txt" ] || fail "the user's archive was removed"
rm -rf "$drive/smoke"
snapshot >"$out/after.txt"
if ! diff "$out/before.txt" "$out/after.txt" >"$out/diff.txt"; then
    cat "$out/diff.txt"
    fail "files left behind outside the user's data"
fi
step "installed, ran, checked and removed cleanly"
