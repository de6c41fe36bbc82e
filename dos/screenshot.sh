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
for tool in dosbox Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "screenshot: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
dosbox_pid=""
cleanup() {
    [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/c" "$work/home" "$work/capture" "$out"
cp "$com" "$work/c/ADVERT.COM"
cat > "$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
captures=$work/capture
[cpu]
core=normal
cycles=auto
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work/c"
c:
ADVERT
exit
CONF

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
DISPLAY=$display HOME=$work/home SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" \
    >"$work/dosbox.log" 2>&1 &
dosbox_pid=$!
start=$(date +%s.%N)
window=""
for _ in $(seq 50); do
    window=$(DISPLAY=$display xdotool search --class dosbox 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "screenshot: no DOSBox window" >&2; exit 1; }
for moment in "${moments[@]}"; do
    wait_for=$(awk -v s="$start" -v m="$moment" -v n="$(date +%s.%N)" \
        'BEGIN { w = s + m - n; if (w < 0) w = 0; printf "%.3f", w }')
    sleep "$wait_for"
    DISPLAY=$display xdotool key --window "$window" ctrl+F5 2>/dev/null
done
sleep 0.5
cp "$work"/capture/*.png "$out/"
ls "$out"
