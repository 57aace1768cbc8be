// The linter for the JavaScript under web/: the recommended rules, for the browser (the explorer
// and the package's browser entry) and for Node.js (the package, its tests and benchmarks).
// Formatting is prettier's (.prettierrc.json, 100 columns); `npm run lint` checks both.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.node },
    },
    rules: {
      'no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
      eqeqeq: 'error',
      'prefer-const': 'error',
      'no-var': 'error',
      // Prettier keeps code within 100 columns but never splits a string: a line longer than that
      // is a string, a template or a pattern.
      'max-len': [
        'error',
        {
          code: 100,
          ignoreStrings: true,
          ignoreTemplateLiterals: true,
          ignoreRegExpLiterals: true,
          ignoreUrls: true,
        },
      ],
    },
  },
];
