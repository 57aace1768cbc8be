// The program's proof, computed by the ledger for the hotel on show: the tracked members (the
// walkthrough's, as the program tracks them, and member 0 of every other party) hold distinct
// rooms and are found there by "who is in room r?"; the sampled rooms are all occupied, each by
// a member whose own room it is; and the closing sentence. Asked in two batch calls, so that a
// hotel of 10^5 parties is checked as quickly as a small one.
import { SAMPLED_ROOMS, WALKTHROUGH, walked } from './story.js';

/**
 * The checks on `hotel`, which holds `admissions`, given `arrivals` (hotel.arrivals()):
 * { tracked: [{ name, party, member, room, found }], distinct, samples: [{ room, party, member,
 * holds }], full, sentence }. A tracked member is `found` when the room its party gives it is
 * the room "who is in room r?" names it in; a sampled room `holds` its occupant when that
 * occupant's own room is the sample.
 */
export function prove(hotel, arrivals, admissions) {
  const tracked = [];
  admissions.forEach((a, i) => {
    const party = i + 1;
    const watch = walked(admissions, i) ? WALKTHROUGH[i].watch : arrivals[party].size === 0n ? [] : [[null, 0n]];
    for (const [name, member] of watch) tracked.push({ name, party, member });
  });
  const rooms = hotel.roomsOf(Uint32Array.from(tracked, (t) => t.party), BigUint64Array.from(tracked, (t) => t.member));
  const seen = new Map();
  const found = hotel.whoIsInRooms(rooms);
  tracked.forEach((t, i) => {
    t.room = rooms[i];
    t.found = found.parties[i] === t.party && found.members[i] === t.member;
    seen.set(t.room, (seen.get(t.room) ?? 0) + 1);
  });
  const who = hotel.whoIsInRooms(BigUint64Array.from(SAMPLED_ROOMS));
  const back = hotel.roomsOf(who.parties, who.members);
  const samples = SAMPLED_ROOMS.map((room, i) => ({ room, party: who.parties[i], member: who.members[i], holds: back[i] === room }));
  const distinct = seen.size;
  const full = samples.every((s) => s.holds);
  const injective = distinct === tracked.length && tracked.every((t) => t.found);
  return { tracked, distinct, samples, full, injective, sentence: closing(admissions, injective && full) };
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
