// brenlow for browser bundles: the package without its Node.js branch, so that a bundler for the
// browser (esbuild --platform=browser, say) needs no node: module. The module fetches its
// brenlow-core.wasm beside this file, or where setWasmLocation says: a bundle that does not copy
// the file beside itself names its place. index.js, the entry under Node.js, shares the place.
import createCore from './brenlow-core.js';
import { entryPoints } from './hotel.js';

export { Arrival, Hotel, InfiniteBuses, OutOfMemoryError } from './hotel.js';

let wasmLocation;

/** Where brenlow-core.wasm is; takes effect at the next load. */
export function setWasmLocation(url) {
  wasmLocation = new URL(String(url), globalThis.location?.href);
}

/** @internal Where the module's binary is: beside this file, or where setWasmLocation said. */
export function wasmUrl() {
  return wasmLocation ?? new URL('./brenlow-core.wasm', import.meta.url);
}

/** @internal The module, fetching its binary from `url`. */
export function coreAt(url) {
  return createCore({ locateFile: () => url.href });
}

export const { createHotel, replayHotel, loadHotel, walkthrough, walkthroughScript } = entryPoints(
  () => coreAt(wasmUrl()),
);
