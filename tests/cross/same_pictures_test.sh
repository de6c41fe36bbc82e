#!/usr/bin/env bash
# The cross build's programs, run through the emulator, write the same files
# byte for byte as the native build's: the show's screenshots (the zoom, the
# rising lines, the fireworks, on a VGA and an EGA), a GIF, an own logo and
# board list through the logo module (OpenCV, LittleCMS), the preview's
# sheets, and the DOS program, ANSI screen and web page that the maker writes.
#
# Usage: same_pictures_test.sh EMULATOR ADVERT PREVIEW NATIVE_ADVERT NATIVE_PREVIEW EXAMPLES WORK
# Ends with 77 (skipped) when the emulator is missing or cannot run here.
set -euo pipefail
emulator=$1 advert=$2 preview=$3 native_advert=$4 native_preview=$5 examples=$6 work=$7

if [ -z "$emulator" ] || ! "$emulator" "$advert" --version >/dev/null 2>&1; then
    echo "cross_same_pictures: skipped: the emulator '${emulator}' cannot run $advert here"
    exit 77
fi
# An ELF's machine (its bytes 18 and 19): the two builds must be of two
# architectures, else the test would compare a program with itself.
machine() { od -An -tx1 -j18 -N2 "$1" | tr -d ' '; }
if [ "$(machine "$advert")" = "$(machine "$native_advert")" ]; then
    echo "cross_same_pictures: $advert and $native_advert are of one architecture" >&2
    exit 1
fi

rm -rf "$work"
failed=0
# check_case NAME advert|preview ARGS...: runs both programs in folders of
# their own (the arguments name their output files relative to it) and
# compares what they wrote.
check_case() {
    local name=$1 program=$2
    shift 2
    local target_run=("$emulator" "$advert") native_run=("$native_advert")
    if [ "$program" = preview ]; then
        target_run=("$emulator" "$preview") native_run=("$native_preview")
    fi
    mkdir -p "$work/native/$name" "$work/target/$name"
    (cd "$work/native/$name" && "${native_run[@]}" "$@") >"$work/native/$name.log" 2>&1 \
        || { echo "$name: the native program failed:"; cat "$work/native/$name.log"; failed=1; return; }
    (cd "$work/target/$name" && "${target_run[@]}" "$@") >"$work/target/$name.log" 2>&1 \
        || { echo "$name: the emulated program failed:"; cat "$work/target/$name.log"; failed=1; return; }
    local files
    files=$(cd "$work/native/$name" && find . -type f | sort)
    if [ -z "$files" ]; then
        echo "$name: the native program wrote nothing"
        failed=1
        return
    fi
    if [ "$files" != "$(cd "$work/target/$name" && find . -type f | sort)" ]; then
        echo "$name: the two programs wrote different files:"
        diff <(echo "$files") <(cd "$work/target/$name" && find . -type f | sort) || true
        failed=1
        return
    fi
    local file differing=0
    while read -r file; do
        cmp "$work/native/$name/$file" "$work/target/$name/$file" || differing=$((differing + 1))
    done <<<"$files"
    if [ "$differing" -gt 0 ]; then
        echo "$name: $differing of $(echo "$files" | wc -l) file(s) differ"
        failed=1
    else
        echo "$name: the same $(echo "$files" | wc -l) file(s)"
    fi
}

check_case show advert --screenshot zoom.png --at 0.4 --screenshot lines.png --at 3 \
    --screenshot fireworks.png --at 12
check_case ega advert --machine ega --screenshot ega.png --at 1
check_case gif advert --record show.gif --length 6
check_case own_logo advert --logo "$examples/logo.png" --boards "$examples/boards.txt" \
    --line-colours ffff00,402000 --screenshot own_logo.png --at 3 --screenshot own_fireworks.png --at 10
check_case preview preview --logo-sheet logo_sheet.png --font-sheet font_sheet.png
check_case own_preview preview --logo "$examples/logo.png" --boards "$examples/boards.txt" \
    --logo-sheet logo_sheet.png --font-sheet font_sheet.png --scale 2
check_case written advert --logo "$examples/logo.png" --boards "$examples/boards.txt" \
    --end-after 30 --write-dos OWN.COM --write-ansi own.ans --write-web site
exit "$failed"
