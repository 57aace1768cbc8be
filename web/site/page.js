// The page's state and the queue that shows it. The page shows one state, the one its address
// holds: every admission, question, window move and view is a step in the browser's history, so
// Back undoes it, and a link shows exactly what its sender saw. Every change goes through go() (a
// new step, or the current one replaced) or amend() (the state on show adjusted), and is shown by
// show(), in order, after any animation before it: no click or key press is dropped. What is
// drawn for a state is the renderer's job (panels.js), handed in by setRenderer().
import { InfiniteBuses, createHotel } from './brenlow/index.js';
import { explain } from './answers.js';
import { line, label } from './text.js';
import { WINDOW, clampWindow, emptyState, formatState } from './state.js';
import { sameAdmission } from './story.js';

/** Whether the reader asked for reduced motion: nothing then moves, and scrolls are instant. */
export const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;

export const page = {
  state: emptyState(), // what the screen shows
  wanted: emptyState(), // what it will show once every queued state is shown
  hotel: null, // holds exactly `held`
  held: [], // the admissions in `hotel`
  script: null, // the walkthrough's script, from the program's own code (story.js's form)
  narration: null, // the walkthrough's transcript in parts, from the program's own code
  arrivals: null, // hotel.arrivals(), for `hotel` holding `held`
  fleets: [], // the indexes of its fleets
  moved: null, // where the window's occupants went at the newest admission: { count, window }
  proof: null, // prove()'s checks of the hotel on show
  work: Promise.resolve(), // the queue of states to show
  drawn: { hotel: null, count: -1 }, // the hotel the legend, stack and lists show
};

let renderer = null; // { render(), animate(before), before(), notice(messages), endWalk() }
/** Hands in what draws a state (panels.js) and what a new step ends (the walkthrough). */
export function setRenderer(r) {
  renderer = r;
}

function admitOne(hotel, a) {
  switch (a.kind) {
    case 'guest':
      return hotel.addGuest({
        id: a.label,
        kind: a.guestKind ?? '',
        vcpu: a.vcpu ?? 0n,
        memMB: a.memMB ?? 0n,
      });
    case 'bus':
      return hotel.addBus(a.label, a.k);
    case 'infinite':
      return hotel.addInfiniteBus(a.label);
    default:
      return hotel.addInfiniteBuses(a.label);
  }
}

/** Whether `longer` is `shorter` and then `n` admissions more. */
const extendsBy = (longer, shorter, n) =>
  longer.length === shorter.length + n && shorter.every((a, i) => sameAdmission(a, longer[i]));

// Makes the hotel hold `admissions`: admitting only the newer ones when it holds the older,
// and starting again otherwise. What could not be admitted is left out of the answer.
export async function hold(admissions) {
  if (!page.hotel || !extendsBy(admissions.slice(0, page.held.length), page.held, 0)) {
    page.hotel?.dispose();
    page.hotel = await createHotel();
    page.held = [];
  }
  for (const a of admissions.slice(page.held.length)) {
    try {
      admitOne(page.hotel, a);
    } catch (e) {
      renderer.notice([line('the admissions from ', label(a.label), ` on: ${e.message}`)]);
      break;
    }
    page.held.push(a);
  }
  page.arrivals = page.hotel.arrivals();
  page.fleets = page.arrivals.flatMap((a, i) => (a instanceof InfiniteBuses ? [i] : []));
  return page.held.length === admissions.length ? admissions : page.held.slice();
}

// Runs `task` after every earlier one: states are shown one at a time, animations included.
// The body's data-pending counts what is queued, so that a test (or a person's tools) can tell
// when the page has caught up with everything asked of it.
let pending = 0;
const count = (by) => {
  pending += by;
  document.body.dataset.pending = String(pending);
};
export function queue(task) {
  count(1);
  page.work = page.work
    .then(task)
    .catch((e) => {
      renderer.notice([`something went wrong: ${e.message}`]);
      console.warn(e);
    })
    .finally(() => count(-1));
  return page.work;
}

/** The address of `state`: its fragment, or the page's own address for the empty state. */
export const urlFor = (state) => {
  const fragment = formatState(state);
  return fragment ? `#${fragment}` : location.pathname + location.search;
};

// Writes `state` into the address, as a new step in the history ('pushState') or in place of the
// current one ('replaceState'), then the link on show follows. Each write is a task of its own,
// in the order asked: a large hotel's long address takes the browser a while to take in, and
// that time then blocks no click. Counted in data-pending until written.
export function writeAddress(how, state) {
  count(1);
  setTimeout(() => {
    try {
      history[how](null, '', urlFor(state));
      renderer.addressWritten();
    } finally {
      count(-1);
    }
  });
}

/**
 * A new step in the history (or, with replace, the current one changed), then shown. A new step
 * ends the walkthrough at the admission on show, unless `walking` says it is the walkthrough's.
 */
export function go(next, { replace = false, animate = false, walking = false } = {}) {
  if (!replace && !walking) renderer.endWalk();
  page.wanted = next;
  writeAddress(replace ? 'replaceState' : 'pushState', next);
  return queue(() => show(next, { animate }));
}

/** Shows `next`; with `animate`, one admission more in the same window moves its rooms first. */
export async function show(next, { animate = false } = {}) {
  // A task of its own, apart from the click that asked for it and from the step in the history
  // (which costs a large hotel's long address its own time): neither blocks input for long.
  await new Promise((resolve) => setTimeout(resolve));
  const moving =
    animate && extendsBy(next.admissions, page.held, 1) && next.window === page.state.window;
  const before = moving ? renderer.before() : null;
  const admissions = await hold(next.admissions);
  page.state = { ...next, admissions };
  if (page.wanted === next) page.wanted = page.state;
  if (admissions.length !== next.admissions.length) {
    writeAddress('replaceState', page.state);
  } else if (moving) {
    page.moved = { count: admissions.length, window: next.window };
    await renderer.animate(before);
  }
  // An answer on show follows its member: the window moves to where an admission sent it.
  const room = animate ? answer()?.room : undefined;
  if (room !== undefined && !inWindow(room, page.state.window)) {
    page.state = { ...page.state, window: windowOf(room) };
    if (page.wanted === next) page.wanted = page.state;
    writeAddress('replaceState', page.state);
  }
  renderer.render();
}

export const inWindow = (room, window) => room >= window && room < window + WINDOW;
/** The window that shows `room`: the one where it sits, 64-aligned. */
export const windowOf = (room) => clampWindow(room - (room % WINDOW));

/** Changes the state on show without a new step in the history (an opened answer, the flood's
 * tick): the link follows. */
export function amend(change) {
  page.state = { ...page.state, ...change };
  page.wanted = { ...page.wanted, ...change };
  writeAddress('replaceState', page.state);
}

let shownAnswer = null; // explain()'s answer for the state on show, and the state it is for
/** explain()'s answer to the question on show, or null: asked again only when the question or
 * the hotel changed, not when the window moved. */
export function answer() {
  if (!page.state.question) return null;
  const { question } = page.state;
  if (
    shownAnswer?.question !== question ||
    shownAnswer.hotel !== page.hotel ||
    shownAnswer.count !== page.held.length
  ) {
    shownAnswer = {
      question,
      hotel: page.hotel,
      count: page.held.length,
      answer: explain(page.hotel, question),
    };
  }
  return shownAnswer.answer;
}
