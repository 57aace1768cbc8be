// The explorer's reading of typed numbers and labels, and its state in the link.
import assert from 'node:assert/strict';
import { test } from 'node:test';

const {
  parseU64,
  parseLabel,
  parseState,
  readLink,
  formatState,
  emptyState,
  nextWindow,
  previousWindow,
  clampWindow,
  MAX,
  LAST_WINDOW,
  MAX_ADMISSIONS,
  TICKS,
} = await import(`${process.env.BRENLOW_WEB_BUILD}/site/state.js`);

test('a typed room is a decimal number from 0 to 2^64 - 1, and anything else says why', () => {
  const cases = [
    ['0', 0n],
    [' 42 ', 42n],
    ['18446744073709551615', MAX],
    ['007', 7n],
    ['', /Enter/],
    ['   ', /Enter/],
    ['-1', /negative/],
    ['1e3', /decimal digits/],
    ['0x10', /decimal digits/],
    ['3.5', /decimal digits/],
    ['12 13', /decimal digits/],
    ['18446744073709551616', /at most/],
  ];
  for (const [text, expected] of cases) {
    const got = parseU64(text, 'a room');
    if (typeof expected === 'bigint') assert.deepEqual(got, { value: expected }, text);
    else assert.match(got.error, expected, text);
  }
  assert.match(parseLabel('').error, /Enter a label/);
  assert.match(parseLabel('x'.repeat(41)).error, /at most 40/);
  assert.match(parseLabel('a\u0001b').error, /control/);
  assert.match(parseLabel('a\ud800b').error, /whole Unicode characters/);
  assert.match(parseLabel('x'.repeat(41)).error, /at most 40 characters, not 41/);
  // Every text-direction control is refused, named by its code point; right-to-left letters are
  // labels like any other.
  for (const [c, name] of [
    ['\u061c', 'ARABIC LETTER MARK'],
    ['\u200e', 'LEFT-TO-RIGHT MARK'],
    ['\u200f', 'RIGHT-TO-LEFT MARK'],
    ['\u202a', 'LEFT-TO-RIGHT EMBEDDING'],
    ['\u202b', 'RIGHT-TO-LEFT EMBEDDING'],
    ['\u202c', 'POP DIRECTIONAL FORMATTING'],
    ['\u202d', 'LEFT-TO-RIGHT OVERRIDE'],
    ['\u202e', 'RIGHT-TO-LEFT OVERRIDE'],
    ['\u2066', 'LEFT-TO-RIGHT ISOLATE'],
    ['\u2067', 'RIGHT-TO-LEFT ISOLATE'],
    ['\u2068', 'FIRST STRONG ISOLATE'],
    ['\u2069', 'POP DIRECTIONAL ISOLATE'],
  ]) {
    const code = `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
    assert.equal(
      parseLabel(`inf${c}live`).error,
      `Label cannot hold text-direction controls, which would reorder the text around it: ${code} ${name}.`,
    );
  }
  assert.match(
    parseLabel('a\u202eb\u2066c\u202e').error,
    /: U\+202E RIGHT-TO-LEFT OVERRIDE, U\+2066 LEFT-TO-RIGHT ISOLATE\.$/,
  );
  for (const label of ['שלום', 'مرحبا', 'abc שלום 12', '\u200d', '\u2067'.slice(1) + 'x'])
    assert.equal(parseLabel(label).value, label);
  assert.deepEqual(parseLabel('\ud83d\ude00'), { value: '\ud83d\ude00' });
  assert.deepEqual(parseLabel(' blue '), { value: 'blue' });
});

test('the state survives the link, and what cannot be read is left out', () => {
  const state = {
    admissions: [
      { kind: 'guest', label: 'alice' },
      { kind: 'bus', label: 'a b,c:d', k: MAX },
      { kind: 'infinite', label: 'ghost' },
      { kind: 'fleet', label: 'fleet' },
    ],
    window: 18446744073709551488n,
    question: { kind: 'seat', args: [4n, 2n, 3n] },
    explain: true,
    view: 'flood',
    tick: 7,
  };
  const fragment = formatState(state);
  assert.equal(
    fragment,
    'a=g:alice,b:a%20b%2Cc%3Ad:18446744073709551615,i:ghost,f:fleet&w=18446744073709551488&q=seat:4:2:3&x=1&v=flood&t=7',
  );
  assert.deepEqual(readLink(`#${fragment}`), { state, ignored: [] });
  // A guest that filed a request keeps it in the link, in the ledger's own record form; one that
  // filed none, or only empty values, keeps the short form.
  const guests = {
    ...emptyState(),
    admissions: [
      { kind: 'guest', label: 'x', guestKind: 'a:b', vcpu: -1n, memMB: 0n },
      { kind: 'guest', label: 'y', guestKind: '', vcpu: 0n, memMB: 0n },
      { kind: 'guest', label: 'z', guestKind: '', vcpu: 0n, memMB: 1n },
    ],
  };
  assert.equal(formatState(guests), 'a=g:x:a%3Ab:-1:0,g:y,g:z::0:1');
  assert.deepEqual(
    readLink(formatState(guests)).state.admissions.map((a) => a.guestKind),
    ['a:b', undefined, ''],
  );
  assert.deepEqual(parseState(''), emptyState());
  assert.deepEqual(parseState('#a=x:y,b:blue,b:blue:-3,g:,g:ok&w=-1&q=who:1:2'), {
    ...emptyState(),
    admissions: [{ kind: 'guest', label: 'ok' }],
  });
});

// [link, what the state holds beyond an empty one, text of each ignored part]
const links = [
  [
    '#w=18446744073709551615',
    { window: LAST_WINDOW },
    [/last window starts at room 18446744073709551552/],
  ],
  ['#w=18446744073709551552', { window: LAST_WINDOW }, []],
  ['#w=18446744073709551616', {}, [/w="18446744073709551616"/]],
  ['#w=1e3&w=5', { window: 5n }, [/the first w="1e3", as the link gives w= again \(w="5"\)/]],
  ['#w=-5&w=64', { window: 64n }, [/^the first w="-5", as the link gives w= again \(w="64"\)$/]],
  ['#w=-5', {}, [/^w="-5": the window's first room cannot be negative; /]],
  [
    '#w=%205',
    {},
    [/^w="%205": the window's first room must be a whole number in decimal digits; /],
  ],
  // Each admission that is left out says why, naming the value.
  [
    '#a=b:x:-3,b:x:0x10,b:x:18446744073709551616,b:x:%205',
    {},
    [
      /"b:x:-3": the bus size k cannot be negative \("-3"\)$/,
      /"b:x:0x10": the bus size k must be a whole number in decimal digits \("0x10"\)$/,
      /"b:x:18446744073709551616": the bus size k must be at most 18446744073709551615 \(2\^64 - 1\)/,
      /"b:x:%205": the bus size k must be a whole number in decimal digits/,
    ],
  ],
  [
    `#a=g:${'x'.repeat(41)},g:${'x'.repeat(40)}`,
    { admissions: [{ kind: 'guest', label: 'x'.repeat(40) }] },
    [/the guest's id must be at most 40 characters, not 41$/],
  ],
  [
    '#a=i:inf-bus%3A%E2%80%AEetinifni,f:%E2%81%A7x,i:%D7%A9%D7%9C%D7%95%D7%9D',
    { admissions: [{ kind: 'infinite', label: 'שלום' }] },
    [
      /^admission "i:inf-bus%3A%E2%80%AEetinifni": the label cannot hold text-direction controls, [^:]*: U\+202E RIGHT-TO-LEFT OVERRIDE$/,
      /U\+2067 RIGHT-TO-LEFT ISOLATE$/,
    ],
  ],
  [
    '#a=g:%20a,b:x:1:2',
    {},
    [
      /the guest's id has spaces at an end \(" a"\)/,
      /it has 3 fields after the kind; b:<label>:<k>$/,
    ],
  ],
  ['#a=q:x', {}, [/"q" is no kind of party/]],
  ['#q=foo:1', {}, [/"foo" is no question/]],
  ['#q=seat:1:2', {}, [/seat takes 3 numbers, not 2/]],
  ['#q=room:1:-2', {}, [/the member cannot be negative \("-2"\)$/]],
  [
    '#a=g:%E0%A4%A,g:%41',
    { admissions: [{ kind: 'guest', label: 'A' }] },
    [/admission "g:%E0%A4%A"/],
  ],
  [
    '#a=b:x:3:4,b:y,i:z:5,f:w',
    { admissions: [{ kind: 'fleet', label: 'w' }] },
    [/"b:x:3:4"/, /"b:y"/, /"i:z:5"/],
  ],
  ['#a=toString:x,__proto__:y,constructor:z', {}, [/toString/, /__proto__/, /constructor/]],
  ['#q=who:1&x=1', { question: { kind: 'who', args: [1n] }, explain: true }, []],
  ['#x=1', {}, []],
  ['#x=2&q=room:1', {}, [/q="room:1"/, /x="2"/]],
  ['#v=flood&t=19', { view: 'flood', tick: 19 }, []],
  ['#v=hotel&t=20&t=-1', {}, [/the first t=/, /v="hotel"/, /t="-1"/]],
  ['#foo&bar=1', {}, [/"foo"/, /"bar=1"/]],
  ['#=&&&', {}, [/"="/]],
  // A guest with its request, as the ledger's record writes it: kind (empty too), vCPUs, memory.
  [
    '#a=g:a:vm:2:-4096,g:b::0:9223372036854775807,g:c:%E6%97%A5:0:0',
    {
      admissions: [
        { kind: 'guest', label: 'a', guestKind: 'vm', vcpu: 2n, memMB: -4096n },
        { kind: 'guest', label: 'b', guestKind: '', vcpu: 0n, memMB: 9223372036854775807n },
        { kind: 'guest', label: 'c', guestKind: '日', vcpu: 0n, memMB: 0n },
      ],
    },
    [],
  ],
  [
    '#a=g:a:vm:2,g:b:vm:1:9223372036854775808,g:c:vm:x:1,g:d:%E0:1:1,g:e:vm:1:1:1,g:f:%01:1:1',
    {},
    [
      /"g:a:vm:2"/,
      /"g:b:vm:1:9223372036854775808"/,
      /"g:c:vm:x:1"/,
      /"g:d:%E0:1:1"/,
      /"g:e:vm:1:1:1"/,
      /"g:f:%01:1:1"/,
    ],
  ],
];

test('every part of a link is read or named as left out', () => {
  for (const [link, holds, reasons] of links) {
    const { state, ignored } = readLink(link);
    assert.deepEqual(state, { ...emptyState(), ...holds }, link);
    assert.equal(ignored.length, reasons.length, `${link}: ${ignored.join('; ')}`);
    reasons.forEach((reason, i) => assert.match(ignored[i], reason, link));
  }
  const many = `#a=${Array.from({ length: MAX_ADMISSIONS + 5 }, (_, i) => `g:${i}`).join(',')}`;
  const { state, ignored } = readLink(many);
  assert.equal(state.admissions.length, MAX_ADMISSIONS);
  assert.deepEqual(ignored, [`admissions after the first ${MAX_ADMISSIONS} (5 of them)`]);
});

// A seeded generator of 32-bit draws (mulberry32), the same on every engine.
function generator(seed) {
  let a = seed >>> 0;
  return (n) => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
}

// A state is one the page can show: every field in its range.
function assertShowable(state, link) {
  assert.ok(Array.isArray(state.admissions) && state.admissions.length <= MAX_ADMISSIONS, link);
  for (const a of state.admissions) {
    assert.ok(['guest', 'bus', 'infinite', 'fleet'].includes(a.kind), link);
    assert.deepEqual(parseLabel(a.label), { value: a.label }, link);
    if (a.kind === 'bus') assert.ok(typeof a.k === 'bigint' && a.k >= 0n && a.k <= MAX, link);
  }
  assert.ok(
    typeof state.window === 'bigint' && state.window >= 0n && state.window <= LAST_WINDOW,
    link,
  );
  if (state.question) {
    assert.equal(
      state.question.args.length,
      { who: 1, room: 2, seat: 3 }[state.question.kind],
      link,
    );
    assert.ok(
      state.question.args.every((x) => typeof x === 'bigint' && x >= 0n && x <= MAX),
      link,
    );
  }
  assert.ok(
    ['rooms', 'flood'].includes(state.view) &&
      Number.isInteger(state.tick) &&
      state.tick >= 0 &&
      state.tick <= TICKS,
    link,
  );
}

test('any string opens: thousands of random and mutated links', () => {
  const draw = generator(20261216);
  const alphabet = [
    'a',
    'b',
    'g',
    'i',
    'f',
    'q',
    'w',
    'v',
    't',
    'x',
    '=',
    '&',
    ':',
    ',',
    '%',
    '#',
    '1',
    '9',
    '0',
    '-',
    ' ',
    '%2C',
    '%3A',
    '%E0',
    '%zz',
    'who',
    'room',
    'seat',
    'flood',
    '18446744073709551615',
    '18446744073709551616',
    '\u00e9',
    '\ud800',
    '\u0000',
    '\n',
    'constructor',
    '__proto__',
  ];
  const good = [
    '#a=g:alice,b:blue:3,i:ghost,f:fleet&w=64&q=seat:4:2:3&x=1',
    '#v=flood&t=7',
    '#a=b:big:18446744073709551615&w=18446744073709551488&q=who:12',
  ];
  for (let i = 0; i < 5000; ++i) {
    let link;
    if (i % 2 === 0) {
      const length = draw(60);
      link = '';
      for (let j = 0; j < length; ++j) link += alphabet[draw(alphabet.length)];
    } else {
      link = good[draw(good.length)];
      const edits = 1 + draw(4);
      for (let e = 0; e < edits; ++e) {
        const at = draw(link.length + 1);
        const what = draw(3);
        const piece = alphabet[draw(alphabet.length)];
        if (what === 0) link = link.slice(0, at) + piece + link.slice(at);
        else if (what === 1) link = link.slice(0, at) + link.slice(at + 1 + draw(5));
        else link = link.slice(0, at) + piece + link.slice(at + piece.length);
      }
    }
    const { state, ignored } = readLink(link);
    assertShowable(state, link);
    assert.ok(Array.isArray(ignored) && ignored.every((m) => typeof m === 'string'), link);
    // What was read is a link of its own that reads back whole.
    assert.deepEqual(readLink(formatState(state)), { state, ignored: [] }, link);
  }
  for (const odd of [undefined, null, 42, {}, '#'.repeat(10000), '%'.repeat(1000)])
    assertShowable(readLink(odd).state, String(odd));
});

test('paging stays within rooms 0 to 2^64 - 1', () => {
  assert.equal(previousWindow(10n), 0n);
  assert.equal(previousWindow(64n), 0n);
  assert.equal(nextWindow(0n), 64n);
  assert.equal(nextWindow(MAX - 63n), MAX - 63n);
  assert.equal(nextWindow(MAX - 100n), MAX - 63n);
  assert.equal(clampWindow(MAX), MAX - 63n);
  assert.equal(clampWindow(5n), 5n);
});
