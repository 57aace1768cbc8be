#!/usr/bin/env bash
# The npm package as a user gets it: its tarball installed into a new project (npm init -y),
# offline; the README's JavaScript example saved and run the two ways the README gives
# (example.mjs, and example.js under "type": "module"), printing exactly the output the README
# shows; the package from CommonJS (import() on any Node.js, require() where Node.js has it);
# a browser bundle made by esbuild (from web/node_modules) without externals; and a TypeScript
# check with the settings docs/web.md gives, by two compilers from
# web/node_modules, pinned by web/package-lock.json (TypeScript 5.9 and the native 7.0, the one
# `npm install typescript` brings now), each of which must also reject a Number where a BigInt
# belongs.
set -euo pipefail
build=$BRENLOW_WEB_BUILD
source=$BRENLOW_SOURCE
tarball=$build/brenlow-$BRENLOW_VERSION.tgz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "install: $*" >&2
  exit 1
}
compilers=("$source/web/node_modules/typescript/bin/tsc" "$source/web/node_modules/typescript-7/bin/tsc")
if [[ ! -x ${compilers[0]} || ! -x ${compilers[1]} ]]; then
  # Skipped with the reason; CI sets BRENLOW_WEB_REQUIRED=1, and there it fails instead.
  echo "skipped: tsc is not installed (npm ci in web/, which the web preset's configure step runs)"
  [[ ${BRENLOW_WEB_REQUIRED:-} == 1 ]] && exit 1
  exit 77
fi

cd "$scratch"
npm init -y >/dev/null
npm install --offline --no-audit --no-fund "$tarball" >/dev/null || fail "npm cannot install $tarball offline"
[[ -f node_modules/brenlow/brenlow-core.wasm ]] || fail "the package holds no brenlow-core.wasm"

# block MARKER: the fenced block after the line MARKER in the README, fences left out.
block() {
  awk -v marker="$1" '$0 == marker { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' "$source/README.md"
}
# block MARKER [FILE]: the same in FILE (default the README).
docblock() {
  awk -v marker="$1" '$0 == marker { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' "$2"
}
block '<!-- example: javascript -->' >example.mjs
[[ -s example.mjs ]] || fail "the README shows no JavaScript example (marker <!-- example: javascript -->)"
expected=$(block '<!-- output: javascript -->')
printed=$(node example.mjs) || fail "the README's JavaScript example fails as example.mjs"
[[ "$printed" == "$expected" ]] ||
  fail $'the README shows another output than its JavaScript example prints:\n'"$(diff <(echo "$expected") <(echo "$printed"))"
# As example.js, in a project whose package.json says "type": "module".
node -e "const p=require('./package.json'); p.type='module'; require('fs').writeFileSync('package.json', JSON.stringify(p))"
cp example.mjs example.js
[[ "$(node example.js)" == "$expected" ]] || fail 'the example fails as example.js under "type": "module"'

# From CommonJS: import() on every Node.js the package supports; require() from Node.js 20.19 and
# 22.12 on, which load ES modules that way.
cat >imported.cjs <<'JS'
import('brenlow').then(async ({ createHotel }) => {
  const hotel = await createHotel();
  console.log(String(hotel.addBus('blue', 3n).roomOf(2n)));
  hotel.dispose();
});
JS
[[ "$(node imported.cjs)" == 2 ]] || fail "import('brenlow') fails from CommonJS"
if node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit((a === 20 && b >= 19) || (a === 22 && b >= 12) || a > 22 ? 0 : 1)'; then
  cat >required.cjs <<'JS'
const { createHotel } = require('brenlow');
createHotel().then((hotel) => { console.log(String(hotel.addBus('blue', 3n).roomOf(2n))); hotel.dispose(); });
JS
  [[ "$(node --no-warnings required.cjs)" == 2 ]] || fail "require('brenlow') fails on Node.js $(node --version)"
fi

# For a browser: a bundler picks the package's browser entry, which names no node: module, so
# that the bundle builds without marking anything external.
esbuild=$source/web/node_modules/.bin/esbuild
[[ -x $esbuild ]] || fail "esbuild is not installed (npm ci in web/)"
cat >page.mjs <<'JS'
import { createHotel, setWasmLocation } from 'brenlow';
setWasmLocation('/assets/brenlow-core.wasm');
const hotel = await createHotel();
document.body.textContent = String(hotel.addBus('blue', 3n).roomOf(2n));
JS
"$esbuild" page.mjs --bundle --platform=browser --format=esm --outfile=bundle.js --log-level=error ||
  fail "esbuild --bundle --platform=browser cannot bundle the package"
if grep -q 'node:' bundle.js; then
  fail "the browser bundle names a node: module"
fi

docblock '<!-- tsconfig -->' "$source/docs/web.md" >tsconfig.json
[[ -s tsconfig.json ]] || fail "docs/web.md gives no TypeScript settings (marker <!-- tsconfig -->)"
cat >typed.ts <<'TS'
import { createHotel, type Arrival, type InfiniteBuses, OutOfMemoryError } from 'brenlow';

const hotel = await createHotel();
const alice: Arrival = hotel.addGuest({ id: 'alice', kind: 'vm', vcpu: 2, memMB: 4096 });
const fleet: InfiniteBuses = hotel.addInfiniteBuses('fleet');
const room: bigint = alice.roomOf(0n) + fleet.seatRoom(2n, 3n);
const who: { arrival: string; member: bigint } = hotel.whoIsInRoom(room);
const names: string[] = hotel.transforms();
const size: bigint = hotel.arrivals()[0].size;
const infinite: boolean = hotel.arrivals()[0].infinite;
const steps = hotel.explainSeatRoom(fleet, 2n, 3n);
const wrapped: boolean = steps[0].wrapped || steps.some((s) => s.wrapped);
const bob: Arrival = hotel.addGuest({ id: 'bob' }); // the request's other fields default
const checked: bigint = bob.checkedRoomOf(0n) + fleet.checkedSeatRoom(0n, 1n);
const count: number = hotel.arrivalCount;
const newest: Arrival = hotel.arrivalAt(-1);
const firstSteps = hotel.explainWhoIsInRoom(room, { limit: 10 }).length;
console.log(checked, count, newest, firstSteps);
const saved: { index: number; label: string; size: string; infinite: boolean } = bob.toJSON();
console.log(who, names, size, infinite, wrapped, saved, new OutOfMemoryError('x') instanceof Error);
hotel.dispose();
TS
for tsc in "${compilers[@]}"; do
  "$tsc" -p . || fail "$("$tsc" --version): the package's declarations do not type-check a correct program"
done
cat >wrong.ts <<'TS'
import { createHotel } from 'brenlow';
const hotel = await createHotel();
hotel.whoIsInRoom(3);
TS
for tsc in "${compilers[@]}"; do
  if "$tsc" --strict --noEmit --module nodenext --moduleResolution nodenext --target es2022 wrong.ts >/dev/null; then
    fail "$("$tsc" --version): the declarations accept a Number where a BigInt belongs"
  fi
done
echo "install ok: $(basename "$tarball") installed offline; the README's example prints what it shows as .mjs and .js; CommonJS loads it; esbuild bundles it for a browser; its types check with the documented settings under TypeScript 5.9 and 7.0"
