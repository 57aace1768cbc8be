// The explorer's state as text: parsing what a person types, and the page's whole state in the
// URL's fragment, so that a link reproduces exactly what its sender saw. Pure functions, no
// page: the tests run them under Node.js too.
//
// The fragment: #a=<admissions>&w=<first room>&q=<question>&x=1&v=<view>&t=<tick>, each part
// optional.
//   a  admissions in order, comma-separated: g:<id> (a guest), g:<id>:<kind>:<vcpu>:<memMB> (a
//      guest with its request), b:<label>:<k> (a bus of k), i:<label> (an infinite bus),
//      f:<label> (a fleet); labels percent-encoded. The ledger's own record of a hotel
//      (Hotel::Record() in C++, hotel.record() in JavaScript) is this part, byte for byte.
//   w  the first room of the window of 64, decimal, at most 2^64 - 64
//   q  who:<room>, room:<arrival>:<member> or seat:<arrival>:<bus>:<seat> (arrival: its index)
//   x  1 when the answer's renumberings are shown
//   v  rooms (the default) or flood
//   t  the flood's tick on show, 0 (before the first) to 19

export const MAX = (1n << 64n) - 1n;
export const WINDOW = 64n;
export const LAST_WINDOW = MAX - WINDOW + 1n;
/** The most admissions a link is followed for: each is replayed when the page opens. */
export const MAX_ADMISSIONS = 2000;
export const TICKS = 19;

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
  if (/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(t)) {
    return { error: `${capital(what)} must be whole Unicode characters.` };
  }
  return { value: t };
}

function capital(s) {
  return s.replace(/^a |^an /, '').replace(/^./, (c) => c.toUpperCase());
}

const KINDS = { g: 'guest', b: 'bus', i: 'infinite', f: 'fleet' };
const CODES = Object.fromEntries(Object.entries(KINDS).map(([code, kind]) => [kind, code]));

/** Whether a guest filed more than its ID (a kind, vCPUs or memory), which its link then carries. */
export function filesRequest(a) {
  return (a.guestKind ?? '') !== '' || (a.vcpu ?? 0n) !== 0n || (a.memMB ?? 0n) !== 0n;
}

const I64_MIN = -(1n << 63n);
const I64_MAX = (1n << 63n) - 1n;
// A signed 64-bit decimal from the link: a BigInt, or undefined.
function linkI64(text) {
  if (!/^-?\d{1,20}$/.test(text)) return undefined;
  const value = BigInt(text);
  return value >= I64_MIN && value <= I64_MAX ? value : undefined;
}

/** The state of a page that has just opened with no link. */
export function emptyState() {
  return { admissions: [], window: 0n, question: null, explain: false, view: 'rooms', tick: 0 };
}

/** The state to the fragment, without '#'. */
export function formatState(state) {
  const parts = [];
  if (state.admissions.length > 0) {
    parts.push('a=' + state.admissions.map((a) => [CODES[a.kind], encodeURIComponent(a.label),
      ...(a.kind === 'bus' ? [a.k] : []),
      ...(a.kind === 'guest' && filesRequest(a) ? [encodeURIComponent(a.guestKind), a.vcpu, a.memMB] : [])].join(':')).join(','));
  }
  if (state.window !== 0n) parts.push(`w=${state.window}`);
  if (state.question) parts.push(`q=${[state.question.kind, ...state.question.args].join(':')}`);
  if (state.question && state.explain) parts.push('x=1');
  if (state.view && state.view !== 'rooms') parts.push(`v=${state.view}`);
  if (state.tick) parts.push(`t=${state.tick}`);
  return parts.join('&');
}

// A decimal from the link: a BigInt from 0 to 2^64 - 1, or undefined.
function linkU64(text) {
  return /^\d{1,20}$/.test(text) ? parseU64(text).value : undefined;
}

function decode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return undefined;
  }
}

// Shortens what a link held for a message.
function quote(text) {
  const t = String(text);
  return JSON.stringify(t.length > 40 ? `${t.slice(0, 40)}...` : t);
}

/**
 * The fragment (with or without '#') to { state, ignored }: whatever cannot be read is left out
 * and named in `ignored`, one message each, so that a page opens on any link. Never throws.
 */
export function readLink(fragment) {
  const state = emptyState();
  const ignored = [];
  try {
    readInto(state, ignored, String(fragment ?? ''));
  } catch (e) {
    return { state: emptyState(), ignored: [`the link could not be read (${e?.message ?? e})`] };
  }
  return { state, ignored };
}

function readInto(state, ignored, fragment) {
  // Values are read raw: a label's own ',' and ':' stay percent-encoded until the label is.
  const raw = new Map();
  for (const part of fragment.replace(/^#/, '').split('&')) {
    if (part === '') continue;
    const at = part.indexOf('=');
    const [key, value] = at < 0 ? [part, ''] : [part.slice(0, at), part.slice(at + 1)];
    if (!['a', 'w', 'q', 'x', 'v', 't'].includes(key)) {
      ignored.push(`${quote(part)}, which is not part of this page's links`);
      continue;
    }
    if (raw.has(key)) ignored.push(`the first ${key}=, as the link gives ${key}= again`);
    raw.set(key, value);
  }
  readAdmissions(state, ignored, raw.get('a') ?? '');
  if (raw.has('w')) {
    const window = linkU64(raw.get('w'));
    if (window === undefined) {
      ignored.push(`w=${quote(raw.get('w'))}: a window starts at a room from 0 to 18446744073709551615`);
    } else if (window > LAST_WINDOW) {
      state.window = LAST_WINDOW;
      ignored.push(`w=${window}: the last window starts at room ${LAST_WINDOW}, and shows room ${window}`);
    } else {
      state.window = window;
    }
  }
  if (raw.has('q')) {
    const [kind, ...args] = raw.get('q').split(':');
    const arity = { who: 1, room: 2, seat: 3 }[kind];
    const values = args.map(linkU64);
    if (arity === args.length && values.every((v) => v !== undefined)) {
      state.question = { kind, args: values };
    } else {
      ignored.push(`q=${quote(raw.get('q'))}: a question is who:<room>, room:<party>:<member> or seat:<fleet>:<bus>:<seat>`);
    }
  }
  if (raw.has('x')) {
    if (raw.get('x') === '1' && state.question) state.explain = true;
    else if (raw.get('x') !== '1') ignored.push(`x=${quote(raw.get('x'))}: x=1 shows an answer's renumberings`);
  }
  if (raw.has('v')) {
    if (raw.get('v') === 'flood' || raw.get('v') === 'rooms') state.view = raw.get('v');
    else ignored.push(`v=${quote(raw.get('v'))}: the views are rooms and flood`);
  }
  if (raw.has('t')) {
    const tick = /^\d{1,2}$/.test(raw.get('t')) ? Number(raw.get('t')) : -1;
    if (tick >= 0 && tick <= TICKS) state.tick = tick;
    else ignored.push(`t=${quote(raw.get('t'))}: the flood's ticks run from 0 to ${TICKS}`);
  }
}

function readAdmissions(state, ignored, text) {
  const tokens = text.split(',').filter(Boolean);
  tokens.forEach((token, i) => {
    if (state.admissions.length >= MAX_ADMISSIONS) {
      if (i === MAX_ADMISSIONS) ignored.push(`admissions after the first ${MAX_ADMISSIONS} (${tokens.length - i} of them)`);
      return;
    }
    const fields = token.split(':');
    const [code, rawLabel, rawK] = fields;
    const kind = Object.hasOwn(KINDS, code) ? KINDS[code] : undefined;
    const decoded = decode(rawLabel ?? '');
    const label = decoded === undefined ? undefined : parseLabel(decoded).value;
    const k = kind === 'bus' ? linkU64(rawK ?? '') : undefined;
    // A guest with its request: its kind (which may be empty), vCPUs and memory.
    const request = kind === 'guest' && fields.length === 5 ? guestRequest(fields.slice(2)) : undefined;
    const expected = { bus: [3], guest: [2, 5] }[kind] ?? [2];
    if (!kind || label === undefined || (kind === 'bus' && k === undefined) || !expected.includes(fields.length)
      || (kind === 'guest' && fields.length === 5 && request === undefined)) {
      ignored.push(`admission ${quote(token)}: an admission is g:<id>, g:<id>:<kind>:<vcpu>:<memMB>, b:<label>:<k>, i:<label> or f:<label>`);
      return;
    }
    state.admissions.push(kind === 'bus' ? { kind, label, k } : request ? { kind, label, ...request } : { kind, label });
  });
}

// A guest's request from the link: { guestKind, vcpu, memMB }, or undefined.
function guestRequest([rawKind, rawVcpu, rawMemMB]) {
  const guestKind = decode(rawKind);
  const vcpu = linkI64(rawVcpu);
  const memMB = linkI64(rawMemMB);
  const kindOk = guestKind === '' || (guestKind !== undefined && parseLabel(guestKind).value === guestKind);
  return kindOk && vcpu !== undefined && memMB !== undefined ? { guestKind, vcpu, memMB } : undefined;
}

/** The fragment to a state; whatever cannot be read is left out. */
export function parseState(fragment) {
  return readLink(fragment).state;
}

/** The previous and next windows, clamped to 0 .. 2^64 - 64. */
export function previousWindow(start) {
  return start >= WINDOW ? start - WINDOW : 0n;
}
export function nextWindow(start) {
  return start <= LAST_WINDOW - WINDOW ? start + WINDOW : LAST_WINDOW;
}
/** The window that starts at `start`, or the last one when `start` is beyond it. */
export function clampWindow(start) {
  return start > LAST_WINDOW ? LAST_WINDOW : start;
}

/** Whether two states show the same: the same link. */
export function sameState(a, b) {
  return formatState(a) === formatState(b);
}
