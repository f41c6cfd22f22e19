#!/usr/bin/env bash
# The built launcher as a player meets it: a real X server (Xvfb), real key and mouse events
# (xdotool), a game folder, an installation settings file and a stand-in emulator that notes
# how it was started.
#
# usage: launch.sh LAUNCHER
set -euo pipefail
launcher=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
xvfb_pid=
launcher_pid=

cleanup() {
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in Xvfb xdotool xprop python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (./test.sh installs it)"
done

# Xvfb picks a free display itself and names it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Starts the launcher in the game folder and waits for its window; sets launcher_pid and window.
start_launcher() {
    (cd "$work/game" && exec env XDG_CONFIG_HOME="$work/config" LAUNCH_RECORD="$work/record" \
        "$launcher" 2>"$work/launcher.log") &
    launcher_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$launcher_pid" | head -n1) \
        || fail "the launcher's window did not appear: $(cat "$work/launcher.log")"
}

# Waits for the launcher to end and sets status to its exit status.
wait_for_launcher() {
    for _ in $(seq 200); do
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$launcher_pid" 2>/dev/null && fail "the launcher did not end"
    status=0
    wait "$launcher_pid" || status=$?
    launcher_pid=
}

mkdir -p "$work/game" "$work/dosbox" "$work/config/Pellucor"
printf '[autoexec]\r\n  zelkor   11\r\nexit\r\n' >"$work/game/dosbox_zelkor_vorrisk.conf"
cat >"$work/config/Pellucor/TORVANIQ.conf" <<SETTINGS
[General]
DOSBOXFOLDER=$work/dosbox
PATH=$work/game
SETTINGS
# The launcher joins folder and program with a backslash, as on Windows.
cat >"$work/dosbox\\DOSBox.exe" <<'STANDIN'
#!/bin/sh
{ pwd -P; for argument in "$@"; do printf '%s\n' "$argument"; done; } >"$LAUNCH_RECORD.part"
mv "$LAUNCH_RECORD.part" "$LAUNCH_RECORD"
STANDIN
chmod +x "$work/dosbox\\DOSBox.exe"

echo "closing the window leaves everything as it was"
start_launcher
python3 "$here/close-window.py" "$window"
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after closing the window"
[ "$(cat "$work/game/dosbox_zelkor_vorrisk.conf")" = "$(printf '[autoexec]\r\n  zelkor   11\r\nexit\r')" ] \
    || fail "closing the window changed the level-code file"
sleep 0.3
[ -e "$work/record" ] && fail "closing the window started the emulator"

echo "the window carries the launcher's icon in the sizes X takes"
start_launcher
icon_sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
[ "$icon_sizes" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) " ] \
    || fail "window icons: $icon_sizes"
python3 "$here/close-window.py" "$window"
wait_for_launcher

echo "typing a code and clicking Launch Game stores it and starts the emulator"
start_launcher
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 'NEW42'
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 20)) click 1
wait_for_launcher
[ "$status" = 0 ] || fail "exit status $status after Launch Game: $(cat "$work/launcher.log")"

expected_file=$(printf '[autoexec]\nzelkor NEW42\nexit')
[ "$(cat "$work/game/dosbox_zelkor_vorrisk.conf")" = "$expected_file" ] \
    || fail "level-code file holds: $(cat "$work/game/dosbox_zelkor_vorrisk.conf")"
for _ in $(seq 100); do
    [ -e "$work/record" ] && break
    sleep 0.1
done
[ -e "$work/record" ] || fail "the emulator was not started"
expected_record="$(cd "$work/dosbox" && pwd -P)
-conf
$work/game\\dosbox_zelkor.conf
-conf
$work/game\\dosbox_zelkor_vorrisk.conf
-noconsole
-c \"exit\""
[ "$(cat "$work/record")" = "$expected_record" ] \
    || fail "the emulator was started as: $(cat "$work/record")"

echo "3 passed, 0 failed"
