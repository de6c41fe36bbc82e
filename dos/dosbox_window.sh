# DOSBox in a window of a virtual X display (Xvfb) of its own, for the
# scripts that press keys in it and take its captures (dos/screenshot.sh,
# bench/clock/dosbox_capture.sh). Source it after setting `work` (a scratch
# folder, removed at the end) and `me` (the script's name for messages).
#
#   dosbox_window_require           the tools are there, or one line and exit
#   dosbox_window_start CONF        Xvfb, then DOSBox with CONF; sets display,
#                                   window and dosbox_started (date +%s.%N)
xvfb_pid=""
dosbox_pid=""

dosbox_window_cleanup() {
    [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap dosbox_window_cleanup EXIT

dosbox_window_require() {
    local tool
    for tool in dosbox Xvfb xdotool; do
        command -v "$tool" >/dev/null || { echo "$me: $tool is not installed" >&2; exit 1; }
    done
}

dosbox_window_start() {
    # Xvfb picks a free display and writes its number.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "$me: Xvfb did not start" >&2; exit 1; }
    display=:$(head -n 1 "$work/display")
    mkdir -p "$work/home"
    DISPLAY=$display HOME=$work/home SDL_AUDIODRIVER=dummy dosbox -conf "$1" \
        >"$work/dosbox.log" 2>&1 &
    dosbox_pid=$!
    dosbox_started=$(date +%s.%N)
    window=""
    for _ in $(seq 50); do
        window=$(DISPLAY=$display xdotool search --class dosbox 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "$me: no DOSBox window" >&2; exit 1; }
}
