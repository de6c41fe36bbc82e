# shellcheck shell=bash
# shellcheck disable=SC2154  # $work, $version and the rest come from the script that sources this
# Checks of an installed tree, shared by install_test.sh and deb_test.sh.
# Source it; each check ends the test through fail() with a message.
#
# Expects: $work (a scratch folder), $version (the project's version),
# $reference_advert and $reference_preview (the programs of the build that
# runs the tests), $source_dir (the source tree), $tests_dir (this folder).

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file under ROOT, relative to it, sorted, against the list on stdin.
check_layout() {
    local root=$1
    (cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/found-files"
    LC_ALL=C sort >"$work/wanted-files"
    diff -u "$work/wanted-files" "$work/found-files" >&2 \
        || fail "the files under $root differ (- wanted, + found)"
}

# No file under ROOT names any of the folders given after it.
check_no_paths() {
    local root=$1
    shift
    local folder hits
    for folder in "$@"; do
        hits=$(grep -rlaF -- "$folder" "$root" || true)
        [ -z "$hits" ] || fail "files under $root name $folder: $hits"
    done
}

# Runs the installed programs from BINDIR, found on PATH from a folder of
# their own with nothing else on PATH but the system's, against the
# reference programs: the same screenshot, GIF and artwork pictures byte for
# byte, a video (its module found where it was installed; no ffmpeg program
# on PATH), and --version.
check_programs() {
    local bindir=$1
    local run="$work/run" ref="$work/reference"
    mkdir -p "$run" "$ref"
    local -a env_run=(env -i "HOME=$work" "PATH=$bindir:/usr/local/bin:/usr/bin:/bin" LC_ALL=C.UTF-8)

    local printed
    printed=$(cd "$run" && "${env_run[@]}" advert --version) || fail "advert --version failed"
    [ "$printed" = "advert $version" ] || fail "advert --version printed \"$printed\", not \"advert $version\""

    (cd "$ref" && "$reference_advert" --screenshot lines.png --at 4.5 \
        && "$reference_advert" --record show.gif --length 3 \
        && "$reference_preview" --logo-sheet logo.png --font-sheet font.png) >/dev/null \
        || fail "the reference programs failed"
    (cd "$run" && "${env_run[@]}" advert --screenshot lines.png --at 4.5) \
        || fail "the installed advert could not take a screenshot"
    (cd "$run" && "${env_run[@]}" advert --record show.gif --length 3 2>/dev/null) \
        || fail "the installed advert could not record a GIF"
    (cd "$run" && "${env_run[@]}" advert-preview --logo-sheet logo.png --font-sheet font.png) \
        || fail "the installed advert-preview failed"
    local file
    for file in lines.png show.gif logo.png font.png; do
        cmp "$ref/$file" "$run/$file" || fail "$file differs from the build's own"
    done

    # The window's module is found where it was installed (here without a
    # display: the module's own message says so).
    local said
    said=$(cd "$run" && "${env_run[@]}" advert 2>&1 >/dev/null) && fail "advert without a display succeeded"
    case $said in
        "advert: no display to open a window on"*) ;;
        *) fail "the installed advert did not load its window module: $said" ;;
    esac

    (cd "$run" && env -i "HOME=$work" "PATH=$bindir" LC_ALL=C.UTF-8 \
        advert --record show.mp4 --length 1 2>/dev/null) \
        || fail "the installed advert could not record a video with its module"
    [ -s "$run/show.mp4" ] || fail "the video is empty"
}

# The manual pages in MANDIR (named NAME.1 plus SUFFIX) against the installed
# programs in BINDIR.
check_manuals() {
    local mandir=$1 suffix=$2 bindir=$3
    bash "$tests_dir/manual_test.sh" "$bindir/advert" "$mandir/advert.1$suffix" "advert $version" \
        NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO" \
        || fail "the manual page of advert"
    bash "$tests_dir/manual_test.sh" "$bindir/advert-preview" "$mandir/advert-preview.1$suffix" \
        "advert $version" NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO" \
        || fail "the manual page of advert-preview"
}

# The web page carries the version in its caption; the copyright file is in
# Debian's format with LICENSE's text whole.
check_data() {
    local datadir=$1 docdir=$2
    local script="$datadir/advert/web/advert.js"
    ! grep -qF '@ADVERT_VERSION@' "$script" || fail "$script still has the version's placeholder"
    grep -qF "'$version'" "$script" || fail "$script does not hold the version $version"

    local copyright="$docdir/copyright"
    head -n 1 "$copyright" | grep -q '^Format: .*/copyright-format/1.0/$' \
        || fail "$copyright is not in Debian's machine-readable format"
    grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" "$copyright" \
        || fail "$copyright does not hold LICENSE's copyright line"
    # The last paragraph, the licence's text, unindented.
    awk 'found { sub(/^ /, ""); if ($0 == ".") $0 = ""; print } /^License: Expat$/ { found = (++n == 2) }' \
        "$copyright" >"$work/licence-text"
    sed -n '/^Permission /,$p' "$source_dir/LICENSE" | diff -u - "$work/licence-text" >&2 \
        || fail "$copyright does not hold LICENSE's text (- LICENSE, + copyright)"
}
