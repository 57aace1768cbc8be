// The explorer page, started: the walkthrough's script and the link's state read, the hotel
// built, the views made and every control wired. The state and its queue live in page.js, what
// is drawn in panels.js, the walkthrough's controls in walkthrough.js and the forms in forms.js.
import { walkthrough, walkthroughScript } from './brenlow/index.js';
import { explain } from './answers.js';
import { ask, copyLink, moveWindow, onAdmit, onAsk, onWindow } from './forms.js';
import {
  amend,
  answer,
  go,
  hold,
  page,
  reducedMotion,
  queue,
  setRenderer,
  show,
  urlFor,
  windowOf,
  writeAddress,
} from './page.js';
import { drawShare, focusLater, nameParty, notice, render, setViews, view } from './panels.js';
import { createRooms, occupants } from './rooms.js';
import { formatState, nextWindow, previousWindow, readLink, sameState } from './state.js';
import { fromScript } from './story.js';
import { createStrip } from './strip.js';
import { line } from './text.js';
import { initWalkthrough, stop } from './walkthrough.js';

const $ = (id) => document.getElementById(id);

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

// The flood view, loaded when first opened: its code and module load only then.
let flood = null;
function showFlood(open, tick) {
  if (!open) {
    flood?.pause();
    return;
  }
  if (flood) {
    flood.show(tick);
    return;
  }
  queue(async () => {
    const { initFlood } = await import('./flood.js');
    flood ??= await initFlood((t) => {
      if (t !== page.state.tick) amend({ tick: t });
    });
    flood.show(page.state.tick);
  });
}

// The address changed (Back, Forward, or a link edited by hand): show what it holds. A fragment
// that names an element of the page (the skip link's "#admit-title") is a place on the page, not
// a state: the address goes back to the state on show, and the page to that place.
function followAddress() {
  const target =
    /^#[A-Za-z][\w-]*$/.test(location.hash) && document.getElementById(location.hash.slice(1));
  if (target) {
    history.replaceState(null, '', urlFor(page.wanted));
    target.scrollIntoView({ block: 'start' });
    return;
  }
  const { state: next, ignored } = readLink(location.hash);
  if (sameState(next, page.state) && ignored.length === 0) return;
  page.moved = null;
  stop();
  notice(ignored);
  page.wanted = next;
  queue(() => show(next));
}

// In-page links move the page to their place, and focus it, without touching the address.
function followInPageLink(event) {
  const link = event.target.closest?.('a[href^="#"]');
  if (!link) return;
  const target = document.getElementById(link.getAttribute('href').slice(1));
  if (!target) return;
  event.preventDefault();
  target.scrollIntoView({ block: 'start', behavior: reducedMotion ? 'auto' : 'smooth' });
  if (!target.hasAttribute('tabindex')) target.tabIndex = -1;
  target.focus({ preventScroll: true });
}

function wire() {
  $('admit').addEventListener('submit', onAdmit);
  const showK = () => {
    $('admit-k-field').hidden = $('admit-kind').value !== 'bus';
  };
  $('admit-kind').addEventListener('change', showK);
  showK();
  $('room-party').addEventListener('input', () => nameParty('room-party'));
  $('seat-fleet').addEventListener('input', () => nameParty('seat-fleet'));
  $('window').addEventListener('submit', onWindow);
  $('window-previous').addEventListener('click', () =>
    moveWindow(previousWindow, 'This is the first window: rooms start at 0.'),
  );
  $('window-next').addEventListener('click', () =>
    moveWindow(nextWindow, 'This is the last window: the last room is 18446744073709551615.'),
  );
  $('ask-who').addEventListener('submit', onAsk('who'));
  $('ask-room').addEventListener('submit', onAsk('room'));
  $('ask-seat').addEventListener('submit', onAsk('seat'));
  $('copy-link').addEventListener('click', copyLink);
  $('view-rooms').addEventListener('click', () => {
    if (page.wanted.view !== 'rooms') go({ ...page.wanted, view: 'rooms' });
  });
  $('view-flood').addEventListener('click', () => {
    if (page.wanted.view !== 'flood') go({ ...page.wanted, view: 'flood' });
  });
  document.addEventListener('click', followInPageLink);
  // Every click, key press and form sent, counted once the page's own handlers have run (they
  // run first, on the elements below): a test (or a person's tools) can tell that the page has
  // taken an input before it waits for data-pending to fall back to 0.
  let handled = 0;
  for (const type of ['click', 'keydown', 'submit']) {
    document.addEventListener(type, () => {
      document.body.dataset.handled = String(++handled);
    });
  }
  window.addEventListener('popstate', followAddress);
  window.addEventListener('hashchange', followAddress);
  initWalkthrough();
}

async function start() {
  const rooms = createRooms({
    reducedMotion,
    onAsk: (room) => ask({ kind: 'who', args: [room] }, 'who-room-error'),
    onMove: (room, focus) => {
      focusLater(focus);
      const { window } = page.wanted;
      go({ ...page.wanted, window: room < window ? previousWindow(window) : nextWindow(window) });
    },
  });
  // A row of the strip opens that state's rooms: the hotel as it was after its admissions.
  const strip = createStrip((s) =>
    go({ ...page.wanted, admissions: page.wanted.admissions.slice(0, s) }),
  );
  setViews({ rooms, strip, ask, flood: showFlood });
  setRenderer({
    render,
    notice,
    endWalk: stop,
    addressWritten: drawShare,
    before: () => occupants(page.hotel, page.state.window),
    animate: async (before) => {
      rooms.setBusy(true);
      try {
        await rooms.animate(page.hotel, before, view());
      } finally {
        rooms.setBusy(false);
      }
    },
  });
  const link = readLink(location.hash);
  notice(link.ignored);
  const [text, script] = await Promise.all([walkthrough(), walkthroughScript()]);
  page.narration = transcriptParts(text);
  page.script = fromScript(script);
  const admissions = await hold(link.state.admissions);
  page.state = { ...link.state, admissions };
  // A link that asks a question and names no window opens on the answer's room; one the hotel
  // refuses says why, as the form would.
  const asked = answer();
  if (asked?.refused) {
    const q = link.state.question;
    notice([
      ...link.ignored,
      line(`q=${[q.kind, ...q.args].join(':')}: `, ...explain(page.hotel, q).refused),
    ]);
  } else if (asked && !/(^#?|&)w=/.test(location.hash)) {
    page.state = { ...page.state, window: windowOf(asked.room) };
  }
  page.wanted = page.state;
  if (link.ignored.length > 0 || admissions.length !== link.state.admissions.length) {
    writeAddress('replaceState', page.state);
  }
  render();
  performance.mark('rooms-shown');
  if (asked) $('answer').scrollIntoView({ block: 'nearest' });
  wire();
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
