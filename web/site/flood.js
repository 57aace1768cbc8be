// The flood view: skarde's scenario, run once by its own code compiled to WebAssembly (on one
// thread), then replayed tick by tick. A chart of the 19 ticks (each process's queue against the
// cap, its useful work per tick, the overflow so far; phase 2 shaded; a cursor on the tick on
// show), the tick's trace line as the program prints it, the tick's numbers as a table, and after
// the last tick the program's phase tables and flood accounting. Every number comes from the
// module; the page only lays them out.
import createFlood from './skarde-flood.js';

const $ = (id) => document.getElementById(id);
const TICK_MS = 700;
const SVG = 'http://www.w3.org/2000/svg';
const fmt = (n) => Number(n).toLocaleString('en');

// An SVG element with attributes.
function svg(name, attributes = {}, text) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
}

function cellsRow(row, values, header = false) {
  values.forEach((v, i) => {
    const c = document.createElement(header || i === 0 ? 'th' : 'td');
    if (header) c.scope = 'col';
    else if (i === 0) c.scope = 'row';
    c.textContent = v;
    row.append(c);
  });
  return row;
}

// A table of `head` columns and `rows`, captioned.
function table(caption, head, rows) {
  const t = document.createElement('table');
  t.createCaption().textContent = caption;
  cellsRow(t.createTHead().insertRow(), head, true);
  const body = t.createTBody();
  for (const r of rows) cellsRow(body.insertRow(), r);
  const wrap = document.createElement('div');
  wrap.className = 'scroll';
  wrap.append(t);
  return wrap;
}

/** Runs the scenario and builds the view; onTick(tick) is told whenever the tick on show
 * changes. */
export async function initFlood(onTick = () => {}) {
  const module = await createFlood({
    locateFile: () => new URL('./skarde-flood.wasm', import.meta.url).href,
  });
  if (module._skarde_flood_run() !== 0) throw new Error('the simulation ran out of memory');
  const read = (f) => JSON.parse(module.UTF8ToString(f()));
  const ticks = read(module._skarde_flood_ticks);
  const phases = read(module._skarde_flood_phases);
  const accounting = read(module._skarde_flood_accounting);
  const transcript = module.UTF8ToString(module._skarde_flood_transcript());
  const traces = transcript.split('\n').filter((line) => line.startsWith('[t='));
  const cap = Number(module._skarde_queue_cap());
  const names = ticks[0].processes.map((p) => p.name);
  // Useful work in each tick: the difference of the cumulative counters.
  const work = ticks.map((t, i) =>
    t.processes.map((p, j) => p.work - (i > 0 ? ticks[i - 1].processes[j].work : 0)),
  );
  $('flood-cap').textContent = fmt(cap);
  const spans = phaseSpans(read(module._skarde_flood_plan));

  teach(spans, ticks, cap);
  const chart = buildChart(ticks, work, cap, names, spans);
  buildAlternative(ticks, work, names);
  buildResults(phases, accounting, cap, spans);
  const rows = buildTickTable(names, cap);

  let shown = 0; // the tick on show: 0 before the first
  let timer = null;

  function show(tick) {
    shown = Math.max(0, Math.min(ticks.length, tick));
    const t = ticks[shown - 1];
    $('flood-tick').textContent = t
      ? `Tick ${t.tick} of ${ticks.length}, phase "${t.phase}"${t.processes.some((p) => p.flooded) ? ': the domain is open' : ''}`
      : `Before tick 1: ${ticks.length} ticks to replay.`;
    $('flood-trace').textContent = t
      ? traces[shown - 1]
      : 'Before tick 1: no trace line yet. Step or Play to run the first tick.';
    $('flood-trace').classList.toggle('empty', !t);
    rows.forEach((row, i) => {
      const p = t?.processes[i];
      const w = t ? work[shown - 1][i] : 0;
      row.querySelector('meter').value = p?.queue ?? 0;
      row.querySelector('.bar span').textContent = `${fmt(p?.queue ?? 0)} / ${fmt(cap)}`;
      row.cells[2].textContent = fmt(w);
      row.cells[3].textContent = fmt(p?.work ?? 0);
      row.cells[4].textContent = fmt(p?.overflow ?? 0);
      row.classList.toggle('full', (p?.queue ?? 0) >= cap * 0.9);
      row.classList.toggle('flooded', Boolean(p?.flooded));
      row.dataset.queue = String(p?.queue ?? 0);
      row.dataset.work = String(w);
      row.dataset.overflow = String(p?.overflow ?? 0);
    });
    chart.cursor(shown);
    $('flood-results').hidden = shown < ticks.length;
    $('flood-view').dataset.tick = String(shown);
  }

  // What a screen reader hears when the tick moves: the tick's values when a person moves it,
  // and only each new phase while Play runs.
  function values(t, i) {
    return t.processes
      .map(
        (p, j) =>
          `${p.name}: queue ${fmt(p.queue)}, work ${fmt(work[i][j])}, overflow ${fmt(p.overflow)}`,
      )
      .join('; ');
  }
  function phaseOf(t) {
    return `phase ${t.phase}${t.processes.some((p) => p.flooded) ? ', the domain open' : ''}`;
  }
  function say(tick, playing) {
    const t = ticks[tick - 1];
    const before = ticks[tick - 2];
    let text;
    if (!t) text = `Before tick 1: ${ticks.length} ticks to replay.`;
    else if (!playing)
      text = `Tick ${t.tick} of ${ticks.length}, ${phaseOf(t)}. ${values(t, tick - 1)}.`;
    else if (!before || before.phase !== t.phase) text = `Tick ${t.tick}: ${phaseOf(t)} begins.`;
    else if (tick === ticks.length) text = `Tick ${t.tick}, the last: ${values(t, tick - 1)}.`;
    else return;
    $('flood-said').textContent = text;
  }

  function move(tick, playing = false) {
    const before = shown;
    show(tick);
    if (shown !== before) {
      onTick(shown);
      say(shown, playing);
    }
  }

  // Play's state is said by its label alone: Play, or Pause while the ticks run.
  function pause() {
    clearInterval(timer);
    timer = null;
    $('flood-play').textContent = 'Play';
  }

  function play() {
    if (timer) {
      pause();
      return;
    }
    if (shown >= ticks.length) move(0);
    $('flood-play').textContent = 'Pause';
    const next = () => {
      move(shown + 1, true);
      if (shown >= ticks.length) pause();
    };
    timer = setInterval(next, TICK_MS);
    next();
  }

  $('flood-play').addEventListener('click', play);
  $('flood-step').addEventListener('click', () => {
    pause();
    move(shown + 1);
  });
  $('flood-back').addEventListener('click', () => {
    pause();
    move(shown - 1);
  });
  $('flood-restart').addEventListener('click', () => {
    pause();
    move(0);
  });
  chart.onPick((tick) => {
    pause();
    move(tick);
  });
  chart.element.addEventListener('keydown', (e) => {
    const to = { ArrowRight: shown + 1, ArrowLeft: shown - 1, Home: 0, End: ticks.length }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    pause();
    move(to);
  });
  return { ticks, show, pause };
}

// Each phase's ticks, from the plan: [{ label, heading, title, from, to, domainOpen }].
function phaseSpans(phases) {
  let tick = 0;
  return phases.map((p) => {
    const from = tick + 1;
    tick += p.ticks;
    return { ...p, from, to: tick };
  });
}

// What the flood teaches, said before Play, in numbers from the module (the page's first
// paragraph says it in words from the first paint): how many times its budget each victim is
// sent, the cap its memory stays at, who floods whom, and the phases by the program's names.
function teach(spans, ticks, cap) {
  const open = spans.find((s) => s.domainOpen);
  const victims = ticks[0].processes.filter((p) => !p.caster);
  const caster = ticks[0].processes.find((p) => p.caster);
  // What a victim was sent in the domain's first tick: its counter of units sent, then and before.
  const victim = ticks[0].processes.indexOf(victims[0]);
  const sentBy = (tick) => (tick > 0 ? ticks[tick - 1].processes[victim].injected : 0);
  const floodPerTick = sentBy(open.from) - sentBy(open.from - 1);
  const times = victims.map((p) => Math.round(floodPerTick / p.budget));
  const low = Math.min(...times);
  const high = Math.max(...times);
  const range = low === high ? fmt(low) : `${fmt(low)} to ${fmt(high)}`;
  const budgets = victims.map((p) => `${p.name} ${fmt(p.budget)}`).join(', ');
  $('lesson-numbers').textContent =
    `In numbers: each worker is sent about ${range} times its budget, ${fmt(floodPerTick)} units every tick against budgets of ${budgets}, ` +
    `${fmt(floodPerTick * open.ticks)} units in all, and holds at most ${fmt(cap)}. The caster is ${caster.name.split(' ')[0]}.`;
  // Each phase by its label and ticks, and what it is for.
  const roles = (s, i) =>
    s.domainOpen
      ? 'the domain open'
      : i === 0
        ? 'all at work'
        : 'the domain closed, the queues emptied and the workers back at work at once, their overflow kept as it was';
  const parts = spans.flatMap((s, i) => {
    const name = document.createElement('strong');
    name.textContent = s.label;
    return [i === 0 ? '' : '; ', name, ` (ticks ${s.from} to ${s.to}), ${roles(s, i)}`];
  });
  $('lesson-phases').replaceChildren(
    'The phases, named as skarde names them: ',
    ...parts,
    '. Side by side they show what the flood cost, and that nothing of it stayed.',
  );
}

// A process's marker, centred on (x, y): a circle, a square, a triangle, a diamond.
function marker(j, x, y) {
  const r = 3.2;
  switch (j % 4) {
    case 0:
      return `M${x - r},${y}a${r},${r} 0 1,0 ${2 * r},0a${r},${r} 0 1,0 ${-2 * r},0`;
    case 1:
      return `M${x - r},${y - r}h${2 * r}v${2 * r}h${-2 * r}z`;
    case 2:
      return `M${x},${y - r - 0.6}l${r + 0.6},${2 * r + 0.6}h${-2 * r - 1.2}z`;
    default:
      return `M${x},${y - r - 0.8}l${r + 0.8},${r + 0.8}l${-r - 0.8},${r + 0.8}l${-r - 0.8},${-r - 0.8}z`;
  }
}

// A process's name where its line ends: its first word ('varn' of 'varn (caster)').
const shortName = (name) => name.split(' ')[0];

// The per-tick table: one row per process.
function buildTickTable(names, cap) {
  const body = $('flood-table').querySelector('tbody');
  return names.map((name) => {
    const row = body.insertRow();
    row.innerHTML =
      '<th scope="row"></th><td><div class="bar"><meter min="0"></meter><span></span></div></td><td></td><td></td><td></td>';
    row.querySelector('th').textContent = name;
    // An empty queue is best: a queue half full reads as a warning, a nearly full one as bad.
    const meter = row.querySelector('meter');
    Object.assign(meter, { max: cap, low: cap / 2, high: cap * 0.9, optimum: 0 });
    row.querySelector('meter').setAttribute('aria-label', `${name} queue`);
    return row;
  });
}

// Three panels over the ticks, one line per process in each; phase 2 shaded. The chart is drawn
// for the width it has, one unit of its drawing to one CSS pixel, so that its text keeps its
// size on a phone: where the ticks stand closer than their labels need, every second or third
// is labelled, and the phase names shorten to fit their span. It is drawn again when its width
// changes.
function buildChart(ticks, work, cap, names, spans) {
  const holder = $('flood-chart');
  const n = ticks.length;
  const maxWork = Math.max(1, ...work.flat());
  const maxOverflow = Math.max(1, ...ticks.flatMap((t) => t.processes.map((p) => p.overflow)));
  const panels = [
    {
      title: `queue, against the cap of ${fmt(cap)}`,
      max: cap,
      value: (i, j) => ticks[i].processes[j].queue,
      top: fmt(cap),
    },
    {
      title: 'useful work in the tick',
      max: maxWork,
      value: (i, j) => work[i][j],
      top: fmt(maxWork),
    },
    {
      title: 'overflow counted so far',
      max: maxOverflow,
      value: (i, j) => ticks[i].processes[j].overflow,
      top: fmt(maxOverflow),
    },
  ];
  let cursorAt = 0;
  let x = () => 0;
  let cursor = null;
  let drawnWidth = 0;

  function draw(width) {
    const W = Math.max(280, Math.round(width));
    drawnWidth = width;
    // Room on the left for the longest axis label, at about 6.5 px a character.
    const left = Math.ceil(6.5 * Math.max(...panels.map((panel) => panel.top.length))) + 12;
    // Room on the right for each line's name where it ends.
    const right = 8 + Math.ceil(6.5 * Math.max(...names.map((name) => shortName(name).length)));
    const plot = W - left - right;
    const panelH = W < 480 ? 80 : 92;
    const gap = 38;
    const top = 34;
    x = (tick) => left + ((tick - 0.5) * plot) / n;
    const H = top + panels.length * (panelH + gap) + 6;
    // The drawing is hidden from screen readers: the chart is named once, on its holder, and
    // its values are read from the tick on show and the table.
    const root = svg('svg', {
      viewBox: `0 0 ${W} ${H}`,
      width: W,
      height: H,
      'aria-hidden': 'true',
      class: 'chart',
    });
    const perTick = plot / n;
    for (const s of spans) {
      const x0 = x(s.from) - perTick / 2;
      const x1 = x(s.to) + perTick / 2;
      if (s.domainOpen)
        root.append(
          svg('rect', {
            x: x0,
            y: top - 20,
            width: x1 - x0,
            height: H - top + 14,
            class: 'phase-open',
          }),
        );
      // The longest name that fits the phase's span, at about 7 px a character.
      const room = (x1 - x0) / 7;
      const name =
        [s.domainOpen ? `${s.label}: domain open` : s.label, s.label].find(
          (t) => t.length <= room,
        ) ?? s.label.slice(0, Math.max(1, Math.floor(room)));
      root.append(
        svg(
          'text',
          { x: (x0 + x1) / 2, y: top - 8, 'text-anchor': 'middle', class: 'phase-label' },
          name,
        ),
      );
    }
    panels.forEach((panel, k) => {
      const y0 = top + k * (panelH + gap) + 22;
      const y = (v) => y0 + panelH - (v / panel.max) * panelH;
      root.append(svg('text', { x: left, y: y0 - 10, class: 'panel-title' }, panel.title));
      root.append(svg('line', { x1: left, x2: W - right, y1: y(0), y2: y(0), class: 'axis' }));
      root.append(
        svg('line', {
          x1: left,
          x2: W - right,
          y1: y(panel.max),
          y2: y(panel.max),
          class: 'grid-line',
        }),
      );
      root.append(
        svg(
          'text',
          { x: left - 4, y: y(panel.max) + 4, 'text-anchor': 'end', class: 'tick-label' },
          panel.top,
        ),
      );
      root.append(
        svg('text', { x: left - 4, y: y(0) + 4, 'text-anchor': 'end', class: 'tick-label' }, '0'),
      );
      // Lines that coincide (the three workers') are told apart by a small offset each, a marker
      // of their own at every tick, and their name where they end.
      const ends = [];
      names.forEach((name, j) => {
        const dy = (j - (names.length - 1) / 2) * 3;
        const at = ticks.map((t, i) => [x(t.tick), y(panel.value(i, j)) + dy]);
        root.append(
          svg('polyline', {
            points: at.map(([px, py]) => `${px.toFixed(1)},${py.toFixed(1)}`).join(' '),
            class: `series s${j}`,
          }),
        );
        for (const [px, py] of at)
          root.append(svg('path', { d: marker(j, px, py), class: `marker m${j}` }));
        ends.push({ j, y: at.at(-1)[1], name: shortName(name) });
      });
      // Each name beside its line's end, moved apart where the ends meet.
      ends.sort((a, b) => a.y - b.y);
      ends.forEach((e, i) => {
        if (i > 0) e.y = Math.max(e.y, ends[i - 1].y + 11);
      });
      const overflow = ends.at(-1).y - (y(0) + 14);
      for (const e of ends) {
        const ty = overflow > 0 ? e.y - overflow : e.y;
        root.append(
          svg('text', { x: W - right + 4, y: ty + 4, class: `end-label e${e.j}` }, e.name),
        );
      }
    });
    // Tick labels 11 px high, two digits wide: every tick where they have 22 px, else every
    // second or third.
    const every = perTick >= 22 ? 1 : perTick >= 11 ? 2 : 3;
    for (const t of ticks) {
      if (t.tick === 1 || t.tick % every === 0 || (t.tick === n && n % every > every / 2)) {
        root.append(
          svg(
            'text',
            { x: x(t.tick), y: H - 2, 'text-anchor': 'middle', class: 'tick-label' },
            String(t.tick),
          ),
        );
      }
    }
    cursor = svg('line', { y1: top - 20, y2: H - 14, class: 'cursor', visibility: 'hidden' });
    root.append(cursor);
    holder.querySelector('svg.chart')?.remove();
    holder.prepend(root);
    setCursor(cursorAt);
  }

  function setCursor(tick) {
    cursorAt = tick;
    cursor.setAttribute('visibility', tick > 0 ? 'visible' : 'hidden');
    if (tick > 0) {
      cursor.setAttribute('x1', x(tick));
      cursor.setAttribute('x2', x(tick));
    }
    holder.dataset.cursor = String(tick);
  }

  const legend = document.createElement('ul');
  legend.className = 'chart-legend';
  names.forEach((name, j) => {
    const item = document.createElement('li');
    const key = svg('svg', { width: 28, height: 10, 'aria-hidden': 'true' });
    key.append(
      svg('line', { x1: 0, x2: 28, y1: 5, y2: 5, class: `series s${j}` }),
      svg('path', { d: marker(j, 14, 5), class: `marker m${j}` }),
    );
    item.append(key, name);
    legend.append(item);
  });
  holder.replaceChildren(legend);
  // A widget the arrow keys drive: named, with the tick on show as its description.
  holder.tabIndex = 0;
  holder.setAttribute('role', 'application');
  holder.setAttribute('aria-roledescription', 'chart');
  holder.setAttribute(
    'aria-label',
    `The flood over ${n} ticks, each process's queue, work and overflow: the arrow keys, Home and End move the tick on show and read its values; a tap or a click shows the tick under it`,
  );
  holder.setAttribute('aria-describedby', 'flood-tick');
  // A tap or a click picks the tick under it.
  let picked = () => {};
  holder.addEventListener('click', (e) => {
    const svgBox = holder.querySelector('svg.chart')?.getBoundingClientRect();
    if (!svgBox || svgBox.width === 0) return;
    const px = ((e.clientX - svgBox.left) * drawnWidthOf()) / svgBox.width;
    const tick = Math.round(((px - x(0.5)) * n) / (x(n + 0.5) - x(0.5)) + 0.5);
    picked(Math.max(1, Math.min(n, tick)));
  });
  const drawnWidthOf = () => Number(holder.querySelector('svg.chart').getAttribute('width'));
  draw(holder.clientWidth || 640);
  new ResizeObserver(() => {
    if (holder.clientWidth > 0 && Math.abs(holder.clientWidth - drawnWidth) >= 1)
      draw(holder.clientWidth);
  }).observe(holder);
  return {
    element: holder,
    cursor: setCursor,
    onPick: (f) => {
      picked = f;
    },
  };
}

// The chart's values as a table: one row per tick.
function buildAlternative(ticks, work, names) {
  const t = $('flood-all');
  const head = [
    'tick',
    'phase',
    ...names.flatMap((name) => [`${name}: queue`, `${name}: work`, `${name}: overflow`]),
  ];
  cellsRow(t.tHead.insertRow(), head, true);
  ticks.forEach((tick, i) => {
    cellsRow(t.tBodies[0].insertRow(), [
      String(tick.tick),
      tick.phase,
      ...tick.processes.flatMap((p, j) => [fmt(p.queue), fmt(work[i][j]), fmt(p.overflow)]),
    ]);
  });
}

// A column's head that may break after a '/' or before a '(', never inside a word.
const head = (text) => text.replace(/\//g, '/\u200b').replace(/\(/g, '\u200b(');

// The program's three throughput tables and its flood accounting, as HTML tables, each phase
// named by its label and ticks.
function buildResults(phases, accounting, cap, spans) {
  const heads = ['process', 'role', 'work/tick', 'work(total)', 'budget/tick'].map(head);
  $('flood-phases').replaceChildren(
    ...phases.map((phase, i) => {
      const s = spans[i];
      const rows = phase.rows.map((r) => [
        r.name,
        r.role,
        r.workPerTick,
        String(r.workInPhase),
        String(r.budget),
      ]);
      return table(`Throughput in phase ${s.label} (ticks ${s.from} to ${s.to})`, heads, rows);
    }),
  );
  const injected = Math.max(...accounting.map((p) => p.injected));
  $('flood-accounting').replaceChildren(
    table(
      'Flood accounting: what each process was sent, holds and counted (nothing of it was allocated)',
      ['process', 'virt-injected', 'queue-capped', 'overflow'].map(head),
      accounting.map((p) => [p.name, String(p.injected), String(p.queue), String(p.overflow)]),
    ),
  );
  $('flood-cap-note').textContent =
    `Queue cap per process: ${fmt(cap)} units. Everything above the cap is counted as overflow, a number, so a flood of ${fmt(injected)} units a worker never sits in memory (the queues were emptied when the domain closed).`;
}
