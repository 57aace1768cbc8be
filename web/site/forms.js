// The forms and what a person does with them: admitting a party, moving the window, asking the
// three questions, copying the link. Each reads what was typed, says beside the form what cannot
// be done and why, and otherwise asks the page for a new state.
import { explain } from './answers.js';
import { go, inWindow, page, queue, reducedMotion, windowOf } from './page.js';
import { clampWindow, parseLabel, parseU64 } from './state.js';
import { line } from './text.js';

const $ = (id) => document.getElementById(id);

/** Every form's error field, and the inputs it marks. */
const ERRORS = {
  'admit-label-error': ['admit-label'],
  'admit-k-error': ['admit-k'],
  'window-start-error': ['window-start'],
  'who-room-error': ['who-room'],
  'room-member-error': ['room-member', 'room-party'],
  'seat-error': ['seat-bus', 'seat-seat', 'seat-fleet'],
};

/** Shows `message` (text, or parts for line()) in `errorId` and marks its inputs, or clears both;
 * true when there is no error. */
export function mark(errorId, message) {
  const box = $(errorId);
  if (Array.isArray(message)) box.replaceChildren(line(...message));
  else box.textContent = message ?? '';
  for (const id of ERRORS[errorId]) $(id).setAttribute('aria-invalid', message ? 'true' : 'false');
  return !message;
}

/** Clears every error but those of `keep`: the message of one form goes once another acts. */
function clearOthers(...keep) {
  for (const id of Object.keys(ERRORS)) if (!keep.includes(id)) mark(id, null);
}

/**
 * The question the form `form` asks ('who', 'room' or 'seat'): { question, errorId }, or
 * { error, errorId } when what was typed is no question.
 */
function readAsk(form) {
  if (form === 'who') {
    const room = parseU64($('who-room').value, 'a room');
    const errorId = 'who-room-error';
    return room.error
      ? { error: room.error, errorId }
      : { question: { kind: 'who', args: [room.value] }, errorId };
  }
  if (form === 'room') {
    const member = parseU64($('room-member').value, 'a member');
    const party = parseU64($('room-party').value, 'a party number');
    const errorId = 'room-member-error';
    if (member.error || party.error) return { error: member.error ?? party.error, errorId };
    return { question: { kind: 'room', args: [party.value, member.value] }, errorId };
  }
  const bus = parseU64($('seat-bus').value, 'a bus');
  const seat = parseU64($('seat-seat').value, 'a seat');
  const fleet = parseU64($('seat-fleet').value, "a fleet's party number");
  const error = bus.error ?? seat.error ?? fleet.error;
  if (error) return { error, errorId: 'seat-error' };
  return {
    question: { kind: 'seat', args: [fleet.value, bus.value, seat.value] },
    errorId: 'seat-error',
  };
}

export function onAdmit(event) {
  event.preventDefault();
  clearOthers('admit-label-error', 'admit-k-error');
  const kind = $('admit-kind').value;
  const parsed = parseLabel($('admit-label').value);
  const k = kind === 'bus' ? parseU64($('admit-k').value, 'the bus size k') : { value: 0n };
  const okLabel = mark('admit-label-error', parsed.error);
  const okK = mark('admit-k-error', k.error);
  if (!okLabel || !okK) return;
  const a =
    kind === 'bus' ? { kind, label: parsed.value, k: k.value } : { kind, label: parsed.value };
  go({ ...page.wanted, admissions: [...page.wanted.admissions, a] }, { animate: true });
}

export function onWindow(event) {
  event.preventDefault();
  clearOthers('window-start-error');
  const start = parseU64($('window-start').value, 'a start room');
  if (mark('window-start-error', start.error))
    go({ ...page.wanted, window: clampWindow(start.value) });
}

/** Moves the window from where it will be once queued steps are shown; at an end, says so. */
export function moveWindow(to, end) {
  clearOthers();
  if (to(page.wanted.window) === page.wanted.window) {
    mark('window-start-error', end);
    return;
  }
  go({ ...page.wanted, window: to(page.wanted.window) });
}

/**
 * Brings the answer into view with the room it rings: both together where they fit on the
 * screen, else the answer's sentence alone.
 */
function bringAnswerIntoView() {
  const sentence = $('answer').firstElementChild;
  if (!sentence) return;
  const ringed = document.querySelector('#grid .cell[aria-current="true"]');
  const said = sentence.getBoundingClientRect();
  const top = ringed ? Math.min(ringed.getBoundingClientRect().top, said.top) : said.top;
  const bottom = said.bottom;
  if (top >= 0 && bottom <= innerHeight) return;
  const margin = 8;
  const by = bottom - top + 2 * margin <= innerHeight ? top - margin : said.top - margin;
  scrollBy({ top: by, behavior: reducedMotion ? 'auto' : 'smooth' });
}

/**
 * Asks `question` once every queued state is shown, so that it is asked of the hotel it was
 * typed against; the window moves to show the answer's room, and the answer comes into view. A
 * question the hotel cannot answer is said beside its form.
 */
export function ask(question, errorId) {
  clearOthers(errorId);
  queue(() => {
    const answered = explain(page.hotel, question);
    if (!mark(errorId, answered.refused)) return;
    const { window } = page.wanted;
    const at = inWindow(answered.room, window) ? window : windowOf(answered.room);
    // Queued after this task: the state is shown, then its answer brought into view.
    go({ ...page.wanted, question, explain: false, window: at });
    queue(() => bringAnswerIntoView());
  });
}

export function onAsk(form) {
  return (event) => {
    event.preventDefault();
    if (form === 'seat' && $('ask-seat-button').getAttribute('aria-disabled') === 'true') {
      clearOthers();
      mark(
        'seat-error',
        'This hotel has no fleet yet: admit a fleet of infinite buses to ask about its seats.',
      );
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

export async function copyLink() {
  try {
    await navigator.clipboard.writeText(location.href);
    $('copy-status').textContent = 'Copied the link.';
  } catch {
    getSelection().selectAllChildren($('share'));
    $('copy-status').textContent =
      'The browser would not copy: the link is selected, copy it with Ctrl+C.';
  }
}
