#!/usr/bin/env bash
# Runs ADVERT.COM in DOSBox, headless, and checks what it did.
#
#   dosbox_test.sh CASE MACHINE BUILD_DIR WORK_DIR
#
# CASE is one of
#   no-vga   on an EGA or CGA machine: the one line about the VGA monitor,
#            status 0
#   key      a key already waiting (PROBE KEY): the zoom and the reveal run,
#            the fireworks end before their first pass, the display is back
#            in mode 03h, the key is taken, status 0
#   memory   too little memory left (LOADFIX): the start-up's, the first and
#            the second picture buffer's and the text lines' messages, each
#            with status 1
#   end-time a program written with --end-after 6: with nobody at the
#            keyboard it ends by itself after about 6 s, status 0, mode 03h,
#            no key left, the timer tick's vector as it was; with a key
#            waiting it ends at once
# BUILD_DIR holds ADVERT.COM, PROBE.COM and ADVERT.sym. Each DOSBox run is
# bounded by a timeout; the output of each program goes to a file in a
# mounted folder, its ERRORLEVEL is written by the batch file.
set -euo pipefail

case_name=$1
machine=$2
build_dir=$3
work=$4
run_timeout=${DOSBOX_TIMEOUT:-60}

fail() {
    echo "FAIL ($case_name, $machine): $*" >&2
    exit 1
}

command -v dosbox >/dev/null || fail "dosbox is not installed (Debian package dosbox)"
source "$(dirname "$0")/../../dos/dosbox_conf.sh"

rm -rf "$work"
mkdir -p "$work/c" "$work/home"
cp "$build_dir/ADVERT.COM" "$build_dir/PROBE.COM" "$work/c/"

# The batch file's lines, written with CR LF as DOS keeps them.
batch=()
line() { batch+=("$1"); }
# Runs a program with its output in NAME.OUT and its status in NAME.ST.
run_program() {
    local name=$1
    shift
    line "$* > $name.OUT"
    line "IF ERRORLEVEL 3 GOTO ${name}3"
    line "IF ERRORLEVEL 2 GOTO ${name}2"
    line "IF ERRORLEVEL 1 GOTO ${name}1"
    line "ECHO 0 > $name.ST"
    line "GOTO ${name}E"
    line ":${name}3"
    line "ECHO 3 or more > $name.ST"
    line "GOTO ${name}E"
    line ":${name}2"
    line "ECHO 2 > $name.ST"
    line "GOTO ${name}E"
    line ":${name}1"
    line "ECHO 1 > $name.ST"
    line ":${name}E"
}

run_dosbox() {
    local conf="$work/dosbox.conf"
    : > "$work/c/RUN.BAT"
    {
        echo "@ECHO OFF"
        printf '%s\n' "${batch[@]}"
    } | sed 's/$/\r/' > "$work/c/RUN.BAT"
    dosbox_conf "$conf" "$machine" auto "$work/c" "" "CALL RUN.BAT"
    local status=0
    HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout --kill-after=5 "$run_timeout" dosbox -conf "$conf" \
        > "$work/dosbox.log" 2>&1 || status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "DOSBox did not finish within $run_timeout s (see $work/dosbox.log)"
    fi
    [ "$status" -eq 0 ] || fail "DOSBox ended with status $status (see $work/dosbox.log)"
}

# The text of a file that a DOS program wrote, bytes as they are.
dos_file() {
    local file="$work/c/$1"
    [ -f "$file" ] || fail "the batch file wrote no $1"
    cat "$file"
}

expect_status() {
    local got
    got=$(dos_file "$1.ST" | tr -d '\r\n ')
    [ "$got" = "$2" ] || fail "$1 ended with status '$got', expected $2"
}

expect_output() {
    local got
    got=$(od -An -c "$work/c/$1.OUT" | tr -s ' \n' ' ')
    local want
    want=$(printf '%b' "$2" | od -An -c | tr -s ' \n' ' ')
    [ "$got" = "$want" ] || fail "$1 printed [$got], expected [$want]"
}

# The value (hex) of a symbol of ADVERT.COM.
sym() {
    local value
    value=$(sed -n "s/^\([0-9a-f]*\) [A-Za-z] $1\$/\1/p" "$build_dir/ADVERT.sym")
    [ -n "$value" ] || fail "ADVERT.COM has no symbol $1"
    echo "$value"
}

# The first number after the word in a probe's report.
probe_value() {
    dos_file "$1.OUT" | tr -d '\r' | sed -n "s/^.*$2 \([0-9][0-9]*\).*$/\1/p" | head -n 1
}

case "$case_name" in
no-vga)
    run_program ADVERT ADVERT
    run_program STATE PROBE STATE
    run_dosbox
    expect_status ADVERT 0
    expect_output ADVERT 'Sorry, you need a VGA monitor to view the screen.\r\n'
    [ "$(probe_value STATE mode)" = 3 ] || fail "the display is not in mode 03h afterwards"
    ;;
key)
    # The first rocket, as ADVERT.COM leaves it in memory: the next program
    # (loaded at the same place) reads it from beyond its own reach.
    rockets=$(( 16 * 0x$(sym __data_paragraph) + 0x$(sym _ZN6advert7rocketsE) ))
    run_program T0 PROBE TICKS
    run_program KEY PROBE KEY
    run_program ADVERT ADVERT
    run_program T1 PROBE TICKS
    run_program ROCKET PROBE PEEK "$(printf '%X' "$rockets")" 12
    run_program STATE PROBE STATE
    run_dosbox
    expect_status KEY 0
    expect_status ADVERT 0
    expect_output ADVERT ''
    [ "$(probe_value STATE mode)" = 3 ] || fail "the display is not back in mode 03h: $(dos_file STATE.OUT)"
    [ "$(probe_value STATE keys)" = 0 ] || fail "the waiting key was not taken: $(dos_file STATE.OUT)"
    t0=$(probe_value T0 ticks)
    t1=$(probe_value T1 ticks)
    elapsed=$(( (t1 - t0 + 1573040) % 1573040 ))
    # The reveal waits for 112 vertical retraces (1.6 s at 70 Hz, 29 ticks
    # of the 18.2 Hz clock); the whole run must stay well within bounds.
    echo "ADVERT.COM with a key waiting ran for $elapsed ticks ($(( elapsed * 55 )) ms)"
    [ "$elapsed" -ge 25 ] || fail "the show took only $elapsed ticks: the zoom and the reveal did not run"
    [ "$elapsed" -le 400 ] || fail "the show took $elapsed ticks: the fireworks did not end at once"
    # The rockets were launched (three draws of rand each, the first three
    # for rocket 0) and not one pass ran: a pass would have counted rocket
    # 0's launch delay down.
    next=1
    draws=()
    for _ in 1 2 3; do
        next=$(( (next * 1103515245 + 12345) & 0xFFFFFFFF ))
        draws+=($(( (next >> 16) & 0x7FFF )))
    done
    want=($(( 220 * draws[0] / 32767 + 50 )) 200 $(( 5000 * draws[1] / 32767 + 1 )) 3 6
          $(( 100 * draws[2] / 32767 + 50 )))
    read -r -a bytes <<<"$(dos_file ROCKET.OUT | tr -d '\r')"
    [ ${#bytes[@]} -eq 12 ] || fail "PROBE PEEK printed: $(dos_file ROCKET.OUT)"
    got=()
    for k in 0 2 4 6 8 10; do
        got+=($(( 0x${bytes[k+1]} * 256 + 0x${bytes[k]} )))
    done
    echo "rocket 0 after the show: x y delay rise-tick burst-tick rise = ${got[*]} (launched: ${want[*]})"
    [ "${got[*]}" = "${want[*]}" ] || fail "rocket 0 is not as launched: a fireworks pass ran"
    ;;
custom)
    # A program that advert --write-dos made from the example advert: with a
    # key waiting it plays the zoom and the reveal, ends in mode 03h, and
    # leaves its data block where the start-up moved it, above the stack.
    [ -n "${ADVERT_BINARY:-}" ] && [ -n "${ADVERT_EXAMPLES:-}" ] ||
        fail "set ADVERT_BINARY and ADVERT_EXAMPLES"
    "$ADVERT_BINARY" --write-dos "$work/c/NORTH.COM" --boards "$ADVERT_EXAMPLES/boards.txt" \
        --logo "$ADVERT_EXAMPLES/logo.png" || fail "advert --write-dos failed"
    block=$(( 16 * 0x$(sym __data_paragraph) + 0x$(sym __advert_block) ))
    run_program KEY PROBE KEY
    run_program NORTH NORTH
    run_program BLOCK PROBE PEEK "$(printf '%X' "$block")" 14
    run_program STATE PROBE STATE
    run_dosbox
    expect_status KEY 0
    expect_status NORTH 0
    expect_output NORTH ''
    [ "$(probe_value STATE mode)" = 3 ] || fail "the display is not back in mode 03h: $(dos_file STATE.OUT)"
    [ "$(probe_value STATE keys)" = 0 ] || fail "the waiting key was not taken: $(dos_file STATE.OUT)"
    # The mark, the size (806 + 200 x 60 = 3206h), the width and the height.
    got=$(dos_file BLOCK.OUT | tr -d '\r' | tr 'a-f' 'A-F' | xargs)
    want="41 44 56 45 52 54 1A 02 06 32 C8 00 3C 00"
    [ "$got" = "$want" ] || fail "the data block above the stack holds [$got], expected [$want]"
    ;;
end-time)
    [ -n "${ADVERT_BINARY:-}" ] || fail "set ADVERT_BINARY"
    "$ADVERT_BINARY" --write-dos "$work/c/END.COM" --end-after 6 || fail "advert --write-dos failed"
    run_program V0 PROBE PEEK 70 4
    run_program T0 PROBE TICKS
    run_program ALONE END
    run_program T1 PROBE TICKS
    run_program V1 PROBE PEEK 70 4
    run_program STATE PROBE STATE
    run_program KEY PROBE KEY
    run_program T2 PROBE TICKS
    run_program WAITING END
    run_program T3 PROBE TICKS
    run_dosbox
    expect_status ALONE 0
    expect_output ALONE ''
    expect_status WAITING 0
    [ "$(probe_value STATE mode)" = 3 ] || fail "the display is not back in mode 03h: $(dos_file STATE.OUT)"
    [ "$(probe_value STATE keys)" = 0 ] || fail "the end time's key was left in the buffer: $(dos_file STATE.OUT)"
    [ "$(dos_file V0.OUT)" = "$(dos_file V1.OUT)" ] \
        || fail "interrupt 1Ch was $(dos_file V0.OUT) before and $(dos_file V1.OUT) after"
    alone=$(( ($(probe_value T1 ticks) - $(probe_value T0 ticks) + 1573040) % 1573040 ))
    waiting=$(( ($(probe_value T3 ticks) - $(probe_value T2 ticks) + 1573040) % 1573040 ))
    echo "END.COM ran for $alone ticks alone and $waiting with a key waiting (6 s = 110 ticks)"
    # 110 ticks, and the program's load and return to text mode.
    [ "$alone" -ge 108 ] && [ "$alone" -le 140 ] || fail "alone it ran for $alone ticks, not about 110"
    [ "$waiting" -lt 100 ] || fail "a key before the end time did not end it: $waiting ticks"
    ;;
memory)
    # A first run measures the memory that a program gets with nothing
    # else loaded.
    run_program FREE PROBE MEMORY
    run_dosbox
    free=$(probe_value FREE memory)
    [ -n "$free" ] || fail "PROBE MEMORY reported nothing"

    # What ADVERT.COM needs, from its layout: the start of its heap, counted
    # from its PSP, and the show's heap blocks (2-byte header each).
    heap_from=$(( 16 * 0x$(sym __data_paragraph) + 0x$(sym __heap_start) ))
    com_size=$(stat -c %s "$build_dir/ADVERT.COM")
    picture=$(( 158 * 67 + 2 ))
    line_block=$(( 200 * 16 + 2 ))
    # name, lowest and highest memory (bytes from the PSP) of each path
    paths=(
        "START $(( com_size + 0x100 + 0x100 )) $(( heap_from - 1 ))"
        "FIRST $(( heap_from )) $(( heap_from + picture - 1 ))"
        "SECOND $(( heap_from + picture )) $(( heap_from + 2 * picture - 1 ))"
        "LINES $(( heap_from + 2 * picture )) $(( heap_from + 2 * picture + 7 * line_block - 1 ))"
    )
    batch=()
    for path in "${paths[@]}"; do
        read -r name low high <<<"$path"
        middle=$(( (low + high) / 2 ))
        kib=$(( (free - middle + 1023) / 1024 ))
        line "LOADFIX -$kib > NUL"
        run_program "M$name" PROBE MEMORY
        run_program "$name" ADVERT
        run_program "S$name" PROBE STATE
        line "LOADFIX -F > NUL"
    done
    run_dosbox
    for path in "${paths[@]}"; do
        read -r name low high <<<"$path"
        got=$(probe_value "M$name" memory)
        echo "$name: $got bytes left to the program (this path: $low-$high)"
        [ -n "$got" ] && [ "$got" -ge "$low" ] && [ "$got" -le "$high" ] \
            || fail "LOADFIX left $got bytes for the $name path, outside $low-$high"
        expect_status "$name" 1
    done
    expect_output START 'Out of memory error #1\r\n'
    expect_output FIRST 'Out of memory error #1\r\n'
    expect_output SECOND 'Out of memory error #1\r\n'
    expect_output LINES 'Out of memory error #2\r\n'
    # The picture buffers fail before the mode switch, the text lines after.
    for name in FIRST SECOND; do
        [ "$(probe_value "S$name" mode)" = 3 ] \
            || fail "the picture buffers' failure ($name) left mode $(probe_value "S$name" mode)"
    done
    [ "$(probe_value SLINES mode)" = 19 ] || fail "the text lines' failure came before the mode switch"
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name, $machine)"
