// The explorer's state as text: parsing what a person types, and the page's whole state in the
// URL's fragment, so that a link reproduces exactly what its sender saw. Pure functions, no
// page: the tests run them under Node.js too.
//
// The fragment's parts (a, w, q, x, v, t) and the record its a= part holds: docs/design.md,
// "The explorer's link".

export const MAX = (1n << 64n) - 1n;
export const WINDOW = 64n;
export const LAST_WINDOW = MAX - WINDOW + 1n;
/** The most admissions a link is followed for: each is replayed when the page opens. */
export const MAX_ADMISSIONS = 100000;
export const TICKS = 19;

/** A decimal room, member or size typed by a person: { value } or { error }. */
export function parseU64(text, what = 'a number') {
  const t = String(text ?? '').trim();
  if (t === '') return { error: `Enter ${what}.` };
  if (t.startsWith('-')) return { error: `${capital(what)} cannot be negative.` };
  if (!/^\d+$/.test(t))
    return { error: `${capital(what)} must be a whole number in decimal digits.` };
  const value = BigInt(t);
  if (value > MAX)
    return { error: `${capital(what)} must be at most 18446744073709551615 (2^64 - 1).` };
  return { value };
}

// The characters that change the direction of the text around them: a label holding one could
// reorder the page's own words where it is shown.
const DIRECTION_CONTROLS = {
  0x061c: 'ARABIC LETTER MARK',
  0x200e: 'LEFT-TO-RIGHT MARK',
  0x200f: 'RIGHT-TO-LEFT MARK',
  0x202a: 'LEFT-TO-RIGHT EMBEDDING',
  0x202b: 'RIGHT-TO-LEFT EMBEDDING',
  0x202c: 'POP DIRECTIONAL FORMATTING',
  0x202d: 'LEFT-TO-RIGHT OVERRIDE',
  0x202e: 'RIGHT-TO-LEFT OVERRIDE',
  0x2066: 'LEFT-TO-RIGHT ISOLATE',
  0x2067: 'RIGHT-TO-LEFT ISOLATE',
  0x2068: 'FIRST STRONG ISOLATE',
  0x2069: 'POP DIRECTIONAL ISOLATE',
};
const DIRECTION_PATTERN = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;
/** The longest label the page admits, in UTF-16 units. */
export const MAX_LABEL = 40;
const codePoint = (c) => `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;

/** A label typed by a person: { value } or { error }. */
export function parseLabel(text, what = 'a label') {
  const t = String(text ?? '').trim();
  if (t === '') return { error: `Enter ${what}.` };
  if (t.length > MAX_LABEL)
    return { error: `${capital(what)} must be at most ${MAX_LABEL} characters, not ${t.length}.` };
  const controls = [...new Set(t.match(DIRECTION_PATTERN) ?? [])];
  if (controls.length > 0) {
    const named = controls
      .map((c) => `${codePoint(c)} ${DIRECTION_CONTROLS[c.codePointAt(0)]}`)
      .join(', ');
    return {
      error: `${capital(what)} cannot hold text-direction controls, which would reorder the text around it: ${named}.`,
    };
  }
  // eslint-disable-next-line no-control-regex -- control characters are what this refuses
  if (/[\0-\x1f\x7f]/.test(t)) return { error: `${capital(what)} cannot hold control characters.` };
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

/** Whether a guest filed more than its ID (a kind, vCPUs or memory), which its link then
 * carries. */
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

const formatAdmission = (a) =>
  [
    CODES[a.kind],
    encodeURIComponent(a.label),
    ...(a.kind === 'bus' ? [a.k] : []),
    ...(a.kind === 'guest' && filesRequest(a)
      ? [encodeURIComponent(a.guestKind), a.vcpu, a.memMB]
      : []),
  ].join(':');

// The a= part of the last list of admissions written, kept: states that differ only in their
// window or question share their list, and a list one admission longer (the same admissions,
// then one more) adds only that one, so that a hotel of 10^5 admissions is written once, not at
// every step.
let newest = null; // { admissions, text }
function formatAdmissions(admissions) {
  const before = newest?.admissions;
  if (before === admissions) return newest.text;
  const text =
    before && admissions.length === before.length + 1 && before.every((a, i) => a === admissions[i])
      ? `${newest.text},${formatAdmission(admissions.at(-1))}`
      : admissions.map(formatAdmission).join(',');
  newest = { admissions, text };
  return text;
}

/** The state to the fragment, without '#'. */
export function formatState(state) {
  const parts = [];
  if (state.admissions.length > 0) parts.push(`a=${formatAdmissions(state.admissions)}`);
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

// What a link held, for a message: shortened, and with control and text-direction characters
// written as their code points, so that the message reads in order.
function quote(text) {
  const t = String(text);
  const shown = t.length > 40 ? `${t.slice(0, 40)}...` : t;
  // eslint-disable-next-line no-control-regex -- control characters are what this writes out
  return `"${shown.replace(/[\0-\x1f\x7f"\\]|[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, (c) => `<${codePoint(c)}>`)}"`;
}

// A person's message about a value, as part of a longer one: "Cannot ..." to "cannot ...".
const lower = (message) => message.replace(/^./, (c) => c.toLowerCase()).replace(/\.$/, '');

// Why `text` from a link is no decimal from 0 to 2^64 - 1 (`what` names it), or undefined.
function u64Reason(text, what) {
  if (/^\d{1,20}$/.test(text) && parseU64(text).value !== undefined) return undefined;
  const error = parseU64(text, what).error;
  return lower(error ?? `${capital(what)} must be decimal digits alone, without spaces.`);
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
    if (raw.has(key))
      ignored.push(
        `the first ${key}=${quote(raw.get(key))}, as the link gives ${key}= again (${key}=${quote(value)})`,
      );
    raw.set(key, value);
  }
  readAdmissions(state, ignored, raw.get('a') ?? '');
  if (raw.has('w')) {
    const window = linkU64(raw.get('w'));
    if (window === undefined) {
      ignored.push(
        `w=${quote(raw.get('w'))}: ${u64Reason(raw.get('w'), "the window's first room")}; a window starts at a room from 0 to 18446744073709551615`,
      );
    } else if (window > LAST_WINDOW) {
      state.window = LAST_WINDOW;
      ignored.push(
        `w=${window}: the last window starts at room ${LAST_WINDOW}, and shows room ${window}`,
      );
    } else {
      state.window = window;
    }
  }
  if (raw.has('q')) {
    const [kind, ...args] = raw.get('q').split(':');
    const names = {
      who: ['the room'],
      room: ['the party', 'the member'],
      seat: ['the fleet', 'the bus', 'the seat'],
    };
    const values = args.map(linkU64);
    const form = 'a question is who:<room>, room:<party>:<member> or seat:<fleet>:<bus>:<seat>';
    if (!Object.hasOwn(names, kind)) {
      ignored.push(`q=${quote(raw.get('q'))}: ${quote(kind)} is no question; ${form}`);
    } else if (names[kind].length !== args.length) {
      ignored.push(
        `q=${quote(raw.get('q'))}: ${kind} takes ${names[kind].length} number${names[kind].length > 1 ? 's' : ''}, not ${args.length}; ${form}`,
      );
    } else if (values.some((v) => v === undefined)) {
      const i = values.findIndex((v) => v === undefined);
      ignored.push(
        `q=${quote(raw.get('q'))}: ${u64Reason(args[i], names[kind][i])} (${quote(args[i])})`,
      );
    } else {
      state.question = { kind, args: values };
    }
  }
  if (raw.has('x')) {
    if (raw.get('x') === '1' && state.question) state.explain = true;
    else if (raw.get('x') !== '1')
      ignored.push(`x=${quote(raw.get('x'))}: x=1 shows an answer's renumberings`);
  }
  if (raw.has('v')) {
    if (raw.get('v') === 'flood' || raw.get('v') === 'rooms') state.view = raw.get('v');
    else ignored.push(`v=${quote(raw.get('v'))}: the views are rooms and flood`);
  }
  if (raw.has('t')) {
    const tick = /^\d{1,2}$/.test(raw.get('t')) ? Number(raw.get('t')) : -1;
    if (tick >= 0 && tick <= TICKS) state.tick = tick;
    else
      ignored.push(
        `t=${quote(raw.get('t'))}: the flood's ticks are whole numbers from 0 to ${TICKS}`,
      );
  }
}

function readAdmissions(state, ignored, text) {
  const tokens = text.split(',').filter(Boolean);
  tokens.forEach((token, i) => {
    if (state.admissions.length >= MAX_ADMISSIONS) {
      if (i === MAX_ADMISSIONS)
        ignored.push(`admissions after the first ${MAX_ADMISSIONS} (${tokens.length - i} of them)`);
      return;
    }
    const read = readAdmission(token.split(':'));
    if (read.error) ignored.push(`admission ${quote(token)}: ${read.error}`);
    else state.admissions.push(read.admission);
  });
}

const FORMS = {
  guest: 'g:<id> or g:<id>:<kind>:<vcpu>:<memMB>',
  bus: 'b:<label>:<k>',
  infinite: 'i:<label>',
  fleet: 'f:<label>',
};

// One admission's fields from a link: { admission } or { error }, the reason.
function readAdmission(fields) {
  const [code, rawLabel, rawK] = fields;
  const kind = Object.hasOwn(KINDS, code) ? KINDS[code] : undefined;
  if (!kind)
    return {
      error: `${quote(code)} is no kind of party: an admission starts g: (a guest), b: (a bus), i: (an infinite bus) or f: (a fleet)`,
    };
  const expected = { bus: [3], guest: [2, 5] }[kind] ?? [2];
  if (!expected.includes(fields.length))
    return {
      error: `it has ${fields.length - 1} field${fields.length === 2 ? '' : 's'} after the kind; ${FORMS[kind]}`,
    };
  const label = readLabel(rawLabel, kind === 'guest' ? "the guest's id" : 'the label');
  if (label.error) return label;
  if (kind === 'bus') {
    const why = u64Reason(rawK, 'the bus size k');
    return why
      ? { error: `${why} (${quote(rawK)})` }
      : { admission: { kind, label: label.value, k: BigInt(rawK) } };
  }
  if (kind !== 'guest' || fields.length === 2) return { admission: { kind, label: label.value } };
  const request = guestRequest(fields.slice(2));
  return request.error ? request : { admission: { kind, label: label.value, ...request } };
}

// A percent-encoded label from a link: { value } or { error }.
function readLabel(raw, what) {
  const decoded = decode(raw);
  if (decoded === undefined)
    return { error: `${what} is not percent-encoded UTF-8 (${quote(raw)})` };
  const label = parseLabel(decoded, what);
  if (label.error) return { error: lower(label.error) };
  if (label.value !== decoded) return { error: `${what} has spaces at an end (${quote(decoded)})` };
  return label;
}

// A guest's request from the link: { guestKind, vcpu, memMB }, or { error }.
function guestRequest([rawKind, rawVcpu, rawMemMB]) {
  let guestKind = '';
  if (rawKind !== '') {
    const kind = readLabel(rawKind, "the guest's kind");
    if (kind.error) return kind;
    guestKind = kind.value;
  }
  const vcpu = linkI64(rawVcpu);
  if (vcpu === undefined)
    return { error: `vcpu must be a whole number from -2^63 to 2^63 - 1, not ${quote(rawVcpu)}` };
  const memMB = linkI64(rawMemMB);
  if (memMB === undefined)
    return { error: `memMB must be a whole number from -2^63 to 2^63 - 1, not ${quote(rawMemMB)}` };
  return { guestKind, vcpu, memMB };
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
