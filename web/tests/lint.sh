#!/bin/sh
# The JavaScript under web/ formatted as prettier writes it (100 columns) and clean of eslint's
# findings (eslint.config.mjs). Skips (77) when the tools are not installed; CI sets
# BRENLOW_WEB_REQUIRED=1, and there it fails instead.
cd "$(dirname "$0")/.." || exit 1
if [ ! -x node_modules/.bin/prettier ] || [ ! -x node_modules/.bin/eslint ]; then
  echo "prettier or eslint is not installed (npm ci in web/, which the web preset runs)"
  [ "${BRENLOW_WEB_REQUIRED:-}" = 1 ] && exit 1
  exit 77
fi
node_modules/.bin/prettier --check . && node_modules/.bin/eslint .
