// The explorer's reading of typed numbers and labels, and its state in the link.
import assert from 'node:assert/strict';
import { test } from 'node:test';

const { parseU64, parseLabel, parseState, formatState, nextWindow, previousWindow, MAX } =
  await import(`${process.env.BRENLOW_WEB_BUILD}/site/state.js`);

test('a typed room is a decimal number from 0 to 2^64 - 1, and anything else says why', () => {
  const cases = [
    ['0', 0n], [' 42 ', 42n], ['18446744073709551615', MAX], ['007', 7n],
    ['', /Enter/], ['   ', /Enter/], ['-1', /negative/], ['1e3', /decimal digits/], ['0x10', /decimal digits/],
    ['3.5', /decimal digits/], ['12 13', /decimal digits/], ['18446744073709551616', /at most/],
  ];
  for (const [text, expected] of cases) {
    const got = parseU64(text, 'a room');
    if (typeof expected === 'bigint') assert.deepEqual(got, { value: expected }, text);
    else assert.match(got.error, expected, text);
  }
  assert.match(parseLabel('').error, /Enter a label/);
  assert.match(parseLabel('x'.repeat(41)).error, /at most 40/);
  assert.match(parseLabel('a\u0001b').error, /control/);
  assert.deepEqual(parseLabel(' blue '), { value: 'blue' });
});

test('the state survives the link, and what cannot be read is left out', () => {
  const state = {
    admissions: [{ kind: 'guest', label: 'alice' }, { kind: 'bus', label: 'a b,c:d', k: MAX },
      { kind: 'infinite', label: 'ghost' }, { kind: 'fleet', label: 'fleet' }],
    window: 18446744073709551488n, question: { kind: 'seat', args: [4n, 2n, 3n] }, view: 'flood',
  };
  const fragment = formatState(state);
  assert.equal(fragment, 'a=g:alice,b:a%20b%2Cc%3Ad:18446744073709551615,i:ghost,f:fleet&w=18446744073709551488&q=seat:4:2:3&v=flood');
  assert.deepEqual(parseState(`#${fragment}`), state);
  assert.deepEqual(parseState(''), { admissions: [], window: 0n, question: null, view: 'rooms' });
  assert.deepEqual(parseState('#a=x:y,b:blue,b:blue:-3,g:,g:ok&w=-1&q=who:1:2'),
    { admissions: [{ kind: 'guest', label: 'ok' }], window: 0n, question: null, view: 'rooms' });
});

test('paging stays within rooms 0 to 2^64 - 1', () => {
  assert.equal(previousWindow(10n), 0n);
  assert.equal(previousWindow(64n), 0n);
  assert.equal(nextWindow(0n), 64n);
  assert.equal(nextWindow(MAX - 63n), MAX - 63n);
  assert.equal(nextWindow(MAX - 100n), MAX - 63n);
});
