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
source "$(dirname "$0")/../../dos/dosbox_conf.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/home"
cp "$com" "$work/c/CYCLES.COM"
dosbox_conf "$work/dosbox.conf" "$machine" "fixed $cycles" "$work/c" "" "CYCLES > OUT.TXT"
HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout --kill-after=5 300 dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1
tr -d '\r' < "$work/c/OUT.TXT"
