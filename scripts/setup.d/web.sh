#!/usr/bin/env bash
# The web page's test driver: playwright-core (driving Debian's Chromium) and
# pngjs from npm into tests/web/node_modules, at the versions tests/web/package-lock.json
# pins; skipped when they are already there at those versions.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/as_root.sh
cd tests/web
if ! command -v npm >/dev/null 2>&1; then
    # Debian's nodejs comes without npm; a Node.js that bundles its own npm
    # conflicts with Debian's npm package, so it is only installed when
    # missing (after an update: the package lists may be old or absent).
    export ADVERT_AS_ROOT_INSTEAD="apt-get update && apt-get install -y --no-install-recommends npm"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
    unset ADVERT_AS_ROOT_INSTEAD
fi
# npm ci starts from nothing every time; the lock file it installed from,
# kept beside the modules, tells that they are current.
stamp=node_modules/.advert-installed-from-package-lock.json
if [ -f "$stamp" ] && cmp -s package-lock.json "$stamp"; then
    exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json "$stamp"
