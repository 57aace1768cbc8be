// The explorer page: the state it shows and its history, the queue that shows states one at a
// time, the hotel that holds the state's admissions, the forms and buttons, the walkthrough, what
// each admission did in plain words, the proof on show, the two views and the notices. The page
// shows one state, the one its address holds: every admission, question, window move and view
// is a step in the browser's history, so Back undoes it, and a link shows exactly what its
// sender saw. Every state change goes through go() (a new step, or the current one replaced) or
// amend() (the state on show adjusted), and is shown by show(), in order, after any animation
// before it: no click or key press is dropped.
import { InfiniteBuses, createHotel, walkthrough } from './brenlow/index.js';
import { createHistory } from './history.js';
import { prove } from './proof.js';
import { clearOthers, drawAnswer, explain, mark, readAsk } from './questions.js';
import { FREE_MS, MOVE_MS, createRooms, occupants, wait } from './rooms.js';
import {
  LAST_WINDOW, WINDOW, clampWindow, emptyState, formatState, nextWindow, parseLabel, parseU64, previousWindow, readLink,
  sameState,
} from './state.js';
import {
  SAMPLED_ROOMS, WALKTHROUGH, renumbering, sameAdmission, walked, whereTheyWent, why,
} from './story.js';
import { element, label, line, plain } from './text.js';

const $ = (id) => document.getElementById(id);
const STEP_MS = 2600; // from one walkthrough admission to the next, its animation included
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;
const INTRO = "Play the walkthrough to see brenlow's four admissions, narrated as the program narrates them.";

const SHORT_LABEL = 24; // a label in a list of parties is shortened to this many characters

const page = {
  state: emptyState(), // what the screen shows
  wanted: emptyState(), // what it will show once every queued state is shown
  hotel: null, // holds exactly `held`
  held: [], // the admissions in `hotel`
  narration: null, // the walkthrough's transcript in parts, from the program's own code
  arrivals: null, // hotel.arrivals(), for `hotel` holding `held`
  fleets: [], // the indexes of its fleets
  moved: null, // where the window's occupants went at the newest admission: { count, window }
  proof: null, // prove()'s checks of the hotel on show
  walk: 0, // the walkthrough's run: a new step in the history ends it
  walking: false, // the walkthrough is playing
  work: Promise.resolve(), // the queue of states to show
  drawn: { hotel: null, count: -1 }, // the hotel the legend, stack and lists show
  flood: null, // the flood view, once opened
};

let rooms; // the hotel view
let strip; // the stack and its states

// ---- the hotel and its admissions ------------------------------------------------------------

function admitOne(hotel, a) {
  switch (a.kind) {
    case 'guest': return hotel.addGuest({ id: a.label, kind: a.guestKind ?? '', vcpu: a.vcpu ?? 0n, memMB: a.memMB ?? 0n });
    case 'bus': return hotel.addBus(a.label, a.k);
    case 'infinite': return hotel.addInfiniteBus(a.label);
    default: return hotel.addInfiniteBuses(a.label);
  }
}

const extendsBy = (longer, shorter, n) => longer.length === shorter.length + n && shorter.every((a, i) => sameAdmission(a, longer[i]));

// Makes the hotel hold `admissions`: admitting only the newer ones when it holds the older,
// and starting again otherwise. What could not be admitted is left out of the answer.
async function hold(admissions) {
  if (!page.hotel || !extendsBy(admissions.slice(0, page.held.length), page.held, 0)) {
    page.hotel?.dispose();
    page.hotel = await createHotel();
    page.held = [];
  }
  for (const a of admissions.slice(page.held.length)) {
    try {
      admitOne(page.hotel, a);
    } catch (e) {
      notice([line('the admissions from ', label(a.label), ` on: ${e.message}`)]);
      break;
    }
    page.held.push(a);
  }
  page.arrivals = page.hotel.arrivals();
  page.fleets = page.arrivals.flatMap((a, i) => (a instanceof InfiniteBuses ? [i] : []));
  return page.held.length === admissions.length ? admissions : page.held.slice();
}

// ---- the queue of states -----------------------------------------------------------------------

// Runs `task` after every earlier one: states are shown one at a time, animations included.
// The body's data-pending counts what is queued, so that a test (or a person's tools) can tell
// when the page has caught up with everything asked of it.
let pending = 0;
function queue(task) {
  document.body.dataset.pending = String(++pending);
  page.work = page.work.then(task).catch((e) => {
    notice([`something went wrong: ${e.message}`]);
    console.warn(e);
  }).finally(() => {
    document.body.dataset.pending = String(--pending);
  });
  return page.work;
}

const urlFor = (next) => {
  const fragment = formatState(next);
  return fragment ? `#${fragment}` : location.pathname + location.search;
};

// Writes `state` into the address, as a new step in the history ('pushState') or in place of the
// current one ('replaceState'), then the link on show follows. Each write is a task of its own,
// in the order asked: a large hotel's long address takes the browser a while to take in, and
// that time then blocks no click. Counted in data-pending until written.
function writeAddress(how, state) {
  document.body.dataset.pending = String(++pending);
  setTimeout(() => {
    try {
      history[how](null, '', urlFor(state));
      drawShare();
    } finally {
      document.body.dataset.pending = String(--pending);
    }
  });
}

// A new step in the history (or, with replace, the current one changed), then shown. A new step
// ends the walkthrough at the admission on show.
function go(next, { replace = false, animate = false } = {}) {
  if (!replace) endWalkthrough();
  page.wanted = next;
  writeAddress(replace ? 'replaceState' : 'pushState', next);
  return queue(() => show(next, { animate }));
}

async function show(next, { animate = false } = {}) {
  // A task of its own, apart from the click that asked for it and from the step in the history
  // (which costs a large hotel's long address its own time): neither blocks input for long.
  await new Promise((resolve) => setTimeout(resolve));
  // One admission more, in the same window: its rooms move before the rest is drawn.
  const moving = animate && extendsBy(next.admissions, page.held, 1) && next.window === page.state.window;
  const before = moving ? occupants(page.hotel, page.state.window) : null;
  const admissions = await hold(next.admissions);
  page.state = { ...next, admissions };
  if (page.wanted === next) page.wanted = page.state;
  if (admissions.length !== next.admissions.length) {
    writeAddress('replaceState', page.state);
  } else if (moving) {
    page.moved = { count: admissions.length, window: next.window };
    rooms.setBusy(true);
    try {
      await rooms.animate(page.hotel, before, view());
    } finally {
      rooms.setBusy(false);
    }
  }
  // An answer on show follows its member: the window moves to where an admission sent it.
  const room = animate ? answer()?.room : undefined;
  if (room !== undefined && !inWindow(room, page.state.window)) {
    page.state = { ...page.state, window: windowOf(room) };
    if (page.wanted === next) page.wanted = page.state;
    writeAddress('replaceState', page.state);
  }
  render();
}

const inWindow = (room, window) => room >= window && room < window + WINDOW;

// Changes the state on show without a new step in the history (an opened answer, the flood's
// tick): the link follows.
function amend(change) {
  page.state = { ...page.state, ...change };
  page.wanted = { ...page.wanted, ...change };
  writeAddress('replaceState', page.state);
}

// What the hotel view draws for the state on show.
function view() {
  const { state } = page;
  return {
    window: state.window, fresh: state.admissions.length > 0 ? state.admissions.length : -1, asked: answer()?.room ?? null,
    arrivals: page.arrivals,
  };
}

let shownAnswer = null; // explain()'s answer for the state on show, and the state it is for
function answer() {
  if (!page.state.question) return null;
  // Asked again only when the question or the hotel changed, not when the window moved.
  const { question } = page.state;
  if (shownAnswer?.question !== question || shownAnswer.hotel !== page.hotel || shownAnswer.count !== page.held.length) {
    shownAnswer = { question, hotel: page.hotel, count: page.held.length, answer: explain(page.hotel, question) };
  }
  return shownAnswer.answer;
}

let focusAfter = null; // the room to focus once the next state is shown

function render() {
  const { state, hotel } = page;
  const rows = rooms.drawGrid(hotel, view());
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
  strip.draw(hotel, page.arrivals, state.admissions, state.window, shown?.refused ? null : shown);
  drawShare();
  drawView();
  drawWindowButtons();
  $('window-start').value = String(state.window);
  if (focusAfter !== null) {
    const room = focusAfter;
    focusAfter = null;
    rooms.focusRoom(room);
  }
}

// ---- drawing what the page owns ------------------------------------------------------------------

// The parties to ask about are typed by number; the suggestions are the parties in the window
// and the newest (a long label shortened), and the name of the party typed shows beside it. A
// hotel of any size suggests at most 64 + NEWEST parties.
const NEWEST = 8;
function drawChoices(rows) {
  const arrivals = page.arrivals;
  const short = (text) => (text.length > SHORT_LABEL ? `${text.slice(0, SHORT_LABEL - 1)}\u2026` : text);
  const suggest = (list, parties) => {
    list.replaceChildren(...[...new Set(parties)].sort((a, b) => a - b).map((i) => {
      const o = document.createElement('option');
      o.value = String(i);
      o.label = plain(label(short(arrivals[i].label)));
      return o;
    }));
  };
  const newest = Array.from({ length: Math.min(NEWEST, arrivals.length) }, (_, k) => arrivals.length - 1 - k);
  suggest($('party-list'), [...rows.map((o) => o.party), ...newest]);
  const fleets = page.fleets;
  suggest($('fleet-list'), [...rows.map((o) => o.party).filter((i) => arrivals[i] instanceof InfiniteBuses), ...fleets.slice(-NEWEST)]);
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

// The label of the party whose number is typed in `id`, beside it.
function nameParty(id) {
  const typed = $(id).value.trim();
  const party = /^\d{1,7}$/.test(typed) ? page.arrivals?.[Number(typed)] : undefined;
  $(`${id}-name`).replaceChildren(party ? line(label(party.label)) : line(typed === '' ? '' : 'no such party'));
}

// The link in full as its address; a long one (a large hotel's) is shown shortened.
const SHOWN_LINK = 160;
function drawShare() {
  const { href } = location;
  $('share').href = href;
  $('share').textContent = href.length > SHOWN_LINK ? `${href.slice(0, SHOWN_LINK)}\u2026 (${href.length.toLocaleString('en')} characters)` : href;
}

function drawWindowButtons() {
  $('window-previous').setAttribute('aria-disabled', String(page.wanted.window === 0n));
  $('window-next').setAttribute('aria-disabled', String(page.wanted.window === LAST_WINDOW));
}

// The program's own words follow the hotel: while the hotel is its walkthrough so far, the
// program's opening and its sections, and after the fourth its stack and proof; otherwise the
// renumbering the newest admission pushed, as the program names it.
function drawNarration() {
  const { admissions } = page.state;
  const box = $('narration');
  const n = admissions.length;
  if (n === 0) box.textContent = page.narration ? page.narration.opening : INTRO;
  else if (page.narration && walked(admissions, n - 1)) {
    box.textContent = [page.narration.opening, ...page.narration.sections.slice(0, n), ...(n === WALKTHROUGH.length ? [page.narration.ending] : [])].join('\n\n');
  } else box.replaceChildren(line('Admitted ', label(page.arrivals.at(-1).label), `: ${page.hotel.transforms(n, n + 1)[0]}.`));
}

// What the newest admission did, in plain words: why it frees the rooms it frees, where the
// window's occupants went, and the checks. A live region: a screen reader hears it once per
// admission, short.
function drawStep() {
  const { admissions } = page.state;
  const n = admissions.length;
  const parts = { why: [], moved: '', checks: '' };
  if (n === 0) {
    parts.why = ['Nobody has arrived yet: founding resident n is in room n, for every n.'];
    parts.moved = 'Each room shows its number (top left), who holds it (#n: member n of its party) and the party\'s number (top right; 0 for the founding residents).';
  } else {
    const a = admissions[n - 1];
    parts.why = [`Admission ${n}: `, ...why(a, page.arrivals[n].label)];
    const window = page.moved?.count === n ? page.moved.window : page.state.window;
    const went = whereTheyWent(renumbering(a), window);
    parts.moved = `${window === page.state.window ? '' : `In rooms ${window} to ${window + WINDOW - 1n}: `}${went.text}`;
  }
  const proof = page.proof;
  parts.checks = n === 0 ? `Checked: ${SAMPLED_ROOMS.length} sampled rooms, each held by its own founding resident.` : proof.injective && proof.full
    ? `Checked: ${count(proof.tracked, 'tracked member')} in ${count(proof.distinct, 'distinct room')}; ${SAMPLED_ROOMS.length} sampled rooms all occupied.`
    : 'Checked: not every check held (see the proof).';
  const key = plain(...parts.why) + parts.moved + parts.checks;
  if ($('step').dataset.key === key) return;
  $('step').dataset.key = key;
  // Before anyone arrives the box above the rooms explains their numbers; after, the line below.
  document.documentElement.classList.toggle('nobody-arrived', n === 0);
  $('step-why').replaceChildren(line(...parts.why));
  $('step-moved').textContent = parts.moved;
  $('step-checks').textContent = parts.checks;
}

const count = (n, what) => `${n.toLocaleString('en')} ${what}${n === 1 ? '' : 's'}`;

// The proof for the hotel on show: the tracked members (the first few listed, the rest counted),
// the sampled rooms and the closing sentence, each room a button that rings it in the window.
const LISTED = 8;
function drawProof() {
  const proof = prove(page.hotel, page.state.admissions, LISTED);
  page.proof = proof;
  const { tracked, listed } = proof;
  const ok = (held) => (held ? 'yes' : 'no');
  $('proof-tracked').textContent = tracked === 0
    ? 'Tracked members: none yet. The walkthrough tracks five, and every party you admit adds its member 0.'
    : `Tracked members: ${count(tracked, 'member')} in ${count(proof.distinct, 'distinct room')}${proof.injective ? ', each found there by "who is in room?"' : ''}: `
      + `${proof.injective ? 'no eviction, no collision' : 'not all apart'} (the program: "${tracked} tracked guests occupy ${proof.distinct} distinct rooms").`;
  $('proof-guests').replaceChildren(...listed.map((t) => pick(
    line(t.name ?? label(page.arrivals[t.party].label), t.name ? '' : ` member ${t.member}`, `: room ${t.room}${t.found ? '' : ' (another holds it)'}`),
    { kind: 'room', args: [BigInt(t.party), t.member] }, 'room-member-error')));
  if (tracked > listed.length) {
    $('proof-guests').insertBefore(element('li', 'more', `and ${(tracked - listed.length).toLocaleString('en')} more, all checked`), $('proof-guests').children[listed.length / 2]);
  }
  $('proof-sampled').textContent = `Sampled rooms [${SAMPLED_ROOMS.join(' ')}]: each held by a member whose own room it is, so all occupied: ${ok(proof.full)} (the program: "all occupied: ${proof.full}").`;
  $('proof-samples').replaceChildren(...proof.samples.map((sm) => pick(
    line(`room ${sm.room}: `, label(page.arrivals[sm.party].label), ` #${sm.member}`),
    { kind: 'who', args: [sm.room] }, 'who-room-error')));
  $('proof-closing').textContent = proof.sentence;
}

function pick(text, question, errorId) {
  const button = element('button', '', text);
  button.type = 'button';
  button.addEventListener('click', () => ask(question, errorId));
  return element('li', '', button);
}

function drawView() {
  const { view } = page.state;
  document.documentElement.classList.remove('opens-flood');
  $('rooms-view').hidden = view !== 'rooms';
  $('flood-view').hidden = view !== 'flood';
  $('view-rooms').setAttribute('aria-pressed', String(view === 'rooms'));
  $('view-flood').setAttribute('aria-pressed', String(view === 'flood'));
  if (view === 'flood') {
    if (!page.flood) {
      queue(async () => {
        // The flood's code and its module load only when the view is first opened.
        const { initFlood } = await import('./flood.js');
        page.flood ??= await initFlood((tick) => {
          if (tick !== page.state.tick) amend({ tick });
        });
        page.flood.show(page.state.tick);
      });
    } else {
      page.flood.show(page.state.tick);
    }
  } else {
    page.flood?.pause();
  }
}

/** Shows `messages` (text or nodes) about a link above the views, or hides the box. */
function notice(messages) {
  const box = $('notice');
  if (messages.length === 0) {
    box.hidden = true;
    box.replaceChildren();
    return;
  }
  const list = document.createElement('ul');
  list.append(...messages.map((m) => element('li', '', m)));
  box.replaceChildren(element('p', '', 'Some of this link could not be followed and was left out:'), list);
  box.hidden = false;
}

// ---- what a person does ------------------------------------------------------------------------

// Says beside the buttons why a control cannot act now.
function explainRefusal(message) {
  $('controls-status').textContent = message;
}

function onAdmit(event) {
  event.preventDefault();
  clearOthers('admit-label-error', 'admit-k-error');
  const kind = $('admit-kind').value;
  const parsed = parseLabel($('admit-label').value);
  const k = kind === 'bus' ? parseU64($('admit-k').value, 'the bus size k') : { value: 0n };
  const okLabel = mark('admit-label-error', parsed.error);
  const okK = mark('admit-k-error', k.error);
  if (!okLabel || !okK) return;
  const a = kind === 'bus' ? { kind, label: parsed.value, k: k.value } : { kind, label: parsed.value };
  go({ ...page.wanted, admissions: [...page.wanted.admissions, a] }, { animate: true });
}

function onWindow(event) {
  event.preventDefault();
  clearOthers('window-start-error');
  const start = parseU64($('window-start').value, 'a start room');
  if (mark('window-start-error', start.error)) go({ ...page.wanted, window: clampWindow(start.value) });
}

// Moves the window from where it will be once queued steps are shown; at an end, says so.
function moveWindow(to, end) {
  clearOthers();
  if (to(page.wanted.window) === page.wanted.window) {
    mark('window-start-error', end);
    return;
  }
  go({ ...page.wanted, window: to(page.wanted.window) });
}

// The window that shows `room`: the one where it sits, 64-aligned.
const windowOf = (room) => clampWindow(room - (room % WINDOW));

// Asks `question` once every queued state is shown, so that it is asked of the hotel it was
// typed against; the window moves to show the answer's room. A question the hotel cannot answer
// is said beside its form.
function ask(question, errorId) {
  clearOthers(errorId);
  queue(() => {
    const answered = explain(page.hotel, question);
    if (!mark(errorId, answered.refused)) return;
    const shown = answered.room >= page.wanted.window && answered.room < page.wanted.window + WINDOW;
    go({ ...page.wanted, question, explain: false, window: shown ? page.wanted.window : windowOf(answered.room) });
  });
}

function onAsk(form) {
  return (event) => {
    event.preventDefault();
    if (form === 'seat' && $('ask-seat-button').getAttribute('aria-disabled') === 'true') {
      clearOthers();
      mark('seat-error', 'This hotel has no fleet yet: admit a fleet of infinite buses to ask about its seats.');
      return;
    }
    const read = readAsk(form);
    if (read.error) {
      clearOthers(read.errorId);
      mark(read.errorId, read.error);
      return;
    }
    ask(read.question, read.errorId);
  };
}

async function copyLink() {
  try {
    await navigator.clipboard.writeText(location.href);
    $('copy-status').textContent = 'Copied the link.';
  } catch {
    getSelection().selectAllChildren($('share'));
    $('copy-status').textContent = 'The browser would not copy: the link is selected, copy it with Ctrl+C.';
  }
}

// ---- the walkthrough ---------------------------------------------------------------------------

// The program's transcript in parts: its opening, the numbered sections (the admissions), and
// the rest (its stack, proof and closing sentence).
function transcriptParts(transcript) {
  const rule = '-'.repeat(60);
  const parts = transcript.split(`\n${rule}\n`);
  const sections = [];
  const ending = [];
  for (let i = 1; i + 1 < parts.length; i += 2) {
    const section = `${parts[i]}\n${parts[i + 1].trimEnd()}`;
    (/^\d\) /.test(section) ? sections : ending).push(section);
  }
  return { opening: parts[0].trim(), sections, ending: ending.join('\n\n') };
}

function setWalking(on) {
  page.walking = on;
  document.body.dataset.walkthrough = on ? 'playing' : 'done';
  $('play').setAttribute('aria-disabled', String(on));
  if (!on) explainRefusal('');
}

// Ends the walkthrough at the admission on show: whatever a person does next follows it.
function endWalkthrough() {
  ++page.walk;
  if (page.walking) setWalking(false);
}

// One new step in the history for the whole walkthrough, so that Back returns to the hotel
// before it; a later step in the history ends it.
async function play() {
  if (page.walking) {
    explainRefusal('The walkthrough is playing: Admit, Start again or any question ends it where it is.');
    return;
  }
  const started = go({ ...emptyState(), view: 'rooms' });
  const run = page.walk;
  setWalking(true);
  await started;
  for (let i = 0; i < WALKTHROUGH.length && run === page.walk; ++i) {
    const { watch, ...admission } = WALKTHROUGH[i];
    await go({ ...page.wanted, admissions: [...page.wanted.admissions, admission] }, { replace: true, animate: true });
    if (run === page.walk && i + 1 < WALKTHROUGH.length) await wait(reducedMotion ? 0 : STEP_MS - MOVE_MS - FREE_MS);
  }
  if (run === page.walk) setWalking(false);
}

function reset() {
  go({ ...emptyState(), view: page.wanted.view });
}

// ---- start -------------------------------------------------------------------------------------

// The address changed (Back, Forward, or a link edited by hand): show what it holds.
function followAddress() {
  const { state: next, ignored } = readLink(location.hash);
  if (sameState(next, page.state) && ignored.length === 0) return;
  page.moved = null;
  endWalkthrough();
  notice(ignored);
  page.wanted = next;
  queue(() => show(next));
}

async function start() {
  rooms = createRooms({
    reducedMotion,
    onAsk: (room) => ask({ kind: 'who', args: [room] }, 'who-room-error'),
    onMove: (room, focus) => {
      focusAfter = focus;
      go({ ...page.wanted, window: room < page.wanted.window ? previousWindow(page.wanted.window) : nextWindow(page.wanted.window) });
    },
  });
  strip = createHistory();
  const link = readLink(location.hash);
  notice(link.ignored);
  const [text, admissions] = await Promise.all([walkthrough(), hold(link.state.admissions)]);
  page.narration = transcriptParts(text);
  page.state = { ...link.state, admissions };
  // A link that asks a question and names no window opens on the answer's room; one the hotel
  // refuses says why, as the form would.
  const asked = answer();
  if (asked?.refused) {
    notice([...link.ignored, line(`q=${[link.state.question.kind, ...link.state.question.args].join(':')}: `, explain(page.hotel, link.state.question).refused)]);
  }
  else if (asked && !/(^#?|&)w=/.test(location.hash)) page.state = { ...page.state, window: windowOf(asked.room) };
  page.wanted = page.state;
  if (link.ignored.length > 0 || admissions.length !== link.state.admissions.length) writeAddress('replaceState', page.state);
  render();
  performance.mark('rooms-shown');
  if (asked) $('answer').scrollIntoView({ block: 'nearest' });
  $('admit').addEventListener('submit', onAdmit);
  $('admit-kind').addEventListener('change', () => { $('admit-k-field').hidden = $('admit-kind').value !== 'bus'; });
  $('admit-k-field').hidden = $('admit-kind').value !== 'bus';
  $('room-party').addEventListener('input', () => nameParty('room-party'));
  $('seat-fleet').addEventListener('input', () => nameParty('seat-fleet'));
  $('window').addEventListener('submit', onWindow);
  $('window-previous').addEventListener('click', () => moveWindow(previousWindow, 'This is the first window: rooms start at 0.'));
  $('window-next').addEventListener('click', () => moveWindow(nextWindow, 'This is the last window: the last room is 18446744073709551615.'));
  $('ask-who').addEventListener('submit', onAsk('who'));
  $('ask-room').addEventListener('submit', onAsk('room'));
  $('ask-seat').addEventListener('submit', onAsk('seat'));
  $('play').addEventListener('click', play);
  $('reset').addEventListener('click', reset);
  $('copy-link').addEventListener('click', copyLink);
  $('view-rooms').addEventListener('click', () => { if (page.wanted.view !== 'rooms') go({ ...page.wanted, view: 'rooms' }); });
  $('view-flood').addEventListener('click', () => { if (page.wanted.view !== 'flood') go({ ...page.wanted, view: 'flood' }); });
  window.addEventListener('popstate', followAddress);
  window.addEventListener('hashchange', followAddress);
  await page.work;
  document.body.dataset.ready = 'true';
  // The link's admissions written once now, while nothing waits: the next step's address then
  // only adds its own (a hotel of 10^5 admissions takes about 90 ms to write whole).
  setTimeout(() => formatState(page.state));
}

start().catch((e) => {
  $('narration').textContent = `The explorer could not start: ${e.message}`;
  throw e;
});
