// The stack of renumberings as a strip of the hotel's states: one row per entry (the founding
// residents', then one per admission), each showing who held the window's rooms once it was
// pushed, as docs/rooms.svg draws the walkthrough; the state on show is marked, and the member
// an answer names is traced across the rows. Who held room x in state s is asked of the ledger
// as it is now: the renumberings since then send room x to a*x + b (story.js), and "who is in
// room a*x + b?" names the member. A hotel of any size shows ROWS rows at a time, paged; the rows
// are drawn once and updated.
import { colour } from './rooms.js';
import { MAX, WINDOW } from './state.js';
import { sinceStates } from './story.js';
import { element, label, line } from './text.js';

const $ = (id) => document.getElementById(id);
const ROWS = 6; // the rows on show at a time

/** The strip in #stack, paged by #history-earlier and #history-later; a row's button calls
 * onOpen(s) to show the hotel after its first s admissions. */
export function createStrip(onOpen) {
  const list = $('stack');
  const rows = [];
  let newest = null; // the newest state on show: null follows the hotel's newest
  let last = null; // what was drawn: { hotel, admissions, window, trace }
  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement('li');
    row.hidden = true;
    const name = element('button', 'state', '');
    name.type = 'button';
    name.addEventListener('click', () => onOpen(Number(row.dataset.state)));
    const strip = document.createElement('span');
    strip.className = 'strip';
    strip.setAttribute('aria-hidden', 'true');
    const cells = [];
    for (let i = 0; i < Number(WINDOW); ++i)
      cells.push(strip.appendChild(document.createElement('i')));
    const where = element('span', 'where', '');
    const said = element('span', 'sr', '');
    row.append(name, strip, where, said);
    list.append(row);
    rows.push({ row, name, cells, where, said });
  }
  const earlier = $('history-earlier');
  const later = $('history-later');
  earlier.addEventListener('click', () => page(-ROWS));
  later.addEventListener('click', () => page(ROWS));

  function page(by) {
    if (!last) return;
    const t = last.admissions.length;
    const at = newest ?? t;
    const to = Math.max(Math.min(ROWS - 1, t), Math.min(t, at + by));
    if (to === at) {
      $('history-status').textContent =
        by < 0
          ? 'These are the first rows: the hotel opened with them.'
          : 'This is the newest row.';
      return;
    }
    newest = to === t ? null : to;
    draw(last.hotel, last.arrivals, last.admissions, last.window, last.trace);
  }

  /**
   * Draws the states up to the newest on show for the window starting at `window`; `trace` is
   * the answer whose member is followed (explain's: its party, member and room now), or null.
   */
  function draw(hotel, arrivals, admissions, window, trace) {
    last = { hotel, arrivals, admissions, window, trace };
    const t = admissions.length;
    if (newest !== null && newest > t) newest = null;
    const top = newest ?? t;
    const first = Math.max(0, top - ROWS + 1);
    const maps = sinceStates(admissions, first, top);
    const count = top - first + 1;
    // Every room of every row asked in one call; a room sent beyond 2^64 - 1 is nobody's now.
    const asked = new BigUint64Array(count * Number(WINDOW));
    const beyond = new Uint8Array(asked.length);
    maps.forEach(([a, b], r) => {
      for (let i = 0; i < Number(WINDOW); ++i) {
        const now = a * (window + BigInt(i)) + b;
        if (now > MAX) beyond[r * Number(WINDOW) + i] = 1;
        else asked[r * Number(WINDOW) + i] = now;
      }
    });
    const who = hotel.whoIsInRooms(asked);
    const names = hotel.transforms(first, top + 1);
    rows.forEach((slot, r) => {
      // Newest at the bottom, as the rooms below the strip show it.
      const k = r - (ROWS - count);
      slot.row.hidden = k < 0;
      if (k < 0) return;
      const s = first + k;
      slot.row.dataset.state = String(s);
      const held = new Map();
      let followed; // the followed member's room in this row, when the window shows it
      slot.cells.forEach((cell, i) => {
        const j = k * Number(WINDOW) + i;
        const party = beyond[j] ? -1 : who.parties[j];
        const room = window + BigInt(i);
        cell.className = party < 0 ? 'beyond' : colour(party);
        if (trace && party === trace.party && who.members[j] === trace.member) {
          cell.classList.add('traced');
          followed = room;
        }
        if (party >= 0) held.set(party, (held.get(party) ?? 0) + 1);
      });
      slot.row.classList.toggle('current', s === t);
      if (s === t) slot.row.setAttribute('aria-current', 'true');
      else slot.row.removeAttribute('aria-current');
      // The stack's entry, as the program lists it: the renumbering that led to this state.
      slot.name.replaceChildren(
        s === 0
          ? line(`[0] ${names[k]}: the founding residents`)
          : line(`[${s}] ${names[k]}: admitted `, label(arrivals[s].label)),
      );
      // Outside the window, its room then: the one the renumberings since sent to its room now.
      let room = followed;
      if (room === undefined && trace && s >= trace.party) {
        const [a, b] = maps[k];
        if (trace.room >= b && (trace.room - b) % a === 0n) room = (trace.room - b) / a;
      }
      slot.where.textContent =
        room !== undefined && followed === undefined ? `\u2192 room ${room}` : '';
      const parts = [
        s === 0 ? 'The start' : `After admission ${s}`,
        s === t ? ' (on show)' : '',
        ': ',
      ];
      [...held]
        .sort((x, y) => y[1] - x[1])
        .forEach(([party, n], idx) => {
          parts.push(
            idx ? ', ' : '',
            label(arrivals[party].label),
            ` ${n} room${n === 1 ? '' : 's'}`,
          );
        });
      if (room !== undefined) parts.push(`; the member followed in room ${room}`);
      parts.push('.');
      slot.said.replaceChildren(line(...parts));
    });
    $('history-status').textContent = '';
    $('history-range').textContent =
      first === 0 && top === t ? `all ${t + 1} rows` : `rows ${first} to ${top} of ${t + 1}`;
    earlier.setAttribute('aria-disabled', String(first === 0));
    later.setAttribute('aria-disabled', String(top === t));
  }

  return { draw };
}
