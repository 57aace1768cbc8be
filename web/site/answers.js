// The answers: a question answered on the hotel with the renumberings that lead to its answer
// (or why the hotel cannot answer it), and the answer drawn. Pure reading and drawing: the page
// decides when a question is asked.
import { InfiniteBuses } from './brenlow/index.js';
import { element, label, memberParts } from './text.js';

const $ = (id) => document.getElementById(id);
const WRAPPED = ' (wrapped past 2^64)';
const SHOWN_STEPS = 100; // the renumberings a long answer lists at each end

/** 'infinite', or the party's members counted. */
export const sizeText = (a) =>
  a.infinite ? 'infinite' : `${a.size} member${a.size === 1n ? '' : 's'}`;

// Parts for line() with the first letter of the first text part a capital.
const capitalised = ([first, ...rest]) =>
  typeof first === 'string'
    ? [first.replace(/^./, (c) => c.toUpperCase()), ...rest]
    : [first, ...rest];

/**
 * The answer to `question` on `hotel` as it is now: { room, party, member (who holds the room),
 * text, steps, format (a step to parts for line()), title, help, note }, or { refused } (why the
 * hotel cannot answer it). Texts are parts for line(), so that the answer can be drawn again.
 */
export function explain(hotel, question) {
  const [x, y, z] = question.args;
  if (question.kind === 'who') {
    const who = hotel.occupant(x);
    return {
      room: x,
      party: who.arrival.index,
      member: who.member,
      text: [`Room ${x}: `, ...memberParts(who.arrival, who.member), '.'],
      help: 'Each renumbering is undone in turn, newest first, until the room is one that renumbering left free: the party admitted with it took that room.',
      steps: hotel.explainWhoIsInRoom(x),
      format: (s) =>
        s.before === null
          ? [
              `[${s.index}] ${s.transform}: room ${s.room} is one it left free, taken by `,
              label(s.refusedBy),
            ]
          : [`[${s.index}] ${s.transform} undone: room ${s.room} was room ${s.before}`],
      title: 'Show the renumberings undone, newest first',
    };
  }
  const arrivals = hotel.arrivalCount;
  const arrival = x < BigInt(arrivals) ? hotel.arrivalAt(Number(x)) : undefined;
  if (!arrival)
    return { refused: [`This hotel has no party ${x}: its parties are 0 to ${arrivals - 1}.`] };
  if (question.kind === 'seat' && !(arrival instanceof InfiniteBuses)) {
    return {
      refused: [
        `Party ${x} (`,
        label(arrival.label),
        ') is not a fleet: only a fleet seats buses.',
      ],
    };
  }
  let steps;
  try {
    steps =
      question.kind === 'seat'
        ? hotel.explainSeatRoom(arrival, y, z)
        : hotel.explainRoomOf(arrival, y);
  } catch (e) {
    if (!(e instanceof RangeError)) throw e;
    const range = arrival.size > 0n ? ` (0 to ${arrival.size - 1n})` : '';
    return {
      refused: [
        label(arrival.label),
        ` has ${sizeText(arrival)}${range}: there is no member ${y}.`,
      ],
    };
  }
  const room = steps.at(-1).after;
  const wrapped = steps.some((s) => s.wrapped);
  const format = (s) => {
    const w = s.wrapped ? WRAPPED : '';
    if (s.transform === 'folded')
      return [`bus ${s.bus}, seat ${s.seat} is the fleet's member ${s.member}${w}`];
    if (s.room === null) return [`[${s.index}] seated in room ${s.after}${w}`];
    return [`[${s.index}] ${s.transform}: room ${s.room} becomes ${s.after}${w}`];
  };
  const member = question.kind === 'seat' ? steps[0].member : y;
  // A seat whose pairing wrapped is not the member it lands on: named by its bus and seat.
  const who =
    question.kind === 'seat' && steps[0].wrapped
      ? [`bus ${y}, seat ${z} of `, label(arrival.label)]
      : memberParts(arrival, member);
  return {
    room,
    party: arrival.index,
    member,
    text: capitalised([...who, ` is in room ${room}.`]),
    steps,
    format,
    title: 'Show the renumberings applied, oldest first',
    note: wrapped
      ? `The arithmetic wrapped past 2^64 on the way: room ${room} is the true room modulo 2^64, shared with whoever holds it.`
      : null,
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
    $('answer').replaceChildren(element('p', 'refused', ...answer.refused));
    return;
  }
  const parts = [element('p', '', ...answer.text)];
  if (answer.note) parts.push(element('p', 'wrapped', answer.note));
  const details = document.createElement('details');
  details.open = open;
  const summary = element('summary', '', answer.title);
  const list = document.createElement('ol');
  // A deep answer lists its first and last renumberings, and counts the rest.
  const { steps } = answer;
  const shown =
    steps.length > 2 * SHOWN_STEPS
      ? [...steps.slice(0, SHOWN_STEPS), null, ...steps.slice(-SHOWN_STEPS)]
      : steps;
  const more = (steps.length - 2 * SHOWN_STEPS).toLocaleString('en');
  list.append(
    ...shown.map((s) =>
      s === null
        ? element('li', 'more', `and ${more} renumberings more, each the same kind of step`)
        : element('li', '', ...answer.format(s)),
    ),
  );
  details.append(summary, ...(answer.help ? [element('p', 'hint', answer.help)] : []), list);
  details.addEventListener('toggle', () => onToggle(details.open));
  $('answer').replaceChildren(...parts, details);
}
