// The walkthrough, at the learner's pace: Play admits the program's parties one at a time, each
// step on show long enough to read its sentence (5 s at least, with or without motion); Pause
// stops it where it is; Next admits the next party and stops there; Previous takes the last
// admission back; Start again returns to the empty hotel, offered once something has started.
// Play is one step in the browser's history (Back returns to the hotel before it); Next,
// Previous and Start again are a step each.
import { go, page } from './page.js';
import { emptyState } from './state.js';
import { readingMs, walkedSteps } from './story.js';

const $ = (id) => document.getElementById(id);

const walk = { run: 0, playing: false };

// The walkthrough's admissions, as the page admits them.
const script = () => page.script.admissions.map(({ watch, ...a }) => a);

/** Says beside the buttons what the walkthrough is doing, or why a control cannot act now. */
function say(message) {
  $('controls-status').textContent = message;
}

/** Draws the buttons for the state that will be on show: Play's label, Start again's presence.
 * Called once the script is read. */
export function drawControls() {
  const steps = walkedSteps(page.wanted.admissions, script());
  const total = page.script.admissions.length;
  const midway = steps > 0 && steps < total;
  $('play').textContent = walk.playing ? 'Pause' : midway ? 'Play on' : 'Play';
  const wanted = page.wanted;
  const started = wanted.admissions.length > 0 || wanted.question !== null || wanted.window !== 0n;
  // Not offered before anything started, yet keeping its place, so that nothing moves when it is.
  $('reset').classList.toggle('unoffered', !started);
  $('walk-previous').setAttribute('aria-disabled', String(wanted.admissions.length === 0));
  $('walk-next').setAttribute('aria-disabled', String(steps === total));
  document.body.dataset.walkthrough = walk.playing ? 'playing' : 'done';
  document.body.dataset.walkStep = String(steps);
}

/** Ends a playing walkthrough at the admission on show, quietly: whatever a person did next
 * follows it. */
export function stop() {
  ++walk.run;
  if (walk.playing) {
    walk.playing = false;
    say('');
  }
  drawControls();
}

// Pause, pressed: the walkthrough stops where it is, and says how to go on.
function pause() {
  ++walk.run;
  if (walk.playing) {
    walk.playing = false;
    say('Paused: Play on continues, Next takes one step.');
  }
  drawControls();
}

// Waits `ms`, or less once the run `run` has ended.
function dwell(ms, run) {
  return new Promise((resolve) => {
    const started = performance.now();
    const tick = () => {
      if (run !== walk.run || performance.now() - started >= ms) resolve();
      else setTimeout(tick, 100);
    };
    tick();
  });
}

async function play() {
  if (walk.playing) {
    pause();
    return;
  }
  const walked = script();
  let steps = walkedSteps(page.wanted.admissions, walked);
  const run = ++walk.run;
  walk.playing = true;
  drawControls();
  // From where it was paused, or from the empty hotel (then a step in the history of its own,
  // which the admissions replace).
  const fresh = steps <= 0 || steps === walked.length;
  if (fresh) {
    await go({ ...emptyState(), view: 'rooms' }, { walking: true });
    steps = 0;
  }
  for (let i = steps; i < walked.length && run === walk.run; ++i) {
    say(`Step ${i + 1} of ${walked.length}: Pause stops here.`);
    const next = { ...page.wanted, admissions: [...page.wanted.admissions, walked[i]] };
    // The first admission of a run is a step in the history; the rest replace it.
    await go(next, { replace: fresh || i > steps, animate: true, walking: true });
    if (run === walk.run && i + 1 < walked.length)
      await dwell(readingMs($('step').textContent), run);
  }
  if (run === walk.run) {
    walk.playing = false;
    say('The walkthrough is over: every party was admitted, and nobody evicted.');
    drawControls();
  }
}

function next() {
  pause();
  const walked = script();
  const steps = walkedSteps(page.wanted.admissions, walked);
  if (steps === walked.length) {
    say('That was the last step: Start again to see it once more, or admit a party of your own.');
    return;
  }
  // A hotel that is not the walkthrough's starts it again from its first step.
  const before = steps < 0 ? { ...emptyState(), view: 'rooms' } : page.wanted;
  const at = Math.max(steps, 0);
  say(`Step ${at + 1} of ${walked.length}.`);
  go(
    { ...before, admissions: [...before.admissions, walked[at]] },
    { animate: true, walking: true },
  );
}

function previous() {
  pause();
  const { admissions } = page.wanted;
  if (admissions.length === 0) {
    say('Nothing to take back: nobody has arrived yet.');
    return;
  }
  say('');
  go({ ...page.wanted, admissions: admissions.slice(0, -1), question: null, explain: false });
}

function reset() {
  pause();
  say('');
  go({ ...emptyState(), view: page.wanted.view });
}

/** Wires the controls. */
export function initWalkthrough() {
  $('play').addEventListener('click', play);
  $('walk-next').addEventListener('click', next);
  $('walk-previous').addEventListener('click', previous);
  $('reset').addEventListener('click', reset);
  drawControls();
}
