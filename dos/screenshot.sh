#!/usr/bin/env bash
# Takes screenshots of ADVERT.COM in DOSBox with DOSBox's own capture
# (Ctrl+F5), DOSBox running in a virtual X display (Xvfb), xdotool pressing
# the keys.
#
#   dos/screenshot.sh ADVERT.COM OUT_DIR [SECONDS...]
#
# Writes OUT_DIR/advert_NNN.png (320 × 200, as DOSBox shows mode 13h), one
# for each moment, in seconds after the program starts (default: 6 to 16
# every half second).
set -euo pipefail
com=$1
out=$2
shift 2
moments=("$@")
if [ ${#moments[@]} -eq 0 ]; then
    mapfile -t moments < <(awk 'BEGIN { for (t = 6; t <= 16; t += 0.5) print t }')
fi
me=screenshot
work=$(mktemp -d)
source "$(dirname "$0")/dosbox_window.sh"
source "$(dirname "$0")/dosbox_conf.sh"
dosbox_window_require

mkdir -p "$work/c" "$work/capture" "$out"
cp "$com" "$work/c/ADVERT.COM"
dosbox_conf "$work/dosbox.conf" svga_s3 auto "$work/c" "$work/capture" ADVERT

dosbox_window_start "$work/dosbox.conf"
start=$dosbox_started
for moment in "${moments[@]}"; do
    wait_for=$(awk -v s="$start" -v m="$moment" -v n="$(date +%s.%N)" \
        'BEGIN { w = s + m - n; if (w < 0) w = 0; printf "%.3f", w }')
    sleep "$wait_for"
    DISPLAY=$display xdotool key --window "$window" ctrl+F5 2>/dev/null
done
sleep 0.5
cp "$work"/capture/*.png "$out/"
ls "$out"
