// The rules web/*.js is held to (scripts/check-web.sh): ESLint's recommended checks, the names
// each script may take from the page and from the scripts loaded before it, and the layout the
// files are written in. The packages come from .deps/web-lint (scripts/install-deps.sh), at the
// versions of package-lock.json beside this file.
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const need = createRequire(new URL('../../.deps/web-lint/', import.meta.url));
const load = async (name) => (await import(pathToFileURL(need.resolve(name)).href)).default;
const js = await load('@eslint/js');
const stylistic = await load('@stylistic/eslint-plugin');
const globals = await load('globals');

// What the shared scripts put on window, and what the hosts' pages define before them.
const shared = {
  Timers: 'readonly',  // timers.js
  el: 'readonly', paletteColor: 'readonly', makeTip: 'readonly',  // page_kit.js
  api: 'readonly', onBridgeReady: 'readonly',  // bridge.js
  qt: 'readonly', QWebChannel: 'readonly',  // the web channel's own script
  PAYLOAD: 'readonly',  // the page's embedded payload
};

export default [
  {ignores: ['**/*.mjs']},
  js.configs.recommended,
  {
    files: ['**/*.js'],
    plugins: {'@stylistic': stylistic},
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {...globals.browser, ...shared},
    },
    linterOptions: {reportUnusedDisableDirectives: 'error'},
    rules: {
      'no-redeclare': ['error', {builtinGlobals: false}],
      'no-unused-vars': ['error', {args: 'none', caughtErrors: 'none'}],
      'strict': ['error', 'function'],
      'no-var': 'error',
      'prefer-const': 'error',
      'eqeqeq': ['error', 'always', {null: 'ignore'}],
      '@stylistic/indent': ['error', 2, {SwitchCase: 1, flatTernaryExpressions: true}],
      '@stylistic/quotes': ['error', 'single', {avoidEscape: true}],
      '@stylistic/semi': ['error', 'always'],
      '@stylistic/max-len': ['error', {code: 100, ignoreUrls: true}],
      '@stylistic/no-trailing-spaces': 'error',
      '@stylistic/eol-last': 'error',
      '@stylistic/no-tabs': 'error',
      '@stylistic/no-multiple-empty-lines': ['error', {max: 1}],
      '@stylistic/comma-dangle': ['error', 'always-multiline'],
      '@stylistic/comma-spacing': 'error',
      '@stylistic/brace-style': ['error', '1tbs', {allowSingleLine: true}],
      '@stylistic/keyword-spacing': 'error',
      '@stylistic/space-before-blocks': 'error',
      '@stylistic/space-infix-ops': 'error',
      '@stylistic/object-curly-spacing': ['error', 'never'],
      '@stylistic/arrow-parens': ['error', 'always'],
      '@stylistic/space-before-function-paren':
        ['error', {anonymous: 'always', named: 'never', asyncArrow: 'always'}],
    },
  },
  // The Filters panel takes the model and the hand-list page's offer.
  {
    files: ['filter_panel.js'],
    languageOptions: {
      globals: {
        FilterModel: 'readonly', HandListPage: 'readonly',
      },
    },
  },
  {files: ['hand_list.js'], languageOptions: {globals: {qtElide: 'readonly'}}},
  // The two long page scripts keep their bodies at the margin of their wrapper.
  {
    files: ['hand_list.js', 'filter_panel.js'],
    rules: {
      '@stylistic/indent':
        ['error', 2, {SwitchCase: 1, flatTernaryExpressions: true, outerIIFEBody: 0}],
    },
  },
  {files: ['range_grid.js'], languageOptions: {globals: {RANGE_GRID: 'readonly'}}},
];
