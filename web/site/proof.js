// The program's proof, computed by the ledger for the hotel on show: the tracked members (the
// walkthrough's, as the program tracks them, and member 0 of every other party) hold distinct
// rooms and are found there by "who is in room r?"; the sampled rooms are all occupied, each by
// a member whose own room it is; and the closing sentence. Asked in two batch calls, so that a
// hotel of 10^5 parties is checked as quickly as a small one.
import { SAMPLED_ROOMS, WALKTHROUGH, walked } from './story.js';

/**
 * The checks on `hotel`, which holds `admissions`, listing the first and last `listed` / 2
 * tracked members: { tracked, listed: [{ name, party, member,
 * room, found }], distinct, injective, samples: [{ room, party, member, holds }], full, sentence }.
 * A tracked member is `found` when the room its party gives it is the room "who is in room r?"
 * names it in; a sampled room `holds` its occupant when that occupant's own room is the sample.
 */
export function prove(hotel, admissions, listed = 8) {
  // Member 0 of every party but the founding residents and a bus of 0, the walkthrough's own
  // members instead for its parties: written straight into the arrays the ledger reads.
  const names = new Map(); // the walkthrough's members' names, by their place among the tracked
  let P = new Uint32Array(admissions.length + 2 * WALKTHROUGH.length);
  let M = new BigUint64Array(P.length);
  let tracked = 0;
  for (let i = 0; i < admissions.length; ++i) {
    const party = i + 1;
    if (i < WALKTHROUGH.length && walked(admissions, i)) {
      for (const [name, member] of WALKTHROUGH[i].watch) {
        names.set(tracked, name);
        P[tracked] = party;
        M[tracked++] = member;
      }
    } else if (admissions[i].kind !== 'bus' || admissions[i].k !== 0n) {
      P[tracked++] = party;
    }
  }
  P = P.subarray(0, tracked);
  M = M.subarray(0, tracked);
  const rooms = hotel.roomsOf(P, M);
  const found = hotel.whoIsInRooms(rooms);
  // Compared as 32-bit halves, without a BigInt per member.
  const halves = (a) => new Uint32Array(a.buffer, a.byteOffset, 2 * a.length);
  const asked = halves(M);
  const named = halves(found.members);
  let lost = 0;
  for (let i = 0; i < tracked; ++i) {
    if (found.parties[i] !== P[i] || named[2 * i] !== asked[2 * i] || named[2 * i + 1] !== asked[2 * i + 1]) ++lost;
  }
  // Distinct rooms: sorted, each differing from the one before.
  const sorted = rooms.slice().sort();
  let distinct = tracked > 0 ? 1 : 0;
  for (let i = 1; i < tracked; ++i) if (sorted[i] !== sorted[i - 1]) ++distinct;
  const at = tracked > listed ? [...Array(listed / 2).keys(), ...Array.from({ length: listed / 2 }, (_, k) => tracked - listed / 2 + k)]
    : [...Array(tracked).keys()];
  const list = at.map((i) => ({
    name: names.get(i) ?? null, party: P[i], member: M[i], room: rooms[i], found: found.parties[i] === P[i] && found.members[i] === M[i],
  }));
  const who = hotel.whoIsInRooms(BigUint64Array.from(SAMPLED_ROOMS));
  const back = hotel.roomsOf(who.parties, who.members);
  const samples = SAMPLED_ROOMS.map((room, i) => ({ room, party: who.parties[i], member: who.members[i], holds: back[i] === room }));
  const full = samples.every((s) => s.holds);
  const injective = distinct === tracked && lost === 0;
  return { tracked, listed: list, distinct, injective, samples, full, sentence: closing(admissions, injective && full) };
}

// The program's closing sentence for this hotel: the largest kind of party it accepted.
function closing(admissions, held) {
  if (!held) {
    return 'Not every check held: a room past 2^64 - 1 wraps around to a low room, which its earlier occupant still holds, so the 64-bit ledger cannot tell the two apart.';
  }
  const kinds = new Set(admissions.map((a) => a.kind));
  const largest = kinds.has('fleet') ? 'an infinite fleet of infinite buses' : kinds.has('infinite') ? 'an infinite bus'
    : kinds.has('bus') ? 'a bus' : kinds.has('guest') ? 'a guest' : null;
  if (!largest) return 'Every room is occupied: founding resident n holds room n, for every n. Nobody has arrived yet.';
  return `Every room is occupied, every guest has a unique room, and the hotel still accepted ${largest}. Never full.`;
}
