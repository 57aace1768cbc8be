// The explorer's hotel view: admissions, the window of rooms with its animation, questions,
// the stack and the shared link, all on the ledger compiled to WebAssembly. The page shows one
// state, the one its address holds: every admission, question, window move and view is a step
// in the browser's history, so Back undoes it, and a link shows exactly what its sender saw.
import { InfiniteBuses, createHotel, walkthrough } from './brenlow/index.js';
import { initFlood } from './flood.js';
import {
  MAX, WINDOW, clampWindow, emptyState, formatState, nextWindow, parseLabel, parseU64, previousWindow, readLink,
  sameState,
} from './state.js';

const $ = (id) => document.getElementById(id);
const COLOURS = 7; // the parties' colours after the founding residents' grey
const MOVE_MS = 700;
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

let state = emptyState(); // what the screen shows
let wanted = state;       // what it will show once every queued state is shown
let hotel;                // holds exactly `held`
let held = [];            // the admissions in `hotel`
let narration = [];       // the walkthrough's sections, from the program's own code
let busy = false;         // an animation or the walkthrough is running
let playing = 0;          // the walkthrough's run; a new step in the history ends it
let cells = [];           // the 64 cells of the window
let focused = 0;          // the cell that holds the window's tab stop
let focusAfter = null;    // the room to focus once the next state is shown
let flood;                // the flood view, once opened
let work = Promise.resolve();

// ---- the hotel and its admissions ------------------------------------------------------------

function admitOne(a) {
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
  if (!hotel || !extendsBy(admissions.slice(0, held.length), held, 0)) {
    hotel?.dispose();
    hotel = await createHotel();
    held = [];
  }
  for (const a of admissions.slice(held.length)) {
    try {
      admitOne(a);
    } catch (e) {
      notice([`the admissions from ${a.label} on: ${e.message}`]);
      break;
    }
    held.push(a);
  }
  return held.length === admissions.length ? admissions : held.slice();
}

// Who holds each room of the window: [{ room, arrival, party, member }].
function occupants(window) {
  const rows = [];
  for (let i = 0n; i < WINDOW; ++i) {
    const room = window + i;
    const who = hotel.occupant(room);
    rows.push({ room, arrival: who.arrival, party: who.arrival.index, member: who.member });
  }
  return rows;
}

// ---- showing a state -------------------------------------------------------------------------

// Runs `task` after every earlier one: states are shown one at a time, animations included.
function queue(task) {
  work = work.then(task).catch((e) => {
    notice([`something went wrong: ${e.message}`]);
    console.warn(e);
  });
  return work;
}

const urlFor = (next) => {
  const fragment = formatState(next);
  return fragment ? `#${fragment}` : location.pathname + location.search;
};

// A new step in the history (or, with replace, the current one changed), then shown.
function go(next, { replace = false, animate = false } = {}) {
  if (!replace) ++playing;
  wanted = next;
  if (replace) history.replaceState(null, '', urlFor(next));
  else history.pushState(null, '', urlFor(next));
  return queue(() => show(next, { animate }));
}

async function show(next, { animate = false } = {}) {
  // One admission more, in the same window: its rooms move before the rest is drawn.
  const moving = animate && extendsBy(next.admissions, held, 1) && next.window === state.window;
  const before = moving ? occupants(state.window) : null;
  const admissions = await hold(next.admissions);
  state = { ...next, admissions };
  if (wanted === next) wanted = state;
  if (admissions.length !== next.admissions.length) {
    history.replaceState(null, '', urlFor(state));
  } else if (moving) {
    setBusy(true);
    try {
      await animateAdmission(before, hotel.arrivals().at(-1));
    } finally {
      setBusy(false);
    }
  }
  render();
}

// Changes the state on show without a new step in the history (an opened answer, the flood's
// tick): the link follows.
function amend(change) {
  state = { ...state, ...change };
  wanted = { ...wanted, ...change };
  history.replaceState(null, '', urlFor(state));
  drawShare();
}

let drawnHotel = null; // the hotel and the count of admissions the legend, stack and lists show
let drawnCount = -1;

function render() {
  drawGrid(state.admissions.length > 0 ? state.admissions.length : -1);
  // What follows the hotel alone is drawn again only when the hotel changed.
  if (drawnHotel !== hotel || drawnCount !== held.length) {
    drawnHotel = hotel;
    drawnCount = held.length;
    const names = hotel.transforms();
    drawLegend();
    drawStack(names);
    drawChoices();
    $('narration').textContent = narrationFor(state.admissions, names);
    $('narration').scrollTop = $('narration').scrollHeight;
  }
  drawAnswer();
  drawShare();
  drawView();
  if (focusAfter !== null) {
    const i = Number(focusAfter - state.window);
    focusAfter = null;
    if (i >= 0 && i < cells.length) focusCell(i);
  }
}

// ---- drawing ---------------------------------------------------------------------------------

const colour = (party) => (party === 0 ? 'p0' : `p${1 + ((party - 1) % COLOURS)}${Math.floor((party - 1) / COLOURS) % 2 ? ' alt' : ''}`);

function cellLabel(o) {
  return `Room ${o.room}: member ${o.member} of ${o.arrival.label} (party ${o.party})`;
}

function drawGrid(fresh = -1) {
  const grid = $('grid');
  const rows = occupants(state.window);
  if (cells.length === 0) {
    for (let i = 0; i < Number(WINDOW); ++i) {
      const cell = document.createElement('div');
      cell.className = 'cell';
      cell.setAttribute('role', 'listitem');
      cell.tabIndex = i === focused ? 0 : -1;
      cell.innerHTML = '<span class="room"></span><span class="member"></span><span class="tag" aria-hidden="true"></span>';
      cell.addEventListener('focus', () => { focused = i; showCell(i); });
      cell.addEventListener('mouseenter', () => showCell(i));
      cell.addEventListener('keydown', (e) => onCellKey(e, i));
      grid.append(cell);
      cells.push(cell);
    }
  }
  rows.forEach((o, i) => {
    const cell = cells[i];
    cell.className = `cell ${colour(o.party)}${o.party === fresh ? ' new' : ''}`;
    cell.dataset.room = String(o.room);
    cell.dataset.party = String(o.party);
    cell.dataset.member = String(o.member);
    cell.querySelector('.room').textContent = String(o.room);
    cell.querySelector('.member').textContent = `#${o.member}`;
    cell.querySelector('.tag').textContent = String(o.party);
    const label = cellLabel(o);
    cell.setAttribute('aria-label', label);
    cell.title = label;
  });
  $('window-range').textContent = `${state.window} to ${state.window + WINDOW - 1n}`;
  $('window-start').value = String(state.window);
}

function showCell(i) {
  $('cell-info').textContent = cells[i].getAttribute('aria-label');
}

function focusCell(i) {
  for (const c of cells) c.tabIndex = -1;
  cells[i].tabIndex = 0;
  cells[i].focus();
}

// Arrow keys move between rooms and on into the next or previous window; Page Up and Page Down
// move a whole window; Home and End the window's ends; Enter and Space ask who is there.
function onCellKey(e, i) {
  const columns = getComputedStyle($('grid')).gridTemplateColumns.split(' ').length;
  const room = state.window + BigInt(i);
  if (e.key === 'Enter' || e.key === ' ') {
    e.preventDefault();
    go({ ...wanted, question: { kind: 'who', args: [room] }, explain: false });
    return;
  }
  const step = {
    ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns, PageUp: -Number(WINDOW), PageDown: Number(WINDOW),
    Home: -i, End: cells.length - 1 - i,
  }[e.key];
  if (step === undefined) return;
  e.preventDefault();
  const target = room + BigInt(step);
  if (target < 0n || target > MAX || busy) return;
  if (target >= state.window && target < state.window + WINDOW) {
    focusCell(Number(target - state.window));
    return;
  }
  const window = target < state.window ? previousWindow(state.window) : nextWindow(state.window);
  focusAfter = target;
  go({ ...wanted, window });
}

const sizeText = (a) => (a.infinite ? 'infinite' : `${a.size} member${a.size === 1n ? '' : 's'}`);

function drawLegend() {
  $('legend').replaceChildren(...hotel.arrivals().map((a) => {
    const item = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = `swatch ${colour(a.index)}`;
    item.append(swatch, `${a.index}: ${a.label} (${sizeText(a)})`);
    return item;
  }));
}

function drawStack(names) {
  $('stack').replaceChildren(...hotel.arrivals().map((a, i) => {
    const item = document.createElement('li');
    item.textContent = `${names[i]}  ${i === 0 ? 'founding residents' : `admitted ${a.label}`}`;
    return item;
  }));
}

function drawChoices() {
  const arrivals = hotel.arrivals();
  const option = (a) => new Option(`${a.index}: ${a.label}`, String(a.index));
  const keep = (select, list) => {
    const was = select.value;
    select.replaceChildren(...list.map(option));
    if (list.some((a) => String(a.index) === was)) select.value = was;
  };
  keep($('room-party'), arrivals);
  const fleets = arrivals.filter((a) => a instanceof InfiniteBuses);
  keep($('seat-fleet'), fleets);
  $('seat-fleet').disabled = fleets.length === 0;
  $('ask-seat').querySelector('button').disabled = fleets.length === 0;
}

function drawShare() {
  $('share').href = location.href;
  $('share').textContent = location.href;
}

// The narration follows the hotel: the program's own sections while the hotel is its
// walkthrough so far, otherwise the newest admission.
function narrationFor(admissions, names) {
  if (admissions.length === 0) return INTRO;
  const walked = admissions.length <= WALKTHROUGH.length && admissions.every((a, i) => sameAdmission(a, WALKTHROUGH[i]));
  if (walked && narration.length >= admissions.length) return narration.slice(0, admissions.length).join('\n\n');
  return `Admitted ${hotel.arrivals().at(-1).label}: ${names.at(-1)}.`;
}

// ---- answers ---------------------------------------------------------------------------------

function stepItem(text) {
  const li = document.createElement('li');
  li.textContent = text;
  return li;
}

function showAnswer(text, steps, title, note) {
  const p = document.createElement('p');
  p.textContent = text;
  const parts = [p];
  if (note) {
    const warn = document.createElement('p');
    warn.className = 'wrapped';
    warn.textContent = note;
    parts.push(warn);
  }
  const details = document.createElement('details');
  details.open = state.explain;
  const summary = document.createElement('summary');
  summary.textContent = title;
  const list = document.createElement('ol');
  list.append(...steps.map(stepItem));
  details.append(summary, list);
  details.addEventListener('toggle', () => {
    if (details.open !== state.explain) amend({ explain: details.open });
  });
  $('answer').replaceChildren(...parts, details);
}

function showRefusal(message) {
  const p = document.createElement('p');
  p.className = 'refused';
  p.textContent = message;
  $('answer').replaceChildren(p);
}

const WRAPPED = ' (wrapped past 2^64)';

// The answer to `question` on the hotel as it is now, or why there is none: a message.
function explain(question) {
  const [x, y, z] = question.args;
  if (question.kind === 'who') {
    const who = hotel.whoIsInRoom(x);
    return {
      text: `Room ${x} is held by member ${who.member} of ${who.arrival}.`,
      steps: hotel.explainWhoIsInRoom(x).map((s) => (s.before === null
        ? `[${s.index}] ${s.transform}: refuses room ${s.room}, which ${s.refusedBy} holds`
        : `[${s.index}] ${s.transform} undone: room ${s.room} was room ${s.before}`)),
      title: 'Show the renumberings undone, newest first',
    };
  }
  const arrivals = hotel.arrivals();
  const arrival = x < BigInt(arrivals.length) ? arrivals[Number(x)] : undefined;
  if (!arrival) return { refused: `This hotel has no party ${x}: its parties are 0 to ${arrivals.length - 1}.` };
  if (question.kind === 'seat' && !(arrival instanceof InfiniteBuses)) {
    return { refused: `Party ${x} (${arrival.label}) is not a fleet: only a fleet seats buses.` };
  }
  let steps;
  try {
    steps = question.kind === 'seat' ? hotel.explainSeatRoom(arrival, y, z) : hotel.explainRoomOf(arrival, y);
  } catch (e) {
    if (!(e instanceof RangeError)) throw e;
    return { refused: `${arrival.label} has ${sizeText(arrival)}${arrival.size > 0n ? ` (0 to ${arrival.size - 1n})` : ''}: there is no member ${y}.` };
  }
  const room = steps.at(-1).after;
  const wrapped = steps.some((s) => s.wrapped);
  const lines = steps.map((s) => {
    if (s.transform === 'folded') return `bus ${s.bus} seat ${s.seat} folds into member ${s.member}${s.wrapped ? WRAPPED : ''}`;
    if (s.room === null) return `[${s.index}] seated in room ${s.after}${s.wrapped ? WRAPPED : ''}`;
    return `[${s.index}] ${s.transform}: room ${s.room} becomes ${s.after}${s.wrapped ? WRAPPED : ''}`;
  });
  const member = question.kind === 'seat' ? steps[0].member : y;
  const what = question.kind === 'seat' ? `Bus ${y} seat ${z} of ${arrival.label} (member ${member})` : `Member ${member} of ${arrival.label}`;
  return {
    text: `${what} is in room ${room}.`,
    steps: lines,
    title: 'Show the renumberings applied, oldest first',
    note: wrapped ? `The arithmetic wrapped past 2^64 on the way: room ${room} is the true room modulo 2^64, shared with whoever holds it.` : null,
  };
}

function drawAnswer() {
  if (!state.question) {
    $('answer').replaceChildren();
    return;
  }
  const answer = explain(state.question);
  if (answer.refused) showRefusal(answer.refused);
  else showAnswer(answer.text, answer.steps, answer.title, answer.note);
}

// ---- forms -----------------------------------------------------------------------------------

// Shows `message` beside `input` (and marks it), or clears both; true when there is no error.
function mark(input, errorId, message) {
  $(errorId).textContent = message ?? '';
  for (const i of [input].flat()) i.setAttribute('aria-invalid', message ? 'true' : 'false');
  return !message;
}

function setBusy(on) {
  busy = on;
  $('grid').setAttribute('aria-busy', String(on));
  // Marked, not disabled: a disabled button would drop the keyboard's focus to the page.
  for (const id of ['admit-button', 'play', 'reset']) $(id).setAttribute('aria-disabled', String(on));
}

function onAdmit(event) {
  event.preventDefault();
  if (document.body.dataset.walkthrough === 'playing') return;
  const kind = $('admit-kind').value;
  const label = parseLabel($('admit-label').value);
  const k = kind === 'bus' ? parseU64($('admit-k').value, 'the bus size k') : { value: 0n };
  const okLabel = mark($('admit-label'), 'admit-label-error', label.error);
  const okK = mark($('admit-k'), 'admit-k-error', k.error);
  if (!okLabel || !okK) return;
  const a = kind === 'bus' ? { kind, label: label.value, k: k.value } : { kind, label: label.value };
  go({ ...wanted, admissions: [...wanted.admissions, a] }, { animate: true });
}

function onWindow(event) {
  event.preventDefault();
  const start = parseU64($('window-start').value, 'a start room');
  if (mark($('window-start'), 'window-start-error', start.error)) go({ ...wanted, window: clampWindow(start.value) });
}

// Moves the window from where it will be once queued steps are shown.
function moveWindow(to) {
  if (to(wanted.window) !== wanted.window) go({ ...wanted, window: to(wanted.window) });
}

// Asks `question` when the hotel can answer it; otherwise shows why beside the form.
function ask(question, input, errorId) {
  const answer = explain(question);
  if (!mark(input, errorId, answer.refused)) return;
  go({ ...wanted, question, explain: false });
}

function onAskWho(event) {
  event.preventDefault();
  const room = parseU64($('who-room').value, 'a room');
  if (mark($('who-room'), 'who-room-error', room.error)) ask({ kind: 'who', args: [room.value] }, $('who-room'), 'who-room-error');
}

function onAskRoom(event) {
  event.preventDefault();
  const member = parseU64($('room-member').value, 'a member');
  if (mark($('room-member'), 'room-member-error', member.error)) {
    ask({ kind: 'room', args: [BigInt($('room-party').value), member.value] }, $('room-member'), 'room-member-error');
  }
}

function onAskSeat(event) {
  event.preventDefault();
  const bus = parseU64($('seat-bus').value, 'a bus');
  const seat = parseU64($('seat-seat').value, 'a seat');
  const inputs = [$('seat-bus'), $('seat-seat')];
  if (mark(inputs, 'seat-error', bus.error ?? seat.error)) {
    ask({ kind: 'seat', args: [BigInt($('seat-fleet').value), bus.value, seat.value] }, inputs, 'seat-error');
  }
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

// ---- the walkthrough -------------------------------------------------------------------------

// The program's transcript split at its sections: the numbered ones are the admissions.
function sections(transcript) {
  const rule = '-'.repeat(60);
  const parts = transcript.split(`\n${rule}\n`);
  const out = [];
  for (let i = 1; i + 1 < parts.length; i += 2) out.push(`${parts[i]}\n${parts[i + 1].trimEnd()}`);
  return out.filter((s) => /^\d\) /.test(s));
}

// One new step in the history for the whole walkthrough, so that Back returns to the hotel
// before it; a later step in the history stops it.
async function play() {
  if (busy) return;
  document.body.dataset.walkthrough = 'playing';
  await go({ ...emptyState(), view: 'rooms' });
  const run = playing;
  try {
    for (let i = 0; i < WALKTHROUGH.length && run === playing; ++i) {
      await go({ ...state, admissions: [...state.admissions, WALKTHROUGH[i]] }, { replace: true, animate: true });
      await wait(reducedMotion ? 0 : STEP_MS - MOVE_MS);
    }
  } finally {
    document.body.dataset.walkthrough = 'done';
  }
}

function reset() {
  if (!busy) go({ ...emptyState(), view: wanted.view });
}

// ---- the animation ---------------------------------------------------------------------------

// Every occupant of the window moves from its old room to its new one, or fades where it stands
// when its new room lies outside the window; then the newcomers fill exactly the rooms that
// freed, marked until the next admission.
async function animateAdmission(before, admitted) {
  const grid = $('grid');
  const box = grid.getBoundingClientRect();
  const place = (i) => {
    const r = cells[i].getBoundingClientRect();
    return { left: r.left - box.left, top: r.top - box.top, width: r.width, height: r.height };
  };
  const ghosts = before.map((o, i) => {
    const ghost = cells[i].cloneNode(true);
    ghost.classList.add('ghost');
    ghost.removeAttribute('tabindex');
    ghost.setAttribute('aria-hidden', 'true');
    const p = place(i);
    Object.assign(ghost.style, { left: `${p.left}px`, top: `${p.top}px`, width: `${p.width}px`, height: `${p.height}px` });
    grid.append(ghost);
    return ghost;
  });
  for (const c of cells) c.style.visibility = 'hidden';
  await frame();
  before.forEach((o, i) => {
    const to = o.arrival.roomOf(o.member);
    const from = place(i);
    if (to >= state.window && to < state.window + WINDOW) {
      const p = place(Number(to - state.window));
      ghosts[i].style.transform = `translate(${p.left - from.left}px, ${p.top - from.top}px)`;
    } else {
      ghosts[i].style.transform = 'scale(0.6)';
      ghosts[i].style.opacity = '0';
    }
  });
  await wait(reducedMotion ? 0 : MOVE_MS);
  ghosts.forEach((g) => g.remove());
  drawGrid(admitted.index);
  for (const c of cells) c.style.visibility = '';
}

const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- views -----------------------------------------------------------------------------------

function drawView() {
  const { view } = state;
  $('rooms-view').hidden = view !== 'rooms';
  $('flood-view').hidden = view !== 'flood';
  $('view-rooms').setAttribute('aria-pressed', String(view === 'rooms'));
  $('view-flood').setAttribute('aria-pressed', String(view === 'flood'));
  if (view === 'flood') {
    if (!flood) {
      queue(async () => {
        flood ??= await initFlood((tick) => {
          if (tick !== state.tick) amend({ tick });
        });
        flood.show(state.tick);
      });
    } else {
      flood.show(state.tick);
    }
  } else {
    flood?.pause();
  }
}

function notice(messages) {
  const box = $('notice');
  if (messages.length === 0) {
    box.hidden = true;
    box.replaceChildren();
    return;
  }
  const p = document.createElement('p');
  p.textContent = 'Some of this link could not be followed and was left out:';
  const list = document.createElement('ul');
  list.append(...messages.map(stepItem));
  box.replaceChildren(p, list);
  box.hidden = false;
}

// ---- start -----------------------------------------------------------------------------------

// The address changed (Back, Forward, or a link edited by hand): show what it holds.
function followAddress() {
  const { state: next, ignored } = readLink(location.hash);
  if (sameState(next, state) && ignored.length === 0) return;
  ++playing;
  notice(ignored);
  wanted = next;
  queue(() => show(next));
}

async function start() {
  const link = readLink(location.hash);
  notice(link.ignored);
  const [text, admissions] = await Promise.all([walkthrough(), hold(link.state.admissions)]);
  narration = sections(text);
  state = { ...link.state, admissions };
  wanted = state;
  if (link.ignored.length > 0 || admissions.length !== link.state.admissions.length) history.replaceState(null, '', urlFor(state));
  render();
  performance.mark('rooms-shown');
  $('admit').addEventListener('submit', onAdmit);
  $('admit-kind').addEventListener('change', () => { $('admit-k-field').hidden = $('admit-kind').value !== 'bus'; });
  $('admit-k-field').hidden = $('admit-kind').value !== 'bus';
  $('window').addEventListener('submit', onWindow);
  $('window-previous').addEventListener('click', () => moveWindow(previousWindow));
  $('window-next').addEventListener('click', () => moveWindow(nextWindow));
  $('ask-who').addEventListener('submit', onAskWho);
  $('ask-room').addEventListener('submit', onAskRoom);
  $('ask-seat').addEventListener('submit', onAskSeat);
  $('play').addEventListener('click', play);
  $('reset').addEventListener('click', reset);
  $('copy-link').addEventListener('click', copyLink);
  $('view-rooms').addEventListener('click', () => { if (wanted.view !== 'rooms') go({ ...wanted, view: 'rooms' }); });
  $('view-flood').addEventListener('click', () => { if (wanted.view !== 'flood') go({ ...wanted, view: 'flood' }); });
  window.addEventListener('popstate', followAddress);
  window.addEventListener('hashchange', followAddress);
  await work;
  document.body.dataset.ready = 'true';
}

start().catch((e) => {
  $('narration').textContent = `The explorer could not start: ${e.message}`;
  throw e;
});
