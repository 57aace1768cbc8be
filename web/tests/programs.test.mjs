// What the explorer replays comes from the programs' own code compiled to WebAssembly: the
// walkthrough is brenlow's transcript byte for byte, and the flood's ticks are skarde's, number
// for number.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

const build = process.env.BRENLOW_WEB_BUILD;
const source = process.env.BRENLOW_SOURCE;
assert.ok(build && source, 'BRENLOW_WEB_BUILD and BRENLOW_SOURCE name the build and the sources');

test("the walkthrough is brenlow's transcript, byte for byte", async () => {
  const { walkthrough } = await import(`${build}/package/index.js`);
  const expected = await readFile(`${source}/brenlow/tests/brenlow.expected`, 'utf8');
  assert.equal(await walkthrough(), expected);
});

test("the flood replay is skarde's scenario: its transcript, and every tick's numbers", async () => {
  const { default: createFlood } = await import(`${build}/modules/skarde-flood.js`);
  const flood = await createFlood({
    wasmBinary: await readFile(`${build}/modules/skarde-flood.wasm`),
  });
  assert.equal(flood._skarde_flood_run(), 0);
  const expected = await readFile(`${source}/skarde/tests/skarde.expected`, 'utf8');
  assert.equal(flood.UTF8ToString(flood._skarde_flood_transcript()), expected);
  assert.equal(flood._skarde_queue_cap(), 10000n);

  // Each trace line: [t=NN phase] then, per process, its tag, name, work, queue and overflow.
  const lines = [...expected.matchAll(/^\[t=(\d+) (\S+) *\] (.*)$/gm)];
  const ticks = JSON.parse(flood.UTF8ToString(flood._skarde_flood_ticks()));
  assert.equal(ticks.length, 19);
  assert.equal(lines.length, ticks.length);
  ticks.forEach((tick, i) => {
    const [, number, phase, rest] = lines[i];
    assert.equal(tick.tick, Number(number));
    assert.equal(tick.phase, phase);
    const processes = [...rest.matchAll(/([*! ]) (.{13}) work=(\d+) +q=(\d+) +ovf=(\d+)/g)];
    assert.equal(processes.length, 4);
    tick.processes.forEach((p, j) => {
      const [, tag, name, work, queue, overflow] = processes[j];
      assert.deepEqual(
        [p.name, p.work, p.queue, p.overflow, p.caster ? '*' : p.flooded ? '!' : ' '],
        [name.trimEnd(), Number(work), Number(queue), Number(overflow), tag],
        `tick ${tick.tick}, ${p.name}`,
      );
    });
  });
  // The phase tables and the accounting, row for row as the program prints them.
  const pad = (value, width) => String(value).padEnd(width);
  const phases = JSON.parse(flood.UTF8ToString(flood._skarde_flood_phases()));
  assert.deepEqual(
    phases.map((p) => p.title),
    ['Phase 1 (normal)', 'Phase 2 (Skarde open)', 'Phase 3 (recovery)'],
  );
  for (const { title, rows } of phases) {
    const printed = rows.map(
      (r) =>
        `${pad(r.name, 15)} ${pad(r.role, 8)} ${pad(r.workPerTick, 12)} ${pad(r.workInPhase, 14)} ${pad(r.budget, 12)}`,
    );
    assert.ok(
      expected.includes(`=== Throughput: ${title} ===\n`) && expected.includes(printed.join('\n')),
      title,
    );
  }
  const accounting = JSON.parse(flood.UTF8ToString(flood._skarde_flood_accounting()));
  const printed = accounting.map(
    (p) => `${pad(p.name, 15)} ${pad(p.injected, 16)} ${pad(p.queue, 14)} ${pad(p.overflow, 12)}`,
  );
  assert.ok(expected.includes(printed.join('\n')), printed.join('\n'));
  assert.deepEqual(
    accounting.map((p) => p.overflow),
    [0, 949300, 949160, 949440],
  );
  // The accounting table's injected totals are the last tick's.
  const last = ticks.at(-1).processes;
  for (const p of last) {
    assert.match(
      expected,
      new RegExp(
        `^${p.name.replace(/[()]/g, '\\$&')} +${p.injected} +${p.queue} +${p.overflow} *$`,
        'm',
      ),
    );
  }
});
