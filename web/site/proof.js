// The program's proof, computed by the ledger for the hotel on show: the tracked members (the
// walkthrough's, as the program tracks them, one seat of its fleet, and member 0 of every other
// party) hold distinct rooms and are found there by "who is in room r?"; the sampled rooms are
// all occupied, each by a member whose own room it is; and the closing sentence. Asked in two
// batch calls, so that a hotel of 10^5 parties is checked as quickly as a small one.
import { walked } from './story.js';

/**
 * The checks on `hotel`, which holds `admissions`, for the walkthrough `walk` (story.js's
 * fromScript), listing the first and last `listed` / 2 tracked members: { tracked, listed:
 * [{ party, member, room, found, program }], distinct, injective, samples: [{ room, party,
 * member, holds }], full, sentence }. A tracked member is `found` when the room its party gives
 * it is the room "who is in room r?" names it in; `program` is the name the program gives it,
 * when it tracks it; a sampled room `holds` its occupant when that occupant's own room is the
 * sample.
 */
export function prove(hotel, admissions, walk, listed = 8) {
  // Member 0 of every party but the founding residents and a bus of 0; the walkthrough's own
  // members instead for its parties, and for its fleet the last seat the program lists: written
  // straight into the arrays the ledger reads.
  const names = new Map(); // the program's names of its members, by their place among the tracked
  const fleetSeat = walk.listedSeats.at(-1);
  let P = new Uint32Array(admissions.length + 2 * walk.admissions.length);
  let M = new BigUint64Array(P.length);
  let tracked = 0;
  for (let i = 0; i < admissions.length; ++i) {
    const party = i + 1;
    if (walked(admissions, i, walk.admissions)) {
      for (const [name, member] of walk.admissions[i].watch) {
        names.set(tracked, name);
        P[tracked] = party;
        M[tracked++] = member;
      }
      if (admissions[i].kind === 'fleet') {
        P[tracked] = party;
        M[tracked++] = hotel.arrivalAt(party).seatMember(fleetSeat.bus, fleetSeat.seat);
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
    const same =
      found.parties[i] === P[i] &&
      named[2 * i] === asked[2 * i] &&
      named[2 * i + 1] === asked[2 * i + 1];
    if (!same) ++lost;
  }
  // Distinct rooms: sorted, each differing from the one before.
  const sorted = rooms.slice().sort();
  let distinct = tracked > 0 ? 1 : 0;
  for (let i = 1; i < tracked; ++i) if (sorted[i] !== sorted[i - 1]) ++distinct;
  const half = listed / 2;
  const at =
    tracked > listed
      ? [...Array(half).keys(), ...Array.from({ length: half }, (_, k) => tracked - half + k)]
      : [...Array(tracked).keys()];
  const list = at.map((i) => ({
    party: P[i],
    member: M[i],
    room: rooms[i],
    found: found.parties[i] === P[i] && found.members[i] === M[i],
    program: names.get(i) ?? null,
  }));
  const sampled = walk.sampledRooms;
  const who = hotel.whoIsInRooms(BigUint64Array.from(sampled));
  const back = hotel.roomsOf(who.parties, who.members);
  const samples = sampled.map((room, i) => ({
    room,
    party: who.parties[i],
    member: who.members[i],
    holds: back[i] === room,
  }));
  const full = samples.every((s) => s.holds);
  const injective = distinct === tracked && lost === 0;
  const sentence = closing(admissions, injective && full, walk.closing);
  return { tracked, listed: list, distinct, injective, samples, full, sentence };
}

// The closing sentence for this hotel: the program's own after its walkthrough, else the same
// words for the largest kind of party it accepted.
function closing(admissions, held, programs) {
  if (!held) {
    return 'Not every check held: a room past 2^64 - 1 wraps around to a low room, which its earlier occupant still holds, so the 64-bit ledger cannot tell the two apart.';
  }
  const kinds = new Set(admissions.map((a) => a.kind));
  if (kinds.has('fleet')) return programs;
  const largest = kinds.has('infinite')
    ? 'an infinite bus'
    : kinds.has('bus')
      ? 'a bus'
      : kinds.has('guest')
        ? 'a guest'
        : null;
  if (!largest) {
    return 'Every room is occupied: founding resident n holds room n, for every n. Nobody has arrived yet.';
  }
  return programs.replace('an infinite fleet of infinite buses', largest);
}
