// brenlow: the room ledger, compiled to WebAssembly from the same C++ sources as the programs.
import createCore from './brenlow-core.js';
import { makeCreateHotel, makeLoadHotel, makeReplayHotel, walkthroughOf } from './hotel.js';

export { Arrival, Hotel, InfiniteBuses, OutOfMemoryError } from './hotel.js';

// Loads the module once. Under Node.js the binary is read from the package's own folder; in a
// browser the module fetches it beside this file.
let core;
function loadCore() {
  core ??= (async () => {
    const url = new URL('./brenlow-core.wasm', import.meta.url);
    if (typeof process === 'object' && typeof process.versions?.node === 'string') {
      const { readFile } = await import('node:fs/promises');
      return createCore({ wasmBinary: await readFile(url) });
    }
    return createCore({ locateFile: () => url.href });
  })();
  return core;
}

/** A new hotel: rooms 0, 1, 2, ... all taken by the founding residents. */
export const createHotel = makeCreateHotel(loadCore);

/**
 * The hotel a record describes (hotel.record(), Hotel::Record() in C++, or a link's a= part): a
 * SyntaxError naming the byte and the reason when the text is malformed.
 */
export const replayHotel = makeReplayHotel(loadCore);

/**
 * The hotel a saved file describes (hotel.save(), or Hotel::Save in C++): a SyntaxError naming
 * the byte and the reason when the file is cut short, changed or of another version.
 */
export const loadHotel = makeLoadHotel(loadCore);

/** The walkthrough the `brenlow` program prints, computed by the same code. */
export async function walkthrough() {
  return walkthroughOf(await loadCore());
}
