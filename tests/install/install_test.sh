#!/usr/bin/env bash
# cmake --install from a build of its own, run with that build renamed away.
#
#   install_test.sh SOURCE_DIR VERSION REFERENCE_ADVERT REFERENCE_PREVIEW [CMAKE_ARGS...]
#
# Configures and builds the source tree without its tests in a scratch
# folder, installs it into a prefix there, renames the build folder and then
# checks the installed tree: exactly the files it should hold, none naming
# the source tree or the build folder, the installed programs found on PATH
# giving the same pictures as the build that runs the tests, and the manual
# pages rendering without warnings and in step with --help.
set -euo pipefail

source_dir=$1
version=$2
reference_advert=$3
reference_preview=$4
shift 4
tests_dir="$(cd "$(dirname "$0")" && pwd)"
jobs=${ADVERT_INSTALL_TEST_JOBS:-4}

work=$(mktemp -d "${TMPDIR:-/tmp}/advert-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=tree_checks.sh
source "$tests_dir/tree_checks.sh"

build="$work/build"
prefix="$work/prefix"
cmake -S "$source_dir" -B "$build" -DADVERT_TESTS=OFF "$@" >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log" >&2; fail "cmake could not configure the build"; }
cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 \
    || { tail -n 40 "$work/build.log" >&2; fail "the build failed"; }
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
mv "$build" "$work/build-renamed-away"

# The modules, in the architecture's private folder.
multiarch=$(gcc -print-multiarch)
check_layout "$prefix" <<EOF
bin/advert
bin/advert-preview
lib/$multiarch/advert/advert-logo.so
lib/$multiarch/advert/advert-video.so
lib/$multiarch/advert/advert-window.so
share/advert/ADVERT.COM
share/advert/web/advert.html
share/advert/web/advert.js
share/advert/web/advert.wasm
share/doc/advert/README.md
share/doc/advert/copyright
share/man/man1/advert-preview.1
share/man/man1/advert.1
EOF
check_no_paths "$prefix" "$source_dir" "$build"
check_programs "$prefix/bin"
check_manuals "$prefix/share/man/man1" "" "$prefix/bin"
check_data "$prefix/share" "$prefix/share/doc/advert"
echo "install_test: the tree installed under $prefix holds and runs what it should"
