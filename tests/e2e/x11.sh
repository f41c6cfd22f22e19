# Shared by the end-to-end tests: a private X server, the launcher started on it, and waiting for
# it to end. The sourcing script sets `work` (a scratch folder) and `launcher` first, and may set
# `launcher_command` to what runs it (a Windows build: wine and the program).

. "$(dirname "${BASH_SOURCE[0]}")/../testlib.sh"

xvfb_pid=
launcher_pid=
launcher_command=()
status=

stop_x11_processes() {
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        # The next test's Xvfb may take the same display: this one's socket must be gone first.
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}

# Xvfb picks a free display itself and names it once it is ready.
start_xvfb() {
    # -noreset: a server that resets as its last client goes turns the next one away for a moment.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# start_launcher FOLDER [VARIABLE=VALUE ...]: starts the launcher in FOLDER with those variables
# set and waits for its window (window_timeout seconds, 20 unless set), trying launcher_attempts
# times (1 unless set); sets launcher_pid and window. The window is the one of that process, or,
# where launcher_command starts the launcher as a process of its own, the first of the class
# launcher_window_class.
start_launcher() {
    local folder=$1 attempt
    shift
    [ ${#launcher_command[@]} -gt 0 ] || launcher_command=("$launcher")
    for attempt in $(seq "${launcher_attempts:-1}"); do
        (cd "$folder" && exec env "$@" "${launcher_command[@]}" 2>"$work/launcher.log") &
        launcher_pid=$!
        wait_for_launcher_window && return 0
        echo "no window after attempt $attempt" >&2
        kill "$launcher_pid" 2>/dev/null || true
        wait "$launcher_pid" 2>/dev/null || true
    done
    launcher_pid=
    fail "the launcher's window did not appear: $(cat "$work/launcher.log")"
}

# Sets window once the launcher's is shown, while it runs. A search is made again where another
# window went away during it (xdotool then ends with BadWindow).
wait_for_launcher_window() {
    local which=(--pid "$launcher_pid")
    [ -z "${launcher_window_class:-}" ] || which=(--classname "^$launcher_window_class\$")
    local deadline=$((SECONDS + ${window_timeout:-20}))
    while [ $SECONDS -lt $deadline ] && kill -0 "$launcher_pid" 2>/dev/null; do
        window=$(xdotool search --onlyvisible "${which[@]}" 2>/dev/null | head -n1) || true
        [ -z "$window" ] || return 0
        sleep 0.2
    done
    return 1
}

# focus_window WINDOW: gives the window the keyboard; on a loaded machine the first try may find
# the window not yet ready for it.
focus_window() {
    local _
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$1" 2>/dev/null && return 0
        xdotool windowfocus --sync "$1" 2>/dev/null && return 0
        sleep 0.5
    done
    fail "the window $1 could not be given the keyboard"
}

# type_code_and_launch CODE: replaces the code in the entry by typing and clicks Launch Game.
type_code_and_launch() {
    focus_window "$window"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$1"
    click_launch_game
}

# click_entry: clicks the middle of the launcher's window, the entry; a window of another account's
# Wine takes the keyboard only once clicked.
click_entry() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
    sleep 0.3
}

# enter_code HOW CODE: puts CODE in the entry, typed (HOW is type) or pasted from the clipboard
# (paste), until the entry holds it.
enter_code() {
    local _
    for _ in $(seq 10); do
        click_entry
        xdotool key --clearmodifiers ctrl+a
        if [ "$1" = type ]; then
            xdotool type --delay 20 "$2"
        else
            printf '%s' "$2" | xclip -selection clipboard
            xdotool key --clearmodifiers ctrl+v
        fi
        click_entry
        [ "$(clipboard_of "$window" ctrl+a ctrl+c)" = "$2" ] && return 0
    done
    fail "the code of ${#2} characters could not be entered"
}

# click_launch_game: clicks the button at the bottom of the launcher's window.
click_launch_game() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 20)) click 1
}

# list_window: the launcher's window other than its own, the open list of codes used before; its
# place and size in LIST_X, LIST_Y, LIST_WIDTH and LIST_HEIGHT.
list_window() {
    local shown other
    shown=$(xdotool search --onlyvisible --pid "$launcher_pid")
    other=$(grep -vx "$window" <<<"$shown" | head -n1)
    [ -n "$other" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$other" | sed 's/^/LIST_/')"
}

# button_covered: whether the open list covers the point of the window that click_launch_game
# clicks.
button_covered() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local x=$((X + WIDTH / 2)) y=$((Y + HEIGHT - 20))
    [ "$x" -ge "$LIST_X" ] && [ "$x" -lt $((LIST_X + LIST_WIDTH)) ] \
        && [ "$y" -ge "$LIST_Y" ] && [ "$y" -lt $((LIST_Y + LIST_HEIGHT)) ]
}

# Waits for the launcher to end and sets status to its exit status.
wait_for_launcher() {
    local _
    for _ in $(seq 200); do
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$launcher_pid" 2>/dev/null && fail "the launcher did not end"
    status=0
    wait "$launcher_pid" || status=$?
    launcher_pid=
}

# wait_for_file PATH SECONDS
wait_for_file() {
    local _
    for _ in $(seq $(($2 * 10))); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# wait_for_box TITLE: waits for a message box of that title and sets box to its window.
wait_for_box() {
    box=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) \
        || fail "no box titled \"$1\" appeared"
}

# clipboard_of WINDOW KEYS: what the window puts on the clipboard after the keys. A busy machine
# may bring the keys to a window that has just opened before it takes them: while the clipboard
# stays empty, they are sent again, for 5 s at most (an empty entry copies nothing).
clipboard_of() {
    printf '' | xclip -selection clipboard >/dev/null 2>&1
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    local _ copied=
    for _ in $(seq 10); do
        xdotool key --clearmodifiers "${@:2}"
        sleep 0.5
        copied=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')
        [ -z "$copied" ] || break
    done
    printf '%s' "$copied"
}

# expect_box TITLE KEYS TEXT...: the launcher shows the box TITLE, whose copied text holds each
# TEXT, and none that starts with "!" but for that mark; KEYS (blank-separated) then answer it.
expect_box() {
    local box copied text
    box=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) \
        || fail "no box $1"
    copied=$(clipboard_of "$box" ctrl+c)
    for text in "${@:3}"; do
        if [ "${text:0:1}" = '!' ]; then
            ! grep -qF -- "${text:1}" <<<"$copied" || fail "the box $1 has \"${text:1}\": $copied"
        else
            grep -qF -- "$text" <<<"$copied" || fail "the box $1 lacks \"$text\": $copied"
        fi
    done
    # shellcheck disable=SC2086 # one key a word
    xdotool key --clearmodifiers $2
    # The answered box goes before another of the same title may be looked for.
    local _
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$box" || return 0
        sleep 0.1
    done
}
