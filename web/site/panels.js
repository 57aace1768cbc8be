// What the hotel view draws for the state on show, beside the rooms (rooms.js) and the strip
// (strip.js): the sentence saying what the newest admission did (with the fleet's pairing as a
// table), the proof, the program's own words, the answer, the suggestions of the ask forms, the
// link to share, the notices and the two views.
import { InfiniteBuses } from './brenlow/index.js';
import { drawAnswer } from './answers.js';
import { amend, answer, page } from './page.js';
import { prove } from './proof.js';
import { LAST_WINDOW, WINDOW } from './state.js';
import { renumbering, whereTheyWent, why, walked } from './story.js';
import { element, label, line, memberParts, plain } from './text.js';
import { drawControls } from './walkthrough.js';

const $ = (id) => document.getElementById(id);
const SHORT_LABEL = 24; // a label in a list of parties is shortened to this many characters
const INTRO =
  "Play or step through the walkthrough to see brenlow's admissions, narrated as the program narrates them.";

let views = null; // { rooms, strip, ask(question, errorId), flood() }
/** Hands in the rooms, the strip, the way to ask a question and the flood's loader. */
export function setViews(v) {
  views = v;
}

/** What the hotel view draws for the state on show. */
export function view() {
  const { state } = page;
  return {
    window: state.window,
    fresh: state.admissions.length > 0 ? state.admissions.length : -1,
    asked: answer()?.room ?? null,
    arrivals: page.arrivals,
  };
}

let focusAfter = null; // the room to focus once the next state is shown
/** Focuses `room` once the next state is shown. */
export function focusLater(room) {
  focusAfter = room;
}

/** Draws the state on show. */
export function render() {
  const { state, hotel } = page;
  const rows = views.rooms.drawGrid(hotel, view());
  drawChoices(rows);
  // What follows the hotel alone is drawn again only when the hotel changed.
  if (page.drawn.hotel !== hotel || page.drawn.count !== page.held.length) {
    page.drawn = { hotel, count: page.held.length };
    drawNarration();
    drawProof();
  }
  drawStep();
  const shown = answer();
  drawAnswer(shown, state.explain, (open) => {
    if (open !== page.state.explain) amend({ explain: open });
  });
  views.strip.draw(
    hotel,
    page.arrivals,
    state.admissions,
    state.window,
    shown?.refused ? null : shown,
  );
  drawShare();
  drawView();
  drawWindowButtons();
  drawControls();
  $('window-start').value = String(state.window);
  if (focusAfter !== null) {
    const room = focusAfter;
    focusAfter = null;
    views.rooms.focusRoom(room);
  }
}

// The parties to ask about are typed by number; the suggestions are the parties in the window
// and the newest (a long label shortened), and the name of the party typed shows beside it. A
// hotel of any size suggests at most 64 + NEWEST parties.
const NEWEST = 8;
function drawChoices(rows) {
  const { arrivals } = page;
  const short = (text) =>
    text.length > SHORT_LABEL ? `${text.slice(0, SHORT_LABEL - 1)}\u2026` : text;
  const suggest = (list, parties) => {
    const options = [...new Set(parties)]
      .sort((a, b) => a - b)
      .map((i) => {
        const o = document.createElement('option');
        o.value = String(i);
        o.label = plain(label(short(arrivals[i].label)));
        return o;
      });
    list.replaceChildren(...options);
  };
  const count = Math.min(NEWEST, arrivals.length);
  const newest = Array.from({ length: count }, (_, k) => arrivals.length - 1 - k);
  suggest($('party-list'), [...rows.map((o) => o.party), ...newest]);
  const { fleets } = page;
  const inWindow = rows.map((o) => o.party).filter((i) => arrivals[i] instanceof InfiniteBuses);
  suggest($('fleet-list'), [...inWindow, ...fleets.slice(-NEWEST)]);
  // Without a fleet there is nothing to ask: the form says so rather than doing nothing.
  const none = fleets.length === 0;
  $('seat-fleet').disabled = none;
  $('ask-seat-button').setAttribute('aria-disabled', String(none));
  const fleet = $('seat-fleet');
  // A fleet is suggested once there is one; whatever a person typed stays.
  if (none) fleet.value = '';
  else if (fleet.value.trim() === '') fleet.value = String(fleets.at(-1));
  nameParty('room-party');
  nameParty('seat-fleet');
  document.body.dataset.parties = String(arrivals.length);
}

/** The label of the party whose number is typed in `id`, beside it. */
export function nameParty(id) {
  const typed = $(id).value.trim();
  const party = /^\d{1,7}$/.test(typed) ? page.arrivals?.[Number(typed)] : undefined;
  const name = party ? line(label(party.label)) : line(typed === '' ? '' : 'no such party');
  $(`${id}-name`).replaceChildren(name);
}

// The link in full as its address; a long one (a large hotel's) is shown shortened.
const SHOWN_LINK = 160;
/** The link to share: the address, once written, of what is on show. */
export function drawShare() {
  const { href } = location;
  $('share').href = href;
  const long = `${href.slice(0, SHOWN_LINK)}\u2026 (${href.length.toLocaleString('en')} characters)`;
  $('share').textContent = href.length > SHOWN_LINK ? long : href;
}

function drawWindowButtons() {
  $('window-previous').setAttribute('aria-disabled', String(page.wanted.window === 0n));
  $('window-next').setAttribute('aria-disabled', String(page.wanted.window === LAST_WINDOW));
}

// The program's own words follow the hotel: while the hotel is its walkthrough so far, the
// program's opening and its sections, and after the last its stack and proof; otherwise the
// renumbering the newest admission added, as the program names it.
function drawNarration() {
  const { admissions } = page.state;
  const box = $('narration');
  const n = admissions.length;
  const { narration } = page;
  const walk = page.script.admissions;
  if (n === 0) box.textContent = narration ? narration.opening : INTRO;
  else if (narration && walked(admissions, n - 1, walk)) {
    const ending = n === walk.length ? [narration.ending] : [];
    box.textContent = [narration.opening, ...narration.sections.slice(0, n), ...ending].join(
      '\n\n',
    );
  } else {
    const arrival = page.arrivals.at(-1);
    box.replaceChildren(
      line('Admitted ', label(arrival.label), `: ${page.hotel.transforms(n, n + 1)[0]}.`),
    );
  }
}

const count = (n, what) => `${n.toLocaleString('en')} ${what}${n === 1 ? '' : 's'}`;

// What the newest admission did, in plain words: why it frees the rooms it frees, where the
// window's occupants went, and the checks. A live region: a screen reader hears it once per
// admission, short. A fleet's step shows its pairing of buses and seats as a table.
function drawStep() {
  const { admissions } = page.state;
  const n = admissions.length;
  const parts = { why: [], moved: '', checks: '' };
  const sampled = page.script.sampledRooms.length;
  if (n === 0) {
    parts.why = [
      'Nobody has arrived yet: founding resident n is in room n, for every n. Your guess first: a guest arrives, no room is free and no one may leave. Where could the guest go?',
    ];
    parts.moved =
      "Each room shows its number (top left), who holds it (#n: member n of its party) and the party's number (top right; 0 for the founding residents).";
  } else {
    const a = admissions[n - 1];
    parts.why = [`Admission ${n}: `, ...why(a, page.arrivals[n].label)];
    const window = page.moved?.count === n ? page.moved.window : page.state.window;
    const went = whereTheyWent(renumbering(a), window);
    const where =
      window === page.state.window ? '' : `In rooms ${window} to ${window + WINDOW - 1n}: `;
    parts.moved = `${where}${went.text}`;
  }
  const { proof } = page;
  const tracked = `${count(proof.tracked, 'tracked member')} in ${count(proof.distinct, 'distinct room')}`;
  if (n === 0)
    parts.checks = `Checked: ${sampled} sampled rooms, each held by its own founding resident.`;
  else if (proof.injective && proof.full)
    parts.checks = `Checked: ${tracked}; ${sampled} sampled rooms all occupied.`;
  else parts.checks = 'Checked: not every check held (see the proof).';
  const fleet = n > 0 && admissions[n - 1].kind === 'fleet' ? page.arrivals[n] : null;
  const key = plain(...parts.why) + parts.moved + parts.checks;
  if ($('step').dataset.key === key) return;
  $('step').dataset.key = key;
  // Before anyone arrives the box above the rooms explains their numbers; after, the line below.
  document.documentElement.classList.toggle('nobody-arrived', n === 0);
  // A line whose text is already on show is left alone (the first screen's, written in the page).
  if ($('step-why').textContent !== plain(...parts.why).replace(/[\u2068\u2069]/g, '')) {
    $('step-why').replaceChildren(line(...parts.why));
  }
  if ($('step-moved').textContent !== parts.moved) $('step-moved').textContent = parts.moved;
  $('step-checks').textContent = parts.checks;
  drawPairing(fleet);
}

// The fleet's pairing: buses by seats, the member each seat is and its room, for the first four
// of each; hidden for any other step.
const PAIRED = 4;
function drawPairing(fleet) {
  const box = $('pairing');
  box.hidden = !fleet;
  document.documentElement.classList.toggle('fleet-step', Boolean(fleet));
  if (!fleet) {
    box.replaceChildren();
    return;
  }
  const table = document.createElement('table');
  table
    .createCaption()
    .append(
      line(
        'Bus b, seat s of ',
        label(fleet.label),
        ' is its member m = (b+s)(b+s+1)/2 + s, seated in room 2m+1. The first buses and seats, each with its member m and its room now:',
      ),
    );
  const head = table.createTHead().insertRow();
  head.append(
    element('th', '', ''),
    ...Array.from({ length: PAIRED }, (_, s) => element('th', '', `seat ${s}`)),
  );
  for (const c of head.cells) c.scope = 'col';
  const body = table.createTBody();
  for (let b = 0n; b < BigInt(PAIRED); ++b) {
    const row = body.insertRow();
    const th = element('th', '', `bus ${b}`);
    th.scope = 'row';
    row.append(th);
    for (let s = 0n; s < BigInt(PAIRED); ++s) {
      const m = fleet.seatMember(b, s);
      row.append(element('td', '', `m ${m}: room ${fleet.seatRoom(b, s)}`));
    }
  }
  box.replaceChildren(table);
}

// The proof for the hotel on show: the tracked members (the first few listed, the rest counted),
// why none collide, the sampled rooms and the closing sentence, each room a button that rings it
// in the window.
const LISTED = 8;
function drawProof() {
  const proof = prove(page.hotel, page.state.admissions, page.script, LISTED);
  page.proof = proof;
  const { tracked, listed } = proof;
  const found = proof.injective ? ', each found there by "who is in room?"' : '';
  const verdict = proof.injective ? 'no one was evicted and no two share a room' : 'not all apart';
  $('proof-tracked').textContent =
    tracked === 0
      ? 'Tracked members: none yet. The walkthrough tracks six, and every party you admit adds its member 0.'
      : `Tracked members: ${count(tracked, 'member')} in ${count(proof.distinct, 'distinct room')}${found}: ${verdict}.`;
  $('proof-guests').replaceChildren(
    ...listed.map((t) => {
      const who = memberParts(page.arrivals[t.party], t.member);
      const text = line(...who, `: room ${t.room}${t.found ? '' : ' (another holds it)'}`);
      return pick(text, { kind: 'room', args: [BigInt(t.party), t.member] }, 'room-member-error');
    }),
  );
  if (tracked > listed.length) {
    const more = element(
      'li',
      'more',
      `and ${(tracked - listed.length).toLocaleString('en')} more, all checked`,
    );
    $('proof-guests').insertBefore(more, $('proof-guests').children[listed.length / 2]);
  }
  $('proof-why').textContent = reasons(page.state.admissions);
  const rooms = page.script.sampledRooms.join(' ');
  $('proof-sampled').textContent =
    `Sampled rooms [${rooms}]: each held by a member whose own room it is, so all occupied: ${proof.full ? 'yes' : 'no'}.`;
  $('proof-samples').replaceChildren(
    ...proof.samples.map((sm) =>
      pick(
        line(`room ${sm.room}: `, ...memberParts(page.arrivals[sm.party], sm.member)),
        { kind: 'who', args: [sm.room] },
        'who-room-error',
      ),
    ),
  );
  $('proof-closing').textContent = proof.sentence;
  $('proof-never-full').hidden = page.state.admissions.length === 0;
}

// Why nobody collides, for the kinds of renumbering this hotel has used.
function reasons(admissions) {
  const kinds = new Set(
    admissions.map((a) => (renumbering(a).shift === null ? 'double' : 'shift')),
  );
  const said = [];
  if (kinds.has('shift'))
    said.push(
      'after n to n+k everyone keeps their order and rooms 0 to k-1 are empty, so the k newcomers take exactly those',
    );
  if (kinds.has('double'))
    said.push(
      'after n to 2n every earlier occupant is in an even room, so the odd rooms are free, and member m takes the odd room 2m+1',
    );
  if (said.length === 0) return '';
  return `Why no two collide: ${said.join('; ')}. Each renumbering sends different rooms to different rooms, so no one already in is ever pushed onto another.`;
}

function pick(text, question, errorId) {
  const button = element('button', '', text);
  button.type = 'button';
  button.addEventListener('click', () => views.ask(question, errorId));
  return element('li', '', button);
}

function drawView() {
  const { view: shown } = page.state;
  document.documentElement.classList.remove('opens-flood');
  $('rooms-view').hidden = shown !== 'rooms';
  $('flood-view').hidden = shown !== 'flood';
  $('view-rooms').setAttribute('aria-pressed', String(shown === 'rooms'));
  $('view-flood').setAttribute('aria-pressed', String(shown === 'flood'));
  views.flood(shown === 'flood', page.state.tick);
}

/** Shows `messages` (text or nodes) about a link above the views, or hides the box. */
export function notice(messages) {
  const box = $('notice');
  if (messages.length === 0) {
    box.hidden = true;
    box.replaceChildren();
    return;
  }
  const list = document.createElement('ul');
  list.append(...messages.map((m) => element('li', '', m)));
  box.replaceChildren(
    element('p', '', 'Some of this link could not be followed and was left out:'),
    list,
  );
  box.hidden = false;
}
