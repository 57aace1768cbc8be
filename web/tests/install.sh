#!/usr/bin/env bash
# The npm package as a user gets it: its tarball installed into an empty project, offline; the
# README's JavaScript example run exactly as printed, printing exactly the output the README
# shows; and a TypeScript check against the package's declarations (tsc from web/node_modules,
# pinned by web/package-lock.json), which must also reject a Number where a BigInt belongs.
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
tsc=$source/web/node_modules/.bin/tsc
if [[ ! -x $tsc ]]; then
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
block '<!-- example: javascript -->' >example.mjs
[[ -s example.mjs ]] || fail "the README shows no JavaScript example (marker <!-- example: javascript -->)"
printed=$(node example.mjs) || fail "the README's JavaScript example fails"
[[ "$printed" == "$(block '<!-- output: javascript -->')" ]] ||
  fail $'the README shows another output than its JavaScript example prints:\n'"$(diff <(block '<!-- output: javascript -->') <(echo "$printed"))"

cat >tsconfig.json <<'JSON'
{ "compilerOptions": { "strict": true, "noEmit": true, "module": "nodenext", "moduleResolution": "nodenext", "target": "es2022", "skipLibCheck": false } }
JSON
cat >typed.ts <<'TS'
import { createHotel, type Arrival, type InfiniteBuses, OutOfMemoryError } from 'brenlow';

const hotel = await createHotel();
const alice: Arrival = hotel.addGuest({ id: 'alice', kind: 'vm', vcpu: 2, memMB: 4096 });
const fleet: InfiniteBuses = hotel.addInfiniteBuses('fleet');
const room: bigint = alice.roomOf(0n) + fleet.seatRoom(2n, 3n);
const who: { arrival: string; member: bigint } = hotel.whoIsInRoom(room);
const names: string[] = hotel.transforms();
const size: bigint = hotel.arrivals()[0].size;
console.log(who, names, size, new OutOfMemoryError('x') instanceof Error);
hotel.dispose();
TS
node -e "const p=require('./package.json'); p.type='module'; require('fs').writeFileSync('package.json', JSON.stringify(p))"
"$tsc" -p . || fail "the package's declarations do not type-check a correct program"
cat >wrong.ts <<'TS'
import { createHotel } from 'brenlow';
const hotel = await createHotel();
hotel.whoIsInRoom(3);
TS
if "$tsc" --strict --noEmit --module nodenext --moduleResolution nodenext --target es2022 wrong.ts >/dev/null; then
  fail "the declarations accept a Number where a BigInt belongs"
fi
echo "install ok: $(basename "$tarball") installed offline; the README's example prints what it shows; its types check"
