// brenlow: the room ledger, compiled to WebAssembly from the same C++ sources as the programs.
// This entry runs under Node.js and in browsers; bundlers for the browser take browser.js
// instead (the "browser" condition of package.json's exports), which never names node: modules.
import createCore from './brenlow-core.js';
import { entryPoints } from './hotel.js';
import { coreAt, wasmUrl } from './browser.js';

export { Arrival, Hotel, InfiniteBuses, OutOfMemoryError } from './hotel.js';
export { setWasmLocation } from './browser.js';

// Under Node.js the binary is read from the package's own folder (or where setWasmLocation
// said); in a browser the module fetches it.
async function loadCore() {
  const url = wasmUrl();
  if (typeof process === 'object' && url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return createCore({ wasmBinary: await readFile(url) });
  }
  return coreAt(url);
}

/**
 * createHotel(): a new hotel, rooms 0, 1, 2, ... all taken by the founding residents.
 * replayHotel(record): the hotel a record describes (hotel.record(), Hotel::Record() in C++, or
 * a link's a= part), a SyntaxError naming the byte and the reason when the text is malformed.
 * loadHotel(file): the hotel a saved file describes (hotel.save(), Hotel::Save in C++), a
 * SyntaxError naming the byte and the reason when it is cut short, changed or of another version.
 * walkthrough(): the walkthrough the `brenlow` program prints, computed by the same code.
 */
export const { createHotel, replayHotel, loadHotel, walkthrough, walkthroughScript } =
  entryPoints(loadCore);
