#!/bin/sh
# One run of the package's node tests inside Stryker's sandbox: the sandbox's (possibly mutated)
# hotel.js and index.js, beside the module the web build compiled.
set -e
cp "$BRENLOW_WEB_BUILD/package/brenlow-core.js" "$BRENLOW_WEB_BUILD/package/brenlow-core.wasm" package/
BRENLOW_PACKAGE=$PWD/package exec node --expose-gc --test tests/package.test.mjs
