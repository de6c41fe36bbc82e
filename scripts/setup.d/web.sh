#!/usr/bin/env bash
# The web page's test driver: playwright-core (driving Debian's Chromium) and
# pngjs from npm into web/node_modules, at the versions web/package-lock.json
# pins.
set -euo pipefail
cd "$(dirname "$0")/../../web"
npm ci --no-audit --no-fund --loglevel=error
