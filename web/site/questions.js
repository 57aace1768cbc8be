// The questions and their answers: the three ask forms read into questions, a question answered
// on the hotel with the renumberings that lead to its answer (or why the hotel cannot answer
// it), and the answer drawn. Pure reading and drawing: the page decides when a question is asked.
import { InfiniteBuses } from './brenlow/index.js';
import { sizeText } from './rooms.js';
import { parseU64 } from './state.js';
import { element, label, line } from './text.js';

const $ = (id) => document.getElementById(id);
const WRAPPED = ' (wrapped past 2^64)';
const SHOWN_STEPS = 100; // the renumberings a long answer lists at each end

/** Every form's error field, and the inputs it marks. */
export const ERRORS = {
  'admit-label-error': ['admit-label'],
  'admit-k-error': ['admit-k'],
  'window-start-error': ['window-start'],
  'who-room-error': ['who-room'],
  'room-member-error': ['room-member', 'room-party'],
  'seat-error': ['seat-bus', 'seat-seat', 'seat-fleet'],
};

/** Shows `message` (text or a node) in `errorId` and marks its inputs, or clears both; true when
 * there is no error. */
export function mark(errorId, message) {
  const box = $(errorId);
  if (message instanceof Node) box.replaceChildren(message);
  else box.textContent = message ?? '';
  for (const id of ERRORS[errorId]) $(id).setAttribute('aria-invalid', message ? 'true' : 'false');
  return !message;
}

/** Clears every error but those of `keep`: the message of one form goes once another acts. */
export function clearOthers(...keep) {
  for (const id of Object.keys(ERRORS)) if (!keep.includes(id)) mark(id, null);
}

/**
 * The question the form `form` asks ('who', 'room' or 'seat'): { question, errorId }, or
 * { error, errorId } when what was typed is no question.
 */
export function readAsk(form) {
  if (form === 'who') {
    const room = parseU64($('who-room').value, 'a room');
    return room.error ? { error: room.error, errorId: 'who-room-error' } : { question: { kind: 'who', args: [room.value] }, errorId: 'who-room-error' };
  }
  if (form === 'room') {
    const member = parseU64($('room-member').value, 'a member');
    const party = parseU64($('room-party').value, 'a party number');
    if (member.error || party.error) return { error: member.error ?? party.error, errorId: 'room-member-error' };
    return { question: { kind: 'room', args: [party.value, member.value] }, errorId: 'room-member-error' };
  }
  const bus = parseU64($('seat-bus').value, 'a bus');
  const seat = parseU64($('seat-seat').value, 'a seat');
  const fleet = parseU64($('seat-fleet').value, "a fleet's party number");
  if (bus.error || seat.error || fleet.error) return { error: bus.error ?? seat.error ?? fleet.error, errorId: 'seat-error' };
  return { question: { kind: 'seat', args: [fleet.value, bus.value, seat.value] }, errorId: 'seat-error' };
}

/**
 * The answer to `question` on `hotel` as it is now: { room, party, member (who holds the room),
 * text, steps, format (a step to a node), title, help, note }, or { refused } (a node saying why
 * the hotel cannot answer it).
 */
export function explain(hotel, question) {
  const [x, y, z] = question.args;
  if (question.kind === 'who') {
    const who = hotel.occupant(x);
    return {
      room: x,
      party: who.arrival.index,
      member: who.member,
      text: line(`Room ${x} is held by member ${who.member} of `, label(who.arrival.label), '.'),
      help: 'Each renumbering is undone in turn, newest first, until one refuses the room: a room that renumbering freed, where it sent nobody, so the party admitted with it holds the room.',
      steps: hotel.explainWhoIsInRoom(x),
      format: (s) => (s.before === null
        ? line(`[${s.index}] ${s.transform}: refuses room ${s.room}, which `, label(s.refusedBy), ' holds')
        : line(`[${s.index}] ${s.transform} undone: room ${s.room} was room ${s.before}`)),
      title: 'Show the renumberings undone, newest first',
    };
  }
  const arrivals = hotel.arrivals();
  const arrival = x < BigInt(arrivals.length) ? arrivals[Number(x)] : undefined;
  if (!arrival) return { refused: line(`This hotel has no party ${x}: its parties are 0 to ${arrivals.length - 1}.`) };
  if (question.kind === 'seat' && !(arrival instanceof InfiniteBuses)) {
    return { refused: line(`Party ${x} (`, label(arrival.label), ') is not a fleet: only a fleet seats buses.') };
  }
  let steps;
  try {
    steps = question.kind === 'seat' ? hotel.explainSeatRoom(arrival, y, z) : hotel.explainRoomOf(arrival, y);
  } catch (e) {
    if (!(e instanceof RangeError)) throw e;
    return {
      refused: line(label(arrival.label), ` has ${sizeText(arrival)}${arrival.size > 0n ? ` (0 to ${arrival.size - 1n})` : ''}: there is no member ${y}.`),
    };
  }
  const room = steps.at(-1).after;
  const wrapped = steps.some((s) => s.wrapped);
  const format = (s) => {
    if (s.transform === 'folded') return line(`bus ${s.bus} seat ${s.seat} folds into member ${s.member}${s.wrapped ? WRAPPED : ''}`);
    if (s.room === null) return line(`[${s.index}] seated in room ${s.after}${s.wrapped ? WRAPPED : ''}`);
    return line(`[${s.index}] ${s.transform}: room ${s.room} becomes ${s.after}${s.wrapped ? WRAPPED : ''}`);
  };
  const member = question.kind === 'seat' ? steps[0].member : y;
  const what = question.kind === 'seat'
    ? [`Bus ${y} seat ${z} of `, label(arrival.label), ` (member ${member})`]
    : [`Member ${member} of `, label(arrival.label)];
  return {
    room,
    party: arrival.index,
    member,
    text: line(...what, ` is in room ${room}.`),
    steps,
    format,
    title: 'Show the renumberings applied, oldest first',
    note: wrapped ? `The arithmetic wrapped past 2^64 on the way: room ${room} is the true room modulo 2^64, shared with whoever holds it.` : null,
  };
}

/** Draws `answer` (explain's) in #answer; `open` says whether its renumberings show, and
 * `onToggle(open)` is told when a person opens or closes them. */
export function drawAnswer(answer, open, onToggle) {
  if (!answer) {
    $('answer').replaceChildren();
    return;
  }
  if (answer.refused) {
    $('answer').replaceChildren(element('p', 'refused', answer.refused));
    return;
  }
  const parts = [element('p', '', answer.text)];
  if (answer.note) parts.push(element('p', 'wrapped', answer.note));
  const details = document.createElement('details');
  details.open = open;
  const summary = element('summary', '', answer.title);
  const list = document.createElement('ol');
  // A deep answer lists its first and last renumberings, and counts the rest.
  const steps = answer.steps.length > 2 * SHOWN_STEPS
    ? [...answer.steps.slice(0, SHOWN_STEPS), null, ...answer.steps.slice(-SHOWN_STEPS)] : answer.steps;
  list.append(...steps.map((s) => (s === null
    ? element('li', 'more', `and ${(answer.steps.length - 2 * SHOWN_STEPS).toLocaleString('en')} renumberings more, each the same kind of step`)
    : element('li', '', answer.format(s)))));
  details.append(summary, ...(answer.help ? [element('p', 'hint', answer.help)] : []), list);
  details.addEventListener('toggle', () => onToggle(details.open));
  $('answer').replaceChildren(...parts, details);
}
