#!/usr/bin/env bash
# Renders a manual page with man-db and checks it against its program.
#
#   manual_test.sh PROGRAM PAGE FOOTER SECTION...
#
# - man --warnings renders PAGE (plain or gzipped) without a message;
# - its section headings are SECTION..., in that order, and no others;
# - the entries of its OPTIONS section name exactly the options that
#   PROGRAM --help lists, no more and no fewer;
# - its footer names FOOTER (the program's name and version).
set -euo pipefail

program=$1
page=$2
footer=$3
shift 3
sections=("$@")

fail() {
    echo "FAIL ($page): $*" >&2
    exit 1
}

command -v man >/dev/null || fail "man is not installed (Debian package man-db)"
[ -f "$page" ] || fail "no such page"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" >"$work/page" 2>"$work/warnings" \
    || fail "man failed: $(cat "$work/warnings")"
[ ! -s "$work/warnings" ] || fail "man --warnings: $(cat "$work/warnings")"

grep -E '^[A-Z][A-Z ]*[A-Z]$' "$work/page" >"$work/sections" || true
printf '%s\n' "${sections[@]}" >"$work/expected-sections"
diff -u "$work/expected-sections" "$work/sections" >&2 || fail "the sections differ (- wanted, + found)"

# --help: each option line starts with two spaces and its names, "-h,--help"
# (a description that goes on to another line goes on further in).
"$program" --help </dev/null >"$work/help" || fail "$program --help failed"
awk '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; ++i) print names[i] }' "$work/help" \
    | sort >"$work/help-options"
[ -s "$work/help-options" ] || fail "$program --help lists no options"

# The page: each entry of OPTIONS starts at the indentation of 7 with its
# names, "-h, --help" or "--scale N".
awk '/^[A-Z]/ { in_options = ($0 == "OPTIONS"); next }
     in_options && /^       -/ {
         line = substr($0, 8)
         while (match(line, /^-[^ ,]+/)) {
             print substr(line, 1, RLENGTH)
             line = substr(line, RLENGTH + 1)
             if (line !~ /^, /) break
             line = substr(line, 3)
         }
     }' "$work/page" | sort >"$work/page-options"
diff -u "$work/help-options" "$work/page-options" >&2 \
    || fail "the options of $program --help and of the page differ (- --help only, + page only)"

last=$(grep -v '^[[:space:]]*$' "$work/page" | tail -n 1)
[[ "$last" == *"$footer"* ]] || fail "the footer \"$last\" does not name $footer"

echo "$page: $(wc -l <"$work/page-options") options, sections ${sections[*]}"
