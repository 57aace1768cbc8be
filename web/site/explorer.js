// The explorer page: the state it shows and its history, the queue that shows states one at a
// time, the hotel that holds the state's admissions, the forms and buttons, the walkthrough, the
// two views and the notices. The page shows one state, the one its address holds: every
// admission, question, window move and view is a step in the browser's history, so Back undoes
// it, and a link shows exactly what its sender saw. Every state change goes through go() (a new
// step, or the current one replaced) or amend() (the state on show adjusted), and is shown by
// show(), in order, after any animation before it: no click or key press is dropped.
import { createHotel, walkthrough } from './brenlow/index.js';
import { clearOthers, drawAnswer, explain, mark, readAsk } from './questions.js';
import { MOVE_MS, createRooms, occupants, wait } from './rooms.js';
import {
  LAST_WINDOW, WINDOW, clampWindow, emptyState, formatState, nextWindow, parseLabel, parseU64, previousWindow, readLink,
  sameState,
} from './state.js';
import { element, label, line, plain } from './text.js';

const $ = (id) => document.getElementById(id);
const STEP_MS = 1600;
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;
const INTRO = "Play the walkthrough to see brenlow's four admissions, narrated as the program narrates them.";

// The program's walkthrough: its four admissions, each narrated by the section the program prints.
const WALKTHROUGH = [
  { kind: 'guest', label: 'alice' },
  { kind: 'bus', label: 'blue', k: 3n },
  { kind: 'infinite', label: 'ghost' },
  { kind: 'fleet', label: 'fleet' },
];

const page = {
  state: emptyState(), // what the screen shows
  wanted: emptyState(), // what it will show once every queued state is shown
  hotel: null, // holds exactly `held`
  held: [], // the admissions in `hotel`
  narration: [], // the walkthrough's sections, from the program's own code
  walk: 0, // the walkthrough's run: a new step in the history ends it
  walking: false, // the walkthrough is playing
  work: Promise.resolve(), // the queue of states to show
  drawn: { hotel: null, count: -1 }, // the hotel the legend, stack and lists show
  flood: null, // the flood view, once opened
};

let rooms; // the hotel view

// ---- the hotel and its admissions ------------------------------------------------------------

function admitOne(hotel, a) {
  switch (a.kind) {
    case 'guest': return hotel.addGuest({ id: a.label, kind: a.guestKind ?? '', vcpu: a.vcpu ?? 0n, memMB: a.memMB ?? 0n });
    case 'bus': return hotel.addBus(a.label, a.k);
    case 'infinite': return hotel.addInfiniteBus(a.label);
    default: return hotel.addInfiniteBuses(a.label);
  }
}

const sameRequest = (a, b) => (a.guestKind ?? '') === (b.guestKind ?? '') && (a.vcpu ?? 0n) === (b.vcpu ?? 0n)
  && (a.memMB ?? 0n) === (b.memMB ?? 0n);
const sameAdmission = (a, b) => a.kind === b.kind && a.label === b.label && (a.kind !== 'bus' || a.k === b.k)
  && (a.kind !== 'guest' || sameRequest(a, b));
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

// A new step in the history (or, with replace, the current one changed), then shown. A new step
// ends the walkthrough at the admission on show.
function go(next, { replace = false, animate = false } = {}) {
  if (!replace) endWalkthrough();
  page.wanted = next;
  if (replace) history.replaceState(null, '', urlFor(next));
  else history.pushState(null, '', urlFor(next));
  return queue(() => show(next, { animate }));
}

async function show(next, { animate = false } = {}) {
  // One admission more, in the same window: its rooms move before the rest is drawn.
  const moving = animate && extendsBy(next.admissions, page.held, 1) && next.window === page.state.window;
  const before = moving ? occupants(page.hotel, page.state.window) : null;
  const admissions = await hold(next.admissions);
  page.state = { ...next, admissions };
  if (page.wanted === next) page.wanted = page.state;
  if (admissions.length !== next.admissions.length) {
    history.replaceState(null, '', urlFor(page.state));
  } else if (moving) {
    rooms.setBusy(true);
    try {
      await rooms.animate(page.hotel, before, view());
    } finally {
      rooms.setBusy(false);
    }
  }
  render();
}

// Changes the state on show without a new step in the history (an opened answer, the flood's
// tick): the link follows.
function amend(change) {
  page.state = { ...page.state, ...change };
  page.wanted = { ...page.wanted, ...change };
  history.replaceState(null, '', urlFor(page.state));
  drawShare();
}

// What the hotel view draws for the state on show.
function view() {
  const { state } = page;
  return { window: state.window, fresh: state.admissions.length > 0 ? state.admissions.length : -1, asked: answer()?.room ?? null };
}

let shownAnswer = null; // explain()'s answer for the state on show, and the state it is for
function answer() {
  if (!page.state.question) return null;
  if (shownAnswer?.state !== page.state || shownAnswer.hotel !== page.hotel || shownAnswer.count !== page.held.length) {
    shownAnswer = { state: page.state, hotel: page.hotel, count: page.held.length, answer: explain(page.hotel, page.state.question) };
  }
  return shownAnswer.answer;
}

let focusAfter = null; // the room to focus once the next state is shown

function render() {
  const { state, hotel } = page;
  rooms.drawGrid(hotel, view());
  // What follows the hotel alone is drawn again only when the hotel changed.
  if (page.drawn.hotel !== hotel || page.drawn.count !== page.held.length) {
    page.drawn = { hotel, count: page.held.length };
    const names = hotel.transforms();
    rooms.drawParties(hotel, names);
    drawChoices();
    drawNarration(names);
  }
  drawAnswer(answer(), state.explain, (open) => {
    if (open !== page.state.explain) amend({ explain: open });
  });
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

function drawChoices() {
  const arrivals = page.hotel.arrivals();
  const option = (a) => new Option(plain(`${a.index}: `, label(a.label)), String(a.index));
  const keep = (select, list) => {
    const was = select.value;
    select.replaceChildren(...list.map(option));
    if (list.some((a) => String(a.index) === was)) select.value = was;
  };
  keep($('room-party'), arrivals);
  const fleets = arrivals.filter((a) => typeof a.seatRoom === 'function');
  keep($('seat-fleet'), fleets);
  // Without a fleet there is nothing to ask: the form says so rather than doing nothing.
  const none = fleets.length === 0;
  $('seat-fleet').disabled = none;
  $('ask-seat-button').setAttribute('aria-disabled', String(none));
}

function drawShare() {
  $('share').href = location.href;
  $('share').textContent = location.href;
}

function drawWindowButtons() {
  $('window-previous').setAttribute('aria-disabled', String(page.wanted.window === 0n));
  $('window-next').setAttribute('aria-disabled', String(page.wanted.window === LAST_WINDOW));
}

// The narration follows the hotel: the program's own sections while the hotel is its
// walkthrough so far, otherwise the newest admission.
function drawNarration(names) {
  const { admissions } = page.state;
  const box = $('narration');
  const walked = admissions.length <= WALKTHROUGH.length && admissions.every((a, i) => sameAdmission(a, WALKTHROUGH[i]));
  if (admissions.length === 0) box.textContent = INTRO;
  else if (walked && page.narration.length >= admissions.length) box.textContent = page.narration.slice(0, admissions.length).join('\n\n');
  else box.replaceChildren(line('Admitted ', label(page.hotel.arrivals().at(-1).label), `: ${names.at(-1)}.`));
  box.scrollTop = box.scrollHeight;
}

function drawView() {
  const { view } = page.state;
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

// The program's transcript split at its sections: the numbered ones are the admissions.
function sections(transcript) {
  const rule = '-'.repeat(60);
  const parts = transcript.split(`\n${rule}\n`);
  const out = [];
  for (let i = 1; i + 1 < parts.length; i += 2) out.push(`${parts[i]}\n${parts[i + 1].trimEnd()}`);
  return out.filter((s) => /^\d\) /.test(s));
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
    await go({ ...page.wanted, admissions: [...page.wanted.admissions, WALKTHROUGH[i]] }, { replace: true, animate: true });
    if (run === page.walk && i + 1 < WALKTHROUGH.length) await wait(reducedMotion ? 0 : STEP_MS - MOVE_MS);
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
  const link = readLink(location.hash);
  notice(link.ignored);
  const [text, admissions] = await Promise.all([walkthrough(), hold(link.state.admissions)]);
  page.narration = sections(text);
  page.state = { ...link.state, admissions };
  page.wanted = page.state;
  if (link.ignored.length > 0 || admissions.length !== link.state.admissions.length) history.replaceState(null, '', urlFor(page.state));
  render();
  performance.mark('rooms-shown');
  $('admit').addEventListener('submit', onAdmit);
  $('admit-kind').addEventListener('change', () => { $('admit-k-field').hidden = $('admit-kind').value !== 'bus'; });
  $('admit-k-field').hidden = $('admit-kind').value !== 'bus';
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
}

start().catch((e) => {
  $('narration').textContent = `The explorer could not start: ${e.message}`;
  throw e;
});
