#!/usr/bin/env bash
# Runs CYCLES.COM headless in DOSBox at cycles=fixed N and prints what it
# measured, one line per measurement.
#
#   bench/clock/dosbox_probe.sh CYCLES.COM N [MACHINE]
set -euo pipefail
com=$1
cycles=$2
machine=${3:-svga_s3}
command -v dosbox >/dev/null || { echo "dosbox_probe: dosbox is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/home"
cp "$com" "$work/c/CYCLES.COM"
cat > "$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=$machine
memsize=16
[render]
frameskip=0
[cpu]
core=normal
cputype=auto
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work/c"
c:
CYCLES > OUT.TXT
exit
CONF
HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout --kill-after=5 300 dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1
tr -d '\r' < "$work/c/OUT.TXT"
