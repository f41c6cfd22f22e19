#!/usr/bin/env bash
# The demo that ./run.sh shows, without a person: the launcher on the demo game folder stores a
# typed code and starts the real DOSBox, whose stand-in game notes the code it was given on the
# demo drive; a key press then ends the game, which returns to DOS as the game does, and DOSBox
# ends by itself, told to by the launcher's command line.
#
# usage: demo.sh LAUNCHER
set -euo pipefail
launcher=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
. "$here/x11.sh"
dosbox_pid=
trap '[ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null; stop_x11_processes; rm -rf "$work"' EXIT

require_tools Xvfb xdotool dosbox nasm
start_xvfb
"$here/../../scripts/make-demo.sh" "$work/demo"
demo=$work/demo
mkdir "$work/home"

echo "the demo folder holds the starting code"
grep -qx 'zelkor 12345' "$demo/game/dosbox_zelkor_vorrisk.conf" || fail "no starting code"
pass

echo "Launch Game runs the demo game in DOSBox with the typed code"
# launch_demo: types the code, clicks Launch Game and finds DOSBox's window; false, with what
# DOSBox said, where no window came up.
# launch_demo [FOLDER [CODE]]: the launcher starts in FOLDER (the game's folder unless given).
launch_demo() {
    local folder=${1:-$demo/game} code=${2:-D3MO7}
    rm -f "$demo/drive/LASTCODE.TXT"
    # DOSBox keeps its own settings under HOME; the dummy audio driver needs no sound card.
    start_launcher "$folder" XDG_CONFIG_HOME="$demo/settings" HOME="$work/home" \
        SDL_AUDIODRIVER=dummy
    type_code_and_launch "$code"
    wait_for_launcher
    [ "$status" = 0 ] || fail "exit status $status after Launch Game: $(cat "$work/launcher.log")"
    grep -qx "zelkor $code" "$demo/game/dosbox_zelkor_vorrisk.conf" || fail "the code was not stored"
    dosbox_window=$(timeout 30 xdotool search --sync --onlyvisible --class dosbox | head -n1) \
        && [ -n "$dosbox_window" ] && return 0
    # DOSBox writes to the launcher's error output, which it inherits.
    echo "no DOSBox window; the game ran: $([ -e "$demo/drive/LASTCODE.TXT" ] && echo yes || echo no);" \
        "DOSBox said: $(tail -n 20 "$work/launcher.log")" >&2
    pkill -f -- "-conf $demo/game" 2>/dev/null || true
    return 1
}
# end_demo: a key ends the demo game, which returns to DOS, and DOSBox must end by itself.
end_demo() {
    xdotool windowfocus --sync "$dosbox_window"
    # The game may not be waiting for the key yet: press until it ends.
    for _ in $(seq 30); do
        kill -0 "$dosbox_pid" 2>/dev/null || break
        xdotool key space
        sleep 0.5
    done
    kill -0 "$dosbox_pid" 2>/dev/null && fail "DOSBox did not end after the game"
    dosbox_pid=
}

# Once in some runs here no DOSBox window came up, for a reason not yet seen (by hand, DOSBox
# once could not open Xvfb's display): one more try, with what DOSBox said shown above.
launch_demo || launch_demo || fail "no DOSBox window appeared"
dosbox_pid=$(xdotool getwindowpid "$dosbox_window")
wait_for_file "$demo/drive/LASTCODE.TXT" 30 || fail "the demo game did not run"
[ "$(tr -d '\r' <"$demo/drive/LASTCODE.TXT")" = D3MO7 ] \
    || fail "the demo game was given: $(cat "$demo/drive/LASTCODE.TXT")"
pass

echo "a key ends the demo game, which returns to DOS, and DOSBox ends by itself after it"
end_demo
pass

echo "started elsewhere, beside a copy of the file, the launcher stores the code in the game's"
mkdir -p "$work/elsewhere"
printf '[autoexec]\nzelkor 1111\n' >"$work/elsewhere/dosbox_zelkor_vorrisk.conf"
launch_demo "$work/elsewhere" FAR88 || launch_demo "$work/elsewhere" FAR88 \
    || fail "no DOSBox window appeared"
dosbox_pid=$(xdotool getwindowpid "$dosbox_window")
wait_for_file "$demo/drive/LASTCODE.TXT" 30 || fail "the demo game did not run"
[ "$(tr -d '\r' <"$demo/drive/LASTCODE.TXT")" = FAR88 ] \
    || fail "the demo game was given: $(cat "$demo/drive/LASTCODE.TXT")"
[ "$(cat "$work/elsewhere/dosbox_zelkor_vorrisk.conf")" = "$(printf '[autoexec]\nzelkor 1111')" ] \
    || fail "the copy beside the launcher changed"
end_demo
pass

report_passed
