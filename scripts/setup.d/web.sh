#!/usr/bin/env bash
# The web page's test driver: playwright-core (driving Debian's Chromium) and
# pngjs from npm into web/node_modules, at the versions web/package-lock.json
# pins.
set -euo pipefail
cd "$(dirname "$0")/../../web"
if ! command -v npm >/dev/null 2>&1; then
    # Debian's nodejs comes without npm; a Node.js that bundles its own npm
    # conflicts with Debian's npm package, so it is only installed when missing.
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
fi
npm ci --no-audit --no-fund --loglevel=error
