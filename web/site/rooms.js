// The hotel view: the window of 64 rooms (a listbox with one tab stop, moved by the arrow keys),
// the animation of an admission (the rooms stay, their occupants move), the marks on the rooms
// (the newest party's thick border, the room an answer names) and the legend of the parties in
// the window. It draws what the page hands it and passes on what a person asks of it (a room's
// occupant, another window); it keeps no state beyond what it drew and which room holds the tab
// stop.
import { sizeText } from './answers.js';
import { MAX, WINDOW } from './state.js';
import { element, label, line, memberMark, memberParts } from './text.js';

const $ = (id) => document.getElementById(id);
const COLOURS = 7; // the parties' colours after the founding residents' grey
const MOVE_MS = 1200; // how long the occupants take to move
const FREE_MS = 400; // how long the rooms an admission freed show free
const SHOWN_DIGITS = 7; // a longer number shows its last six digits in its cell, whole elsewhere

// A room or member number as its cell shows it: whole up to SHOWN_DIGITS digits, else its end.
const fit = (text) =>
  text.length > SHOWN_DIGITS ? `\u2026${text.slice(-(SHOWN_DIGITS - 1))}` : text;

/** The CSS classes of party `party`'s colour. */
export const colour = (party) =>
  party === 0
    ? 'p0'
    : `p${1 + ((party - 1) % COLOURS)}${Math.floor((party - 1) / COLOURS) % 2 ? ' alt' : ''}`;

/** Who holds each room of the window that starts at `window`:
 * [{ room, arrival, party, member }]. */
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
 * The view over #grid and #legend. `onAsk(room)` is called when a person asks who is in
 * a room, `onMove(room, focus)` when they move to a room outside the window (room: the one moved
 * toward, which decides the window; focus: the one to focus there).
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
    cell.innerHTML =
      '<span class="sr"></span><span class="room" aria-hidden="true">\u00a0</span><span class="member" aria-hidden="true">\u00a0</span><span class="tag" aria-hidden="true"></span>';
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
      ArrowLeft: -1,
      ArrowRight: 1,
      ArrowUp: -columns,
      ArrowDown: columns,
      PageUp: -Number(WINDOW),
      PageDown: Number(WINDOW),
      Home: -i,
      End: cells.length - 1 - i,
    }[e.key];
    if (step === undefined) return;
    e.preventDefault();
    const target = room + BigInt(step);
    if (target < 0n || target > MAX) return;
    if (target >= window && target < window + WINDOW) focusCell(Number(target - window));
    else onMove(target, target);
  }

  // The window's rooms: their occupants, the newest party's border, the answer's mark.
  function drawGrid(hotel, view, rows = occupants(hotel, view.window), { freed = false } = {}) {
    window = view.window;
    rows.forEach((o, i) => {
      const cell = cells[i];
      const asked = view.asked === o.room;
      const free = freed && o.party === view.fresh;
      cell.className = `cell ${free ? 'free' : colour(o.party)}${o.party === view.fresh && !free ? ' new' : ''}${asked ? ' asked' : ''}`;
      cell.dataset.room = String(o.room);
      cell.dataset.party = String(o.party);
      cell.dataset.member = String(o.member);
      cell.querySelector('.room').textContent = fit(String(o.room));
      if (free) {
        cell.querySelector('.member').textContent = 'free';
        cell.querySelector('.tag').textContent = '';
        cell.querySelector('.sr').textContent = `Room ${o.room}: free, for the party arriving`;
        return;
      }
      const mark = memberMark(o.arrival, o.member);
      cell.querySelector('.member').textContent = mark.startsWith('#')
        ? `#${fit(mark.slice(1))}`
        : mark;
      cell.querySelector('.tag').textContent = String(o.party);
      const name = line(
        `Room ${o.room}: `,
        ...memberParts(o.arrival, o.member),
        `, party ${o.party}`,
      );
      cell.querySelector('.sr').replaceChildren(name);
      if (asked) cell.setAttribute('aria-current', 'true');
      else cell.removeAttribute('aria-current');
    });
    if (!freed) drawLegend(view.arrivals, rows);
    const last = window + WINDOW - 1n;
    $('window-range').textContent = `${window} to ${last}`;
    grid.setAttribute('aria-label', `Rooms ${window} to ${last} and who holds them`);
    return rows;
  }

  // The parties that hold a room of the window, with their sizes: a hotel of any size lists at
  // most 64, the rest counted.
  function drawLegend(arrivals, rows) {
    const parties = [...new Set(rows.map((o) => o.party))].sort((a, b) => a - b);
    $('legend').replaceChildren(
      ...parties.map((party) => {
        const a = arrivals[party];
        const item = element('li', '', `party ${a.index}: `, label(a.label), ` (${sizeText(a)})`);
        const swatch = document.createElement('span');
        swatch.className = `swatch ${colour(a.index)}`;
        swatch.setAttribute('aria-hidden', 'true');
        item.prepend(swatch);
        return item;
      }),
    );
    const others = arrivals.length - parties.length;
    $('legend-more').textContent =
      others > 0
        ? `${others.toLocaleString('en')} other part${others === 1 ? 'y' : 'ies'} of the hotel's ${arrivals.length.toLocaleString('en')} hold${others === 1 ? 's' : ''} no room in this window.`
        : '';
  }

  // Every occupant of the window moves from its old room to its new one while the rooms, and
  // their numbers, stay where they are. Each occupant travels along the rooms in their order
  // (along a row, then on to the next), all arriving together: the renumberings never change
  // the order of rooms and never bring two closer, so no two occupants ever overlap on the way.
  // Those whose new room lies beyond the window travel on past its end, labelled with the room
  // they go to. Then the rooms they freed show free, and the newcomers arrive in exactly those
  // rooms, marked until the next admission. The grid, and the sentence saying what moved, are
  // brought into view first, so that a person who admitted from the form (on a phone, far below
  // them) sees the occupants move.
  async function animate(hotel, before, view) {
    const box = grid.getBoundingClientRect();
    const said = $('step').getBoundingClientRect();
    if (box.top < 0 || box.bottom > innerHeight || said.top < 0) {
      const both = box.bottom - said.top <= innerHeight;
      // The occupants start moving once the scroll has ended (or at most a second later).
      const scrolled = new Promise((resolve) => {
        addEventListener('scrollend', resolve, { once: true });
        setTimeout(resolve, reducedMotion ? 0 : 1000);
      });
      const behavior = reducedMotion ? 'auto' : 'smooth';
      (both ? $('step') : grid).scrollIntoView({ block: both ? 'start' : 'nearest', behavior });
      await scrolled;
    }
    await frame();
    const origin = grid.getBoundingClientRect();
    const columns = getComputedStyle(grid).gridTemplateColumns.split(' ').length;
    const first = cells[0].getBoundingClientRect();
    const pitchX = columns > 1 ? cells[1].getBoundingClientRect().left - first.left : first.width;
    const pitchY = cells[columns].getBoundingClientRect().top - first.top;
    // Where position p along the rooms (0 the window's first; fractional on the way) is drawn,
    // from the first cell: past the window, the rows the grid would have.
    const place = (p) => {
      const row = Math.floor(p / columns);
      return { x: (p - row * columns) * pitchX, y: row * pitchY };
    };
    // Where each occupant goes: its new room's place, or, past the grid, a place beyond it that
    // keeps the occupants in order (never two at one place).
    const beyond = cells.length + 2 * columns;
    const to = before.map((o, i) => {
      const room = o.arrival.roomOf(o.member);
      const offset = room >= view.window ? room - view.window : null;
      const place = offset === null || offset > BigInt(beyond + i) ? beyond + i : Number(offset);
      return { room, place };
    });
    const tokens = before.map((o, i) => {
      const token = cells[i].cloneNode(true);
      token.className = `${cells[i].className.replace(/\b(asked|new)\b/g, '')} ghost`;
      for (const a of ['tabindex', 'role', 'aria-selected', 'aria-current'])
        token.removeAttribute(a);
      token.setAttribute('aria-hidden', 'true');
      token.querySelector('.sr').remove();
      // The room number stays with the room; an occupant leaving says where it goes.
      const leaving = to[i].place >= cells.length;
      token.querySelector('.room').textContent = leaving
        ? `to ${fit(String(to[i].room))}`
        : '\u00a0';
      // Placed on its own room, and moved from there.
      const r = cells[i].getBoundingClientRect();
      Object.assign(token.style, {
        left: `${r.left - origin.left}px`,
        top: `${r.top - origin.top}px`,
        width: `${r.width}px`,
        height: `${r.height}px`,
        boxSizing: 'border-box',
      });
      grid.append(token);
      return token;
    });
    const move = (t) => {
      tokens.forEach((token, i) => {
        const from = place(i);
        const p = place(i + (to[i].place - i) * t);
        const at = `translate(${(p.x - from.x).toFixed(1)}px, ${(p.y - from.y).toFixed(1)}px)`;
        if (token.style.transform !== at) token.style.transform = at;
      });
    };
    move(0);
    for (const c of cells) c.classList.add('vacated');
    if (!reducedMotion) {
      const began = performance.now();
      for (;;) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
        const t = Math.min(1, (performance.now() - began) / MOVE_MS);
        move(t < 0.5 ? 2 * t * t : 1 - (-2 * t + 2) ** 2 / 2); // eased in and out
        if (t === 1) break;
      }
    } else {
      move(1);
    }
    tokens.forEach((token) => token.remove());
    for (const c of cells) c.classList.remove('vacated');
    drawGrid(hotel, view, occupants(hotel, view.window), { freed: true });
    await wait(reducedMotion ? 0 : FREE_MS);
    drawGrid(hotel, view);
  }

  return {
    drawGrid,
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

const frame = () =>
  new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
