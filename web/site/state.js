// The explorer's state as text: parsing what a person types, and the page's whole state in the
// URL's fragment, so that a link reproduces exactly what its sender saw. Pure functions, no
// page: the tests run them under Node.js too.
//
// The fragment: #a=<admissions>&w=<first room>&q=<question>&v=<view>, each part optional.
//   a  admissions in order, comma-separated: g:<id> (a guest), b:<label>:<k> (a bus of k),
//      i:<label> (an infinite bus), f:<label> (a fleet); labels percent-encoded
//   w  the first room of the window of 64, decimal
//   q  who:<room>, room:<arrival>:<member> or seat:<arrival>:<bus>:<seat> (arrival: its index)
//   v  rooms (the default) or flood

export const MAX = (1n << 64n) - 1n;
export const WINDOW = 64n;

/** A decimal room, member or size typed by a person: { value } or { error }. */
export function parseU64(text, what = 'a number') {
  const t = String(text ?? '').trim();
  if (t === '') return { error: `Enter ${what}.` };
  if (t.startsWith('-')) return { error: `${capital(what)} cannot be negative.` };
  if (!/^\d+$/.test(t)) return { error: `${capital(what)} must be a whole number in decimal digits.` };
  const value = BigInt(t);
  if (value > MAX) return { error: `${capital(what)} must be at most 18446744073709551615 (2^64 - 1).` };
  return { value };
}

/** A label typed by a person: { value } or { error }. */
export function parseLabel(text, what = 'a label') {
  const t = String(text ?? '').trim();
  if (t === '') return { error: `Enter ${what}.` };
  if (t.length > 40) return { error: `${capital(what)} must be at most 40 characters.` };
  if (/[\0-\x1f]/.test(t)) return { error: `${capital(what)} cannot hold control characters.` };
  return { value: t };
}

function capital(s) {
  return s.replace(/^a |^an /, '').replace(/^./, (c) => c.toUpperCase());
}

const KINDS = { g: 'guest', b: 'bus', i: 'infinite', f: 'fleet' };
const CODES = Object.fromEntries(Object.entries(KINDS).map(([code, kind]) => [kind, code]));

/** The state to the fragment, without '#'. */
export function formatState(state) {
  const parts = [];
  if (state.admissions.length > 0) {
    parts.push('a=' + state.admissions.map((a) => [CODES[a.kind], encodeURIComponent(a.label),
      ...(a.kind === 'bus' ? [a.k] : [])].join(':')).join(','));
  }
  if (state.window !== 0n) parts.push(`w=${state.window}`);
  if (state.question) parts.push(`q=${[state.question.kind, ...state.question.args].join(':')}`);
  if (state.view && state.view !== 'rooms') parts.push(`v=${state.view}`);
  return parts.join('&');
}

/** The fragment (with or without '#') to a state; whatever cannot be read is left out. */
export function parseState(fragment) {
  const state = { admissions: [], window: 0n, question: null, view: 'rooms' };
  // Values are read raw: a label's own ',' and ':' stay percent-encoded until the label is.
  const raw = new Map(String(fragment ?? '').replace(/^#/, '').split('&').map((part) => {
    const at = part.indexOf('=');
    return at < 0 ? [part, ''] : [part.slice(0, at), part.slice(at + 1)];
  }));
  const params = { get: (key) => raw.get(key) ?? null };
  for (const token of (params.get('a') ?? '').split(',').filter(Boolean)) {
    const [code, rawLabel, rawK] = token.split(':');
    const kind = KINDS[code];
    let label;
    try {
      label = parseLabel(decodeURIComponent(rawLabel ?? '')).value;
    } catch {
      label = undefined;
    }
    if (!kind || label === undefined) continue;
    if (kind === 'bus') {
      const k = parseU64(rawK).value;
      if (k === undefined) continue;
      state.admissions.push({ kind, label, k });
    } else {
      state.admissions.push({ kind, label });
    }
  }
  const window = parseU64(params.get('w') ?? '0').value;
  if (window !== undefined) state.window = window;
  const [kind, ...args] = (params.get('q') ?? '').split(':');
  const arity = { who: 1, room: 2, seat: 3 }[kind];
  if (arity === args.length && args.every((a) => parseU64(a).value !== undefined)) {
    state.question = { kind, args: args.map((a) => parseU64(a).value) };
  }
  if (params.get('v') === 'flood') state.view = 'flood';
  return state;
}

/** The previous and next windows, clamped to 0 .. 2^64 - 64. */
export function previousWindow(start) {
  return start >= WINDOW ? start - WINDOW : 0n;
}
export function nextWindow(start) {
  return start <= MAX - 2n * WINDOW + 1n ? start + WINDOW : MAX - WINDOW + 1n;
}
