// Text that holds labels, which come from whoever typed them or wrote the link: each label sits
// in its own <bdi>, so that a right-to-left label (Hebrew, Arabic) reads right without moving the
// page's words around it, and it is only ever text, never markup.

/** A label to show: wrapped in its own <bdi> when line() builds the text. */
export const label = (text) => ({ label: String(text) });

/** A text node per string or number and a <bdi> per label(), in a fragment. */
export function line(...parts) {
  const fragment = document.createDocumentFragment();
  for (const part of parts) {
    if (part && typeof part === 'object' && 'label' in part) {
      const isolate = document.createElement('bdi');
      isolate.textContent = part.label;
      fragment.append(isolate);
    } else if (part instanceof Node) {
      fragment.append(part);
    } else {
      fragment.append(String(part));
    }
  }
  return fragment;
}

/** The same text as a plain string: labels between the isolating marks U+2068 and U+2069, for
 * places that take no markup (an option of a select). */
export function plain(...parts) {
  return parts
    .map((part) =>
      part && typeof part === 'object' && 'label' in part
        ? `\u2068${part.label}\u2069`
        : String(part),
    )
    .join('');
}

/** An element of `tag` holding line(...parts), with `className` when given. */
export function element(tag, className, ...parts) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  e.append(line(...parts));
  return e;
}

/**
 * How the page names a member of a party, the one way it names it everywhere, as parts for
 * line(): "guest:alice #0", and for a fleet its bus and seat, "bus 2, seat 3 of inf-buses:fleet".
 * `arrival` is the package's Arrival (a fleet is an InfiniteBuses, which unfolds its members).
 */
export function memberParts(arrival, member) {
  if (typeof arrival.memberSeat === 'function') {
    const { bus, seat } = arrival.memberSeat(member);
    return [`bus ${bus}, seat ${seat} of `, label(arrival.label)];
  }
  return [label(arrival.label), ` #${member}`];
}

/** What a room holds, as the grid shows it: "#0", or a fleet's bus and seat, "2\u00b73". */
export function memberMark(arrival, member) {
  if (typeof arrival.memberSeat === 'function') {
    const { bus, seat } = arrival.memberSeat(member);
    return `${bus}\u00b7${seat}`;
  }
  return `#${member}`;
}
