#!/usr/bin/env bash
# Builds the show for the browser with emscripten: a static folder
# OUT/site with advert.html, advert.js and advert.wasm, and nothing else.
#
#   web/build.sh OUT [--generated DIR] [--werror]
#
# --generated DIR takes the tables that the build makes (the artwork's
# logo_image.inc and rom_font_8x16.cpp, and show_cost_table.cpp, the show's
# cost table derived from ADVERT.COM's counted runs) and the list of the
# sources to compile (web_sources.txt) from a host build's generated/
# folder; without it a host build of its own in OUT/host makes them (CMake,
# the DOS program and its cost derivation, nothing else). The page's caption shows the version of the project() line in the top-level
# CMakeLists.txt.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
usage() {
    echo "usage: web/build.sh OUT [--generated DIR] [--werror]" >&2
    exit 2
}
out=""
generated=""
werror=()
while [ $# -gt 0 ]; do
    case "$1" in
        --generated)
            [ $# -ge 2 ] && [ -n "$2" ] || usage
            generated="$2"; shift 2 ;;
        --werror) werror=(-Werror); shift ;;
        -*) echo "web/build.sh: unknown option $1" >&2; exit 2 ;;
        *) [ -z "$out" ] || usage
           out="$1"; shift ;;
    esac
done
[ -n "$out" ] || usage

# Debian's emscripten finds its JavaScript parser among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
for tool in em++ node gzip; do
    command -v "$tool" >/dev/null || { echo "web/build.sh: $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done

version="$(sed -n 's/^project(advert VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "web/build.sh: no version in $root/CMakeLists.txt" >&2; exit 1; }

mkdir -p "$out/obj" "$out/site"
out="$(cd "$out" && pwd)"

# --- the tables that the build makes ---
if [ -z "$generated" ]; then
    command -v cmake >/dev/null || { echo "web/build.sh: cmake is not installed (scripts/setup installs it)" >&2; exit 1; }
    cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DADVERT_WEB=OFF -DADVERT_TESTS=OFF >/dev/null
    cmake --build "$out/host" --target show_cost_table -j 4 >/dev/null
    generated="$out/host/generated"
fi
for table in logo_image.inc rom_font_8x16.cpp show_cost_table.cpp web_sources.txt; do
    [ -f "$generated/$table" ] || { echo "web/build.sh: $generated/$table is missing" >&2; exit 1; }
done

# --- compile: the show, the emulated PC and the web host ---
# The build lists them, in the order they are linked (web/CMakeLists.txt).
mapfile -t sources < "$generated/web_sources.txt"
compile_flags=(-std=c++20 -O2 -fexceptions -I"$root" -I"$generated"
               -Wall -Wextra -Wpedantic -Wshadow "${werror[@]}")
rm -f "$out"/obj/*.o
pids=()
objects=()
for source in "${sources[@]}"; do
    object="$out/obj/$(basename "$(dirname "$source")")_$(basename "$source" .cpp).o"
    objects+=("$object")
    em++ "${compile_flags[@]}" -c "$source" -o "$object" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
[ "$failed" -eq 0 ] || { echo "web/build.sh: compilation failed" >&2; exit 1; }

# --- link ---
# ASYNCIFY lets the program sleep at its frame alarm and be woken at an
# animation frame; the runtime's exit is a C++ exception (-fexceptions: the
# JavaScript-based kind, which ASYNCIFY can unwind through). Optimised for
# speed (-O2): the emulated PC costs the browser a third less than at -Oz,
# and its code is smaller even so; only the JavaScript grows a little.
link_flags=(
    -O2 -fexceptions
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sMODULARIZE -sEXPORT_NAME=createAdvert
    -sENVIRONMENT=web -sFILESYSTEM=0
    -sEXPORTED_FUNCTIONS=_advert_play,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,HEAPU8
    -sINITIAL_MEMORY=16777216
)
site="$out/site"
rm -f "$site"/*
em++ "${objects[@]}" "${link_flags[@]}" -o "$out/obj/advert.js"
{ cat "$out/obj/advert.js"; sed "s/@ADVERT_VERSION@/$version/" "$root/web/page.js"; } > "$site/advert.js"
cp "$out/obj/advert.wasm" "$site/advert.wasm"
cp "$root/web/advert.html" "$site/advert.html"

# --- the size a browser downloads ---
total=0
gzipped=0
for file in "$site"/*; do
    total=$((total + $(wc -c < "$file")))
    gzipped=$((gzipped + $(gzip -9 -c "$file" | wc -c)))
done
awk -v site="$site" -v total="$total" -v gzipped="$gzipped" 'BEGIN {
    printf "web: %s: %d bytes, %d bytes gzipped (%.1f KB; goal under 100 KB)\n", site, total, gzipped, gzipped / 1024
}'
