// Mutation testing of the npm package's own sources (hotel.js, index.js) against its node tests:
// Stryker copies web/ into a sandbox, builds every mutant into the copy, and runs
// tests/mutation-command.sh once per mutant; a mutant survives when the tests still pass.
// Run it with web/tests/mutation.sh, which builds the module the tests need first.
export default {
  testRunner: 'command',
  commandRunner: { command: 'sh tests/mutation-command.sh' },
  mutate: ['package/hotel.js', 'package/index.js'],
  // The sandbox needs only the package's sources and the tests; node_modules is linked.
  ignorePatterns: ['/*', '!/package', '!/tests', '!/package.json'],
  coverageAnalysis: 'off',
  concurrency: 2,
  timeoutMS: 60000,
  // The run fails below this score: a new behaviour of the package comes with its tests.
  thresholds: { high: 96, low: 95, break: 95 },
  reporters: ['clear-text', 'json'],
  jsonReporter: { fileName: process.env.BRENLOW_MUTATION_REPORT ?? 'mutation.json' },
  clearTextReporter: { allowColor: false, logTests: false },
  tempDirName: process.env.BRENLOW_MUTATION_SANDBOX ?? '.stryker-tmp',
  cleanTempDir: true,
};
