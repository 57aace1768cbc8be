#!/usr/bin/env bash
# Mutation testing of the npm package: builds the web preset where it is not built yet, then
# runs Stryker (pinned in web/package-lock.json) over package/hotel.js and package/index.js
# with the package's node tests as the judge. Prints every surviving mutant and the score, and
# writes the full report to build/web/mutation.json. Takes a few minutes on two cores.
# Usage: web/tests/mutation.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD
build=$source/build/web
if [[ ! -f $build/package/brenlow-core.wasm || ! -x web/node_modules/.bin/stryker ]]; then
  cmake --preset web >/dev/null
fi
cmake --build --preset web >/dev/null
cd web
BRENLOW_WEB_BUILD=$build BRENLOW_SOURCE=$source BRENLOW_MUTATION_REPORT=$build/mutation.json \
  BRENLOW_MUTATION_SANDBOX=$build/mutation-sandbox node_modules/.bin/stryker run
