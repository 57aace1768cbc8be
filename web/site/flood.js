// The flood view: skarde's scenario, run once by its own code compiled to WebAssembly (on one
// thread), then replayed tick by tick: each process's queue against the cap, its useful work in
// the tick, and its overflow.
import createFlood from './skarde-flood.js';

const $ = (id) => document.getElementById(id);
const TICK_MS = 700;

export async function initFlood() {
  const module = await createFlood({ locateFile: () => new URL('./skarde-flood.wasm', import.meta.url).href });
  if (module._skarde_flood_run() !== 0) throw new Error('the simulation ran out of memory');
  const ticks = JSON.parse(module.UTF8ToString(module._skarde_flood_ticks()));
  const cap = Number(module._skarde_queue_cap());
  $('flood-cap').textContent = cap.toLocaleString('en');

  const body = $('flood-table').querySelector('tbody');
  const rows = ticks[0].processes.map((p) => {
    const row = body.insertRow();
    row.innerHTML = '<th scope="row"></th><td><div class="bar"><meter min="0"></meter><span></span></div></td><td></td><td></td>';
    row.querySelector('th').textContent = p.name;
    row.querySelector('meter').max = cap;
    return row;
  });

  let shown = -1; // index of the tick on show; -1 before the first
  let timer = null;

  function draw() {
    const tick = ticks[shown];
    const previous = shown > 0 ? ticks[shown - 1].processes : null;
    $('flood-tick').textContent = tick
      ? `Tick ${tick.tick} of ${ticks.length}, phase "${tick.phase}"${tick.processes.some((p) => p.flooded) ? ': the domain is open' : ''}`
      : `Before tick 1: ${ticks.length} ticks to replay.`;
    rows.forEach((row, i) => {
      const p = tick?.processes[i];
      const work = p ? p.work - (previous ? previous[i].work : 0) : 0;
      row.querySelector('meter').value = p?.queue ?? 0;
      row.querySelector('meter').setAttribute('aria-label', `${row.querySelector('th').textContent} queue`);
      row.querySelector('.bar span').textContent = `${(p?.queue ?? 0).toLocaleString('en')} / ${cap.toLocaleString('en')}`;
      row.cells[2].textContent = work.toLocaleString('en');
      row.cells[3].textContent = (p?.overflow ?? 0).toLocaleString('en');
      row.classList.toggle('flooded', Boolean(p?.flooded));
      row.dataset.queue = String(p?.queue ?? 0);
      row.dataset.work = String(work);
      row.dataset.overflow = String(p?.overflow ?? 0);
    });
    $('flood-view').dataset.tick = String(tick?.tick ?? 0);
  }

  function step() {
    if (shown + 1 >= ticks.length) {
      pause();
      return false;
    }
    ++shown;
    draw();
    return true;
  }

  function pause() {
    clearInterval(timer);
    timer = null;
    $('flood-play').textContent = 'Play';
    $('flood-play').setAttribute('aria-pressed', 'false');
  }

  function play() {
    if (timer) {
      pause();
      return;
    }
    if (shown + 1 >= ticks.length) shown = -1;
    $('flood-play').textContent = 'Pause';
    $('flood-play').setAttribute('aria-pressed', 'true');
    step();
    timer = setInterval(step, TICK_MS);
  }

  $('flood-play').addEventListener('click', play);
  $('flood-step').addEventListener('click', () => { pause(); step(); });
  $('flood-restart').addEventListener('click', () => { pause(); shown = -1; draw(); });
  draw();
  return { ticks };
}
