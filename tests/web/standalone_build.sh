#!/usr/bin/env bash
# web/build.sh without CMake: builds the site into a folder of its own and
# checks that it is the site the build made.
#   standalone_build.sh BUILT_SITE OUT [build.sh options...]
set -euo pipefail
built=$1
out=$2
shift 2
rm -rf "$out"
bash "$(dirname "$0")/../../web/build.sh" "$out" "$@"
for file in advert.html advert.js advert.wasm; do
    if ! cmp -s "$built/$file" "$out/site/$file"; then
        echo "FAIL: web/build.sh made another $file than the build's ($built/$file)" >&2
        exit 1
    fi
done
echo "web/build.sh made the build's site: advert.html, advert.js, advert.wasm"
