// The hotel's story in plain words: the walkthrough the program plays, the renumbering each
// kind of party pushes, one sentence per admission saying why it frees the rooms it frees, where
// the occupants of a window of rooms go, and how far a renumbering sends a room. Pure functions
// of the admissions, no page and no ledger: the tests run them under Node.js too.
import { MAX, WINDOW } from './state.js';
import { label } from './text.js';

const KINDS = {
  addGuest: 'guest',
  addBus: 'bus',
  addInfiniteBus: 'infinite',
  addInfiniteBuses: 'fleet',
};

/**
 * The walkthrough in the page's terms, from the script the program plays (the package's
 * walkthroughScript()): { admissions: [{ kind, label, k?, watch: [[name, member]] }], listedSeats,
 * sampledRooms, closing }. A guest is admitted by its ID alone: what else it files moves no room,
 * and the walkthrough's link stays short.
 */
export function fromScript(script) {
  return {
    admissions: script.admissions.map((a) => ({
      kind: KINDS[a.admit],
      label: a.label,
      ...(a.k === undefined ? {} : { k: a.k }),
      watch: a.watched.map((w) => [w.name, w.member]),
    })),
    listedSeats: script.listedSeats,
    sampledRooms: script.sampledRooms,
    closing: script.closing,
  };
}

/** How long a sentence of `text` stays on show for a person to read it: 5 s at least, and a
 * second for every 15 characters (about 180 words a minute). */
export const readingMs = (text) => Math.max(5000, Math.round((1000 * String(text).length) / 15));

const sameRequest = (a, b) =>
  (a.guestKind ?? '') === (b.guestKind ?? '') &&
  (a.vcpu ?? 0n) === (b.vcpu ?? 0n) &&
  (a.memMB ?? 0n) === (b.memMB ?? 0n);
/** Whether two admissions admit the same party. */
export const sameAdmission = (a, b) =>
  a.kind === b.kind &&
  a.label === b.label &&
  (a.kind !== 'bus' || a.k === b.k) &&
  (a.kind !== 'guest' || sameRequest(a, b));

/** Whether admission `i` of `admissions` is the walkthrough's (`walk`: fromScript's
 * admissions), with all before it. */
export function walked(admissions, i, walk) {
  if (i >= walk.length || i >= admissions.length) return false;
  for (let j = 0; j <= i; ++j) if (!sameAdmission(admissions[j], walk[j])) return false;
  return true;
}

/** How many of the walkthrough's admissions `admissions` holds, when it holds them and nothing
 * else (0 for the empty hotel); -1 otherwise. */
export function walkedSteps(admissions, walk) {
  const n = admissions.length;
  return n === 0 || walked(admissions, n - 1, walk) ? n : -1;
}

/** The renumbering an admission pushes: { shift: k } (n -> n+k) or { shift: null } (n -> 2n). */
export const renumbering = (a) => ({
  shift: a.kind === 'guest' ? 1n : a.kind === 'bus' ? a.k : null,
});

/** Room `room` after the renumbering `r`, without wrapping: it may pass 2^64 - 1. */
export const moved = (r, room) => (r.shift === null ? 2n * room : room + r.shift);

const rooms = (from, to) => (from === to ? `room ${from}` : `rooms ${from} to ${to}`);

/**
 * One sentence, in parts for line() (labels as label()), saying what admission `a`, which the
 * hotel labelled `labelled`, does and why it evicts nobody.
 */
export function why(a, labelled) {
  const who = label(labelled);
  switch (a.kind) {
    case 'guest':
      return ['Everyone moves up one room (n to n+1): room 0 is free for ', who, '.'];
    case 'bus':
      if (a.k === 0n) return ['Nobody moves (n to n+0): ', who, ' has nobody to seat.'];
      return [
        `Everyone moves up ${a.k} room${a.k === 1n ? '' : 's'} (n to n+${a.k}): ${rooms(0n, a.k - 1n)} ${a.k === 1n ? 'is' : 'are'} free for `,
        who,
        a.k === 1n ? '.' : `'s ${a.k} members.`,
      ];
    case 'infinite':
      return [
        'Everyone moves to twice their room (n to 2n): every odd room is free, and member m of ',
        who,
        ' takes room 2m+1.',
      ];
    default:
      return [
        'Everyone moves to twice their room (n to 2n): every odd room is free. Seat s of bus b of ',
        who,
        ' becomes member m = (b+s)(b+s+1)/2 + s, in room 2m+1.',
      ];
  }
}

// Rooms from, from+1, ..., to as the renumbering r sends them, in words.
function sent(r, from, to) {
  const a = moved(r, from);
  const b = moved(r, to);
  const where = r.shift === null && from !== to ? `the even rooms ${a} to ${b}` : rooms(a, b);
  return `${rooms(from, to)} went to ${where}${b > MAX ? ' (past room 2^64 - 1: the 64-bit rooms wrap round to 0)' : ''}`;
}

/**
 * Where the occupants of the window of rooms window .. window+63 went when `r` was pushed:
 * { stay: [from, to] or null, leave: [from, to] or null, text }, where `stay` are the rooms whose
 * occupants are still in the window and `leave` those whose occupants went beyond it.
 */
export function whereTheyWent(r, window) {
  const last = window + WINDOW - 1n;
  // The last room whose occupant stays in the window: the renumbering only ever moves rooms up.
  const lastStaying = r.shift === null ? last / 2n : last - r.shift;
  const stay = lastStaying >= window ? [window, lastStaying] : null;
  const leave =
    lastStaying < last ? [lastStaying >= window ? lastStaying + 1n : window, last] : null;
  let text;
  if (r.shift === 0n) text = 'Nobody moved.';
  else if (stay)
    text = `${capital(sent(r, stay[0], stay[1]))}${leave ? `; ${sent(r, leave[0], leave[1])}, beyond this window` : ''}.`;
  else text = `${capital(sent(r, leave[0], leave[1]))}, beyond this window.`;
  return { stay, leave, text };
}

const capital = (s) => s.replace(/^./, (c) => c.toUpperCase());

/**
 * How far the renumberings after each state from `from` to `to` send a room, in the hotel of
 * `admissions`: element s - from is [a, b], where room x of state s (the hotel after its first s
 * admissions) is room a*x + b now; a and b are capped at 2^64, a room beyond the last.
 */
export function sinceStates(admissions, from, to) {
  const BEYOND = MAX + 1n;
  const cap = (v) => (v > BEYOND ? BEYOND : v);
  const out = new Array(to - from + 1);
  let a = 1n;
  let b = 0n;
  for (let s = admissions.length; s >= from; --s) {
    if (s <= to) out[s - from] = [a, b];
    if (s === from) break;
    // now(x) = a*x + b for state s; state s - 1 is one renumbering further back: now(r(x)).
    const r = renumbering(admissions[s - 1]);
    if (r.shift === null) a = cap(2n * a);
    else if (b < BEYOND) b = cap(a * r.shift + b);
  }
  return out;
}
