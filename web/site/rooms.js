// The hotel view: the window of 64 rooms (a listbox with one tab stop, moved by the arrow keys),
// the animation of an admission, the marks on the rooms (the newest party's thick border, the
// room an answer names), the legend of parties and the stack of renumberings. It draws what the
// page hands it and passes on what a person asks of it (a room's occupant, another window); it
// keeps no state beyond what it drew and which room holds the tab stop.
import { MAX, WINDOW } from './state.js';
import { element, label, line } from './text.js';

const $ = (id) => document.getElementById(id);
const COLOURS = 7; // the parties' colours after the founding residents' grey
const MOVE_MS = 700;

/** The CSS classes of party `party`'s colour. */
export const colour = (party) => (party === 0 ? 'p0' : `p${1 + ((party - 1) % COLOURS)}${Math.floor((party - 1) / COLOURS) % 2 ? ' alt' : ''}`);

/** 'infinite', or the party's members counted. */
export const sizeText = (a) => (a.infinite ? 'infinite' : `${a.size} member${a.size === 1n ? '' : 's'}`);

/** Who holds each room of the window that starts at `window`: [{ room, arrival, party, member }]. */
export function occupants(hotel, window) {
  const rows = [];
  for (let i = 0n; i < WINDOW; ++i) {
    const room = window + i;
    const who = hotel.occupant(room);
    rows.push({ room, arrival: who.arrival, party: who.arrival.index, member: who.member });
  }
  return rows;
}

/**
 * The view over #grid, #legend and #stack. `onAsk(room)` is called when a person asks who is in
 * a room, `onMove(window, room)` when they move to another window (room: the one to focus there).
 */
export function createRooms({ onAsk, onMove, reducedMotion }) {
  const grid = $('grid');
  const cells = [];
  let window = 0n; // the window drawn
  let focused = 0; // the cell holding the tab stop

  for (let i = 0; i < Number(WINDOW); ++i) {
    const cell = document.createElement('div');
    cell.className = 'cell';
    cell.setAttribute('role', 'option');
    cell.setAttribute('aria-selected', 'false');
    cell.tabIndex = i === focused ? 0 : -1;
    // Blank until the hotel arrives, but as tall as a drawn room, so that nothing moves then.
    // The room's name is its one sentence, read by a screen reader and hidden from sight; the
    // numbers on show are hidden from the reader, so that it hears the room once.
    cell.innerHTML = '<span class="sr"></span><span class="room" aria-hidden="true">\u00a0</span><span class="member" aria-hidden="true">\u00a0</span><span class="tag" aria-hidden="true"></span>';
    cell.addEventListener('focus', () => {
      focused = i;
      showCell(i);
    });
    cell.addEventListener('mouseenter', () => showCell(i));
    cell.addEventListener('keydown', (e) => onKey(e, i));
    cell.addEventListener('click', () => focusCell(i));
    grid.append(cell);
    cells.push(cell);
  }

  // What the pointer or the focus is on, for sighted readers; a screen reader has the room's
  // own name, so this line is hidden from it.
  function showCell(i) {
    $('cell-info').textContent = cells[i].querySelector('.sr').textContent;
  }

  function focusCell(i) {
    for (const c of cells) c.tabIndex = -1;
    cells[i].tabIndex = 0;
    cells[i].focus();
  }

  // Arrow keys move between rooms and on into the next or previous window; Page Up and Page
  // Down move a whole window; Home and End go to the window's ends; Enter and Space ask.
  function onKey(e, i) {
    const columns = getComputedStyle(grid).gridTemplateColumns.split(' ').length;
    const room = window + BigInt(i);
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onAsk(room);
      return;
    }
    const step = {
      ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns, PageUp: -Number(WINDOW), PageDown: Number(WINDOW),
      Home: -i, End: cells.length - 1 - i,
    }[e.key];
    if (step === undefined) return;
    e.preventDefault();
    const target = room + BigInt(step);
    if (target < 0n || target > MAX) return;
    if (target >= window && target < window + WINDOW) focusCell(Number(target - window));
    else onMove(target, target);
  }

  // The window's rooms: their occupants, the newest party's border, the answer's mark.
  function drawGrid(hotel, view, rows = occupants(hotel, view.window)) {
    window = view.window;
    rows.forEach((o, i) => {
      const cell = cells[i];
      const asked = view.asked === o.room;
      cell.className = `cell ${colour(o.party)}${o.party === view.fresh ? ' new' : ''}${asked ? ' asked' : ''}`;
      cell.dataset.room = String(o.room);
      cell.dataset.party = String(o.party);
      cell.dataset.member = String(o.member);
      cell.querySelector('.room').textContent = String(o.room);
      cell.querySelector('.member').textContent = `#${o.member}`;
      cell.querySelector('.tag').textContent = String(o.party);
      cell.querySelector('.sr').replaceChildren(line(`Room ${o.room}: member ${o.member} of `, label(o.arrival.label), ` (party ${o.party})`));
      if (asked) cell.setAttribute('aria-current', 'true');
      else cell.removeAttribute('aria-current');
    });
    const last = window + WINDOW - 1n;
    $('window-range').textContent = `${window} to ${last}`;
    grid.setAttribute('aria-label', `Rooms ${window} to ${last} and who holds them`);
  }

  function drawParties(hotel, names) {
    $('legend').replaceChildren(...hotel.arrivals().map((a) => {
      const item = element('li', '', `${a.index}: `, label(a.label), ` (${sizeText(a)})`);
      const swatch = document.createElement('span');
      swatch.className = `swatch ${colour(a.index)}`;
      swatch.setAttribute('aria-hidden', 'true');
      item.prepend(swatch);
      return item;
    }));
    $('stack').replaceChildren(...hotel.arrivals().map((a, i) => (i === 0
      ? element('li', '', `${names[i]}: the founding residents`)
      : element('li', '', `${names[i]}: admitted `, label(a.label)))));
  }

  // Every occupant of the window moves from its old room to its new one, or fades where it
  // stands when its new room lies outside the window; then the newcomers fill the rooms that
  // freed, marked until the next admission. The grid is brought into view first, so that a
  // person who admitted from the form (on a phone, far above it) sees the rooms move.
  async function animate(hotel, before, view) {
    const box = grid.getBoundingClientRect();
    if (box.top < 0 || box.bottom > innerHeight) grid.scrollIntoView({ block: 'nearest', behavior: reducedMotion ? 'auto' : 'smooth' });
    await frame();
    const origin = grid.getBoundingClientRect();
    const place = (i) => {
      const r = cells[i].getBoundingClientRect();
      return { left: r.left - origin.left, top: r.top - origin.top, width: r.width, height: r.height };
    };
    const ghosts = before.map((o, i) => {
      const ghost = cells[i].cloneNode(true);
      ghost.classList.add('ghost');
      ghost.removeAttribute('tabindex');
      ghost.removeAttribute('role');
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
      if (to >= view.window && to < view.window + WINDOW) {
        const p = place(Number(to - view.window));
        ghosts[i].style.transform = `translate(${p.left - from.left}px, ${p.top - from.top}px)`;
      } else {
        ghosts[i].style.transform = 'scale(0.6)';
        ghosts[i].style.opacity = '0';
      }
    });
    await wait(reducedMotion ? 0 : MOVE_MS);
    ghosts.forEach((g) => g.remove());
    drawGrid(hotel, view);
    for (const c of cells) c.style.visibility = '';
  }

  return {
    drawGrid,
    drawParties,
    animate,
    /** Focuses `room` when the window drawn shows it. */
    focusRoom(room) {
      const i = Number(room - window);
      if (room >= window && i < cells.length) focusCell(i);
    },
    setBusy(on) {
      grid.setAttribute('aria-busy', String(on));
    },
  };
}

const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
export const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
export { MOVE_MS };
