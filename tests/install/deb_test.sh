#!/usr/bin/env bash
# The Debian package: made by CPack from the build that runs the tests,
# checked by lintian, unpacked with dpkg-deb -x and run from there.
#
#   deb_test.sh BUILD_DIR SOURCE_DIR VERSION REFERENCE_ADVERT REFERENCE_PREVIEW
#
# The package goes to a scratch folder (cpack -B), so that the build folder
# is only read. Its fields: the version, the section, the libraries that
# dpkg-shlibdeps finds (FFmpeg's libraries among them, for the video
# module), no ffmpeg program asked for and dosbox suggested; its files:
# exactly the installed tree under /usr with the manual pages and the
# changelog compressed. lintian may report information, no warning and no
# error.
set -euo pipefail

build_dir=$1
source_dir=$2
version=$3
reference_advert=$4
reference_preview=$5
tests_dir="$(cd "$(dirname "$0")" && pwd)"

work=$(mktemp -d "${TMPDIR:-/tmp}/advert-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=tree_checks.sh
source "$tests_dir/tree_checks.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out") \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/out/advert_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = advert ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Section)" = video ] || fail "Section: $(field Section)"
[ -z "$(field Recommends)" ] || fail "Recommends: $(field Recommends)"
[ "$(field Suggests)" = dosbox ] || fail "Suggests: $(field Suggests)"
depends=$(field Depends)
field Depends | tr ',' '\n' | awk '{ print $1 }' >"$work/depends"
for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 libgif7 libx11-6 libsixel1 \
    libavcodec59 libavformat59 libavutil57; do
    grep -qx -- "$library" "$work/depends" || fail "Depends has no $library: $depends"
done
! grep -qE '^(ffmpeg|dosbox)$' "$work/depends" || fail "Depends: $depends"
[ "$(field Description | wc -l)" -gt 5 ] || fail "the description has no long part"

root="$work/root"
dpkg-deb -x "$deb" "$root"
# The modules, in the architecture's private folder.
multiarch=$(gcc -print-multiarch)
check_layout "$root" <<EOF
usr/bin/advert
usr/bin/advert-preview
usr/lib/$multiarch/advert/advert-logo.so
usr/lib/$multiarch/advert/advert-video.so
usr/lib/$multiarch/advert/advert-window.so
usr/share/advert/ADVERT.COM
usr/share/advert/web/advert.html
usr/share/advert/web/advert.js
usr/share/advert/web/advert.wasm
usr/share/doc/advert/README.md
usr/share/doc/advert/changelog.gz
usr/share/doc/advert/copyright
usr/share/lintian/overrides/advert
usr/share/man/man1/advert-preview.1.gz
usr/share/man/man1/advert.1.gz
EOF
check_no_paths "$root" "$source_dir" "$build_dir"
check_programs "$root/usr/bin"
check_manuals "$root/usr/share/man/man1" .gz "$root/usr/bin"
check_data "$root/usr/share" "$root/usr/share/doc/advert"

status=0
lintian --pedantic --display-info --display-experimental --show-overrides --fail-on error,warning \
    "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian ends with status $status (2: it reports warnings or errors)"
echo "deb_test: $(basename "$deb") is clean for lintian and runs unpacked"
