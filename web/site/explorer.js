// The explorer's hotel view: admissions, the window of rooms with its animation, questions,
// the stack and the shared link, all on the ledger compiled to WebAssembly.
import { InfiniteBuses, createHotel, walkthrough } from './brenlow/index.js';
import { initFlood } from './flood.js';
import {
  MAX, WINDOW, formatState, nextWindow, parseLabel, parseState, parseU64, previousWindow,
} from './state.js';

const $ = (id) => document.getElementById(id);
const COLOURS = 8;
const MOVE_MS = 700;
const STEP_MS = 1600;
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;

// The program's walkthrough: its four admissions, each narrated by the section the program prints.
const WALKTHROUGH = [
  { kind: 'guest', label: 'alice', guestKind: 'vm', vcpu: 2, memMB: 8192 },
  { kind: 'bus', label: 'blue', k: 3n },
  { kind: 'infinite', label: 'ghost' },
  { kind: 'fleet', label: 'fleet' },
];

let hotel;
let state = parseState(location.hash);
let narration = [];   // the walkthrough's sections, from the program's own code
let busy = false;
let cells = [];       // the 64 cells of the window
let focused = 0;      // the cell that holds the window's tab stop

// ---- the hotel and its admissions ------------------------------------------------------------

function admitOne(a) {
  switch (a.kind) {
    case 'guest': return hotel.addGuest({ id: a.label, kind: a.guestKind ?? 'vm', vcpu: a.vcpu ?? 1, memMB: a.memMB ?? 1024 });
    case 'bus': return hotel.addBus(a.label, a.k);
    case 'infinite': return hotel.addInfiniteBus(a.label);
    default: return hotel.addInfiniteBuses(a.label);
  }
}

async function rebuild() {
  hotel?.dispose();
  hotel = await createHotel();
  for (const a of state.admissions) admitOne(a);
}

// Who holds each room of the window: [{ room, arrival, party, member }].
function occupants() {
  const rows = [];
  for (let i = 0n; i < WINDOW; ++i) {
    const room = state.window + i;
    const who = hotel.occupant(room);
    rows.push({ room, arrival: who.arrival, party: who.arrival.index, member: who.member });
  }
  return rows;
}

// ---- drawing ---------------------------------------------------------------------------------

function cellLabel(o) {
  return `Room ${o.room}: member ${o.member} of ${o.arrival.label} (party ${o.party})`;
}

function drawGrid(fresh = -1) {
  const grid = $('grid');
  const rows = occupants();
  if (cells.length === 0) {
    for (let i = 0; i < Number(WINDOW); ++i) {
      const cell = document.createElement('div');
      cell.className = 'cell';
      cell.setAttribute('role', 'listitem');
      cell.tabIndex = i === focused ? 0 : -1;
      cell.innerHTML = '<span class="room"></span><span class="member"></span><span class="tag" aria-hidden="true"></span>';
      cell.addEventListener('focus', () => { focused = i; showCell(i); });
      cell.addEventListener('mouseenter', () => showCell(i));
      cell.addEventListener('keydown', (e) => moveFocus(e, i));
      grid.append(cell);
      cells.push(cell);
    }
  }
  rows.forEach((o, i) => {
    const cell = cells[i];
    cell.className = `cell p${o.party % COLOURS}${o.party === fresh ? ' new' : ''}`;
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
  const c = cells[i];
  $('cell-info').textContent = c.getAttribute('aria-label');
}

function moveFocus(e, i) {
  const columns = getComputedStyle($('grid')).gridTemplateColumns.split(' ').length;
  const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns, Home: -i, End: cells.length - 1 - i }[e.key];
  if (step === undefined) return;
  e.preventDefault();
  const next = Math.min(cells.length - 1, Math.max(0, i + step));
  cells[i].tabIndex = -1;
  cells[next].tabIndex = 0;
  cells[next].focus();
}

function drawLegend() {
  const legend = $('legend');
  legend.replaceChildren(...hotel.arrivals().map((a) => {
    const item = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = `swatch p${a.index % COLOURS}`;
    item.append(swatch, `${a.index}: ${a.label}${a.size >= 0n ? ` (${a.size})` : ''}`);
    return item;
  }));
}

function drawStack() {
  const names = hotel.transforms();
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
  const fragment = formatState(state);
  history.replaceState(null, '', fragment ? `#${fragment}` : location.pathname + location.search);
  $('share').href = location.href;
  $('share').textContent = location.href;
}

function drawAll(fresh) {
  drawGrid(fresh);
  drawLegend();
  drawStack();
  drawChoices();
  drawShare();
}

// ---- the animation ---------------------------------------------------------------------------

// Every occupant of the window moves from its old room to its new one; then the newcomers fill
// exactly the rooms that freed, marked until the next admission.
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
      ghosts[i].style.transform = `translate(${box.width - from.left}px, ${box.height - from.top}px)`;
      ghosts[i].style.opacity = '0';
    }
  });
  await wait(reducedMotion ? 0 : MOVE_MS);
  ghosts.forEach((g) => g.remove());
  drawAll(admitted.index);
  for (const c of cells) c.style.visibility = '';
}

const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function setBusy(on) {
  busy = on;
  $('grid').setAttribute('aria-busy', String(on));
  for (const id of ['admit-button', 'play', 'reset']) $(id).disabled = on;
}

async function admit(a, { animate = true } = {}) {
  const before = occupants();
  const admitted = admitOne(a);
  state.admissions.push(a);
  if (animate) {
    await animateAdmission(before, admitted);
  } else {
    drawAll(admitted.index);
  }
  return admitted;
}

// ---- forms -----------------------------------------------------------------------------------

// Shows `message` beside `input` (and marks it), or clears both; true when there is no error.
function mark(input, errorId, message) {
  $(errorId).textContent = message ?? '';
  for (const i of [input].flat()) i.setAttribute('aria-invalid', message ? 'true' : 'false');
  return !message;
}

async function onAdmit(event) {
  event.preventDefault();
  if (busy) return;
  const kind = $('admit-kind').value;
  const label = parseLabel($('admit-label').value);
  const k = kind === 'bus' ? parseU64($('admit-k').value, 'the bus size k') : { value: 0n };
  const okLabel = mark($('admit-label'), 'admit-label-error', label.error);
  const okK = mark($('admit-k'), 'admit-k-error', k.error);
  if (!okLabel || !okK) return;
  setBusy(true);
  try {
    await admit(kind === 'bus' ? { kind, label: label.value, k: k.value } : { kind, label: label.value });
    $('narration').textContent = `Admitted ${hotel.arrivals().at(-1).label}: ${hotel.transforms().at(-1)}.`;
  } catch (e) {
    mark($('admit-label'), 'admit-label-error', e.message);
  } finally {
    setBusy(false);
  }
}

function setWindow(start) {
  state.window = start > MAX - WINDOW + 1n ? MAX - WINDOW + 1n : start;
  drawGrid();
  drawShare();
}

function onWindow(event) {
  event.preventDefault();
  const start = parseU64($('window-start').value, 'a start room');
  if (!mark($('window-start'), 'window-start-error', start.error)) return;
  setWindow(start.value);
}

// A step of an explanation, as a list item.
function stepItem(text) {
  const li = document.createElement('li');
  li.textContent = text;
  return li;
}

function showAnswer(text, steps, title) {
  const answer = $('answer');
  const p = document.createElement('p');
  p.textContent = text;
  const details = document.createElement('details');
  const summary = document.createElement('summary');
  summary.textContent = title;
  const list = document.createElement('ol');
  list.append(...steps.map(stepItem));
  details.append(summary, list);
  answer.replaceChildren(p, details);
}

function answer(question) {
  const [x, y, z] = question.args;
  const arrivals = hotel.arrivals();
  if (question.kind === 'who') {
    const who = hotel.whoIsInRoom(x);
    showAnswer(`Room ${x} is held by member ${who.member} of ${who.arrival}.`,
      hotel.explainWhoIsInRoom(x).map((s) => (s.before === null
        ? `[${s.index}] ${s.transform}: refuses room ${s.room}, which ${s.refusedBy} holds`
        : `[${s.index}] ${s.transform} undone: room ${s.room} was room ${s.before}`)),
      'Show the renumberings undone, newest first');
    return true;
  }
  const arrival = arrivals[Number(x)];
  if (!arrival || (question.kind === 'seat' && !(arrival instanceof InfiniteBuses))) return false;
  const member = question.kind === 'seat' ? arrival.seatMember(y, z) : y;
  const room = question.kind === 'seat' ? arrival.seatRoom(y, z) : arrival.roomOf(member);
  const what = question.kind === 'seat' ? `Bus ${y} seat ${z} of ${arrival.label} (member ${member})` : `Member ${member} of ${arrival.label}`;
  showAnswer(`${what} is in room ${room}.`,
    hotel.explainRoomOf(arrival, member).map((s) => (s.room === null
      ? `[${s.index}] seated in room ${s.after}`
      : `[${s.index}] ${s.transform}: room ${s.room} becomes ${s.after}`)),
    'Show the renumberings applied, oldest first');
  return true;
}

function ask(kind, args) {
  state.question = { kind, args };
  answer(state.question);
  drawShare();
}

function onAskWho(event) {
  event.preventDefault();
  const room = parseU64($('who-room').value, 'a room');
  if (mark($('who-room'), 'who-room-error', room.error)) ask('who', [room.value]);
}

function onAskRoom(event) {
  event.preventDefault();
  const member = parseU64($('room-member').value, 'a member');
  if (mark($('room-member'), 'room-member-error', member.error)) ask('room', [BigInt($('room-party').value), member.value]);
}

function onAskSeat(event) {
  event.preventDefault();
  const bus = parseU64($('seat-bus').value, 'a bus');
  const seat = parseU64($('seat-seat').value, 'a seat');
  if (mark([$('seat-bus'), $('seat-seat')], 'seat-error', bus.error ?? seat.error)) {
    ask('seat', [BigInt($('seat-fleet').value), bus.value, seat.value]);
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

async function play() {
  if (busy) return;
  setBusy(true);
  document.body.dataset.walkthrough = 'playing';
  try {
    state = { admissions: [], window: 0n, question: null, view: 'rooms' };
    $('answer').replaceChildren();
    await rebuild();
    drawAll();
    for (let i = 0; i < WALKTHROUGH.length; ++i) {
      $('narration').textContent = narration[i] ?? '';
      await admit(WALKTHROUGH[i]);
      await wait(reducedMotion ? 0 : STEP_MS - MOVE_MS);
    }
  } finally {
    setBusy(false);
    document.body.dataset.walkthrough = 'done';
  }
}

async function reset() {
  if (busy) return;
  state = { admissions: [], window: 0n, question: null, view: state.view };
  $('answer').replaceChildren();
  $('narration').textContent = '';
  await rebuild();
  drawAll();
}

// ---- views -----------------------------------------------------------------------------------

let flood;
async function showView(view) {
  state.view = view;
  $('rooms-view').hidden = view !== 'rooms';
  $('flood-view').hidden = view !== 'flood';
  $('view-rooms').setAttribute('aria-pressed', String(view === 'rooms'));
  $('view-flood').setAttribute('aria-pressed', String(view === 'flood'));
  if (view === 'flood') flood ??= await initFlood();
  drawShare();
}

// ---- start -----------------------------------------------------------------------------------

async function start() {
  const [text] = await Promise.all([walkthrough(), rebuild()]);
  narration = sections(text);
  drawAll();
  performance.mark('rooms-shown');
  if (state.question && !answer(state.question)) state.question = null;
  $('admit').addEventListener('submit', onAdmit);
  $('admit-kind').addEventListener('change', () => { $('admit-k-field').hidden = $('admit-kind').value !== 'bus'; });
  $('admit-k-field').hidden = $('admit-kind').value !== 'bus';
  $('window').addEventListener('submit', onWindow);
  $('window-previous').addEventListener('click', () => setWindow(previousWindow(state.window)));
  $('window-next').addEventListener('click', () => setWindow(nextWindow(state.window)));
  $('ask-who').addEventListener('submit', onAskWho);
  $('ask-room').addEventListener('submit', onAskRoom);
  $('ask-seat').addEventListener('submit', onAskSeat);
  $('play').addEventListener('click', play);
  $('reset').addEventListener('click', reset);
  $('view-rooms').addEventListener('click', () => showView('rooms'));
  $('view-flood').addEventListener('click', () => showView('flood'));
  window.addEventListener('hashchange', async () => {
    if (location.hash.replace(/^#/, '') === formatState(state)) return;
    state = parseState(location.hash);
    await rebuild();
    drawAll();
    if (state.question && !answer(state.question)) state.question = null;
    await showView(state.view);
  });
  await showView(state.view);
  document.body.dataset.ready = 'true';
}

start().catch((e) => {
  $('narration').textContent = `The explorer could not start: ${e.message}`;
  throw e;
});
