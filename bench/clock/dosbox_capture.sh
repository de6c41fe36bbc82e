#!/usr/bin/env bash
# Records ADVERT.COM in DOSBox at cycles=fixed N with DOSBox's own video
# capture (Ctrl+Alt+F5, a ZMBV AVI of every emulated frame), DOSBox running
# in a virtual X display (Xvfb), xdotool pressing the keys.
#
#   bench/clock/dosbox_capture.sh ADVERT.COM N SECONDS OUT_DIR
#
# The batch file waits for a key (PAUSE) so that the capture is running
# before the program starts; after SECONDS a key ends the show. DOSBox
# starts a new file when the picture's size changes and loses the frames of
# a moment doing so, which would swallow the start of the zoom: PROBE
# GRAPHICS switches to mode 13h and waits a second first, so that
# ADVERT.COM's own mode set changes nothing in the capture. The AVI files
# land in OUT_DIR; the 320 x 200 one holds the show.
set -euo pipefail
com=$1
cycles=$2
seconds=$3
out=$4
me=dosbox_capture
work=$(mktemp -d)
source "$(dirname "$0")/../../dos/dosbox_window.sh"
source "$(dirname "$0")/../../dos/dosbox_conf.sh"
dosbox_window_require
mkdir -p "$work/c" "$out"
rm -f "$out"/*.avi
cp "$com" "$work/c/ADVERT.COM"
cp "$(dirname "$com")/PROBE.COM" "$work/c/PROBE.COM"
printf '@ECHO OFF\r\nPAUSE\r\nPROBE GRAPHICS\r\nADVERT\r\n' > "$work/c/RUN.BAT"
dosbox_conf "$work/dosbox.conf" svga_s3 "fixed $cycles" "$work/c" "$out" "CALL RUN.BAT"
dosbox_window_start "$work/dosbox.conf"
# DOSBox makes its window again when the video mode changes: it is looked
# up for each key.
key() {
    window=$(DISPLAY=$display xdotool search --class dosbox 2>/dev/null | tail -n 1 || true)
    [ -z "$window" ] || DISPLAY=$display xdotool key --window "$window" "$1" 2>/dev/null || true
}
sleep 1.5
key ctrl+alt+F5
sleep 0.5
key space
sleep "$seconds"
key Return
# The show ends and DOSBox with it, which closes the capture.
wait "$dosbox_pid" 2>/dev/null || true
dosbox_pid=""
ls "$out"
