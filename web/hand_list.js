// The hand-list page: shows its frame at once, then fetches its rows from the host in parts
// (newest first) and adds them as they come; selects, sorts, shows the shown-hands grid, exports
// and shows tool tips. A sort, the grid and an export wait until every row is in. Every text is
// set as text, never as markup.
//
// PAYLOAD (set by the page template) is the list without its rows. A part of rows from the host
// is {"from", "count", "chunks"}, each chunk {"from", "count", "strings", "cells"}: per row
// ROW_INTS indexes into the chunk's strings (-1 for none): the hand id, 1 or 0 (available; a
// number, not an index), each column's text (a card column's cards joined by blanks), the row's
// colours ("column\ncolour\n..."), and its position and hole cards ("position\nhole cards") only
// when those differ from its Position and Hole Cards cells.
//
// The table is a window over the rows: a body as tall as the rows shown (30 each) and the row
// elements of the part of it in view, remade as it scrolls, so a list of a million rows costs
// the screenful it shows. Stripes come from the body's own bands.
//
// What the filter panel's script (placed after this one) may use: PAYLOAD, api(), el(), and of
// HandListPage rowId(i), rowCount(), complete(), showOnly(ids) (shows only the rows whose hand id
// is in the set, those still to come too; null shows every row; returns how many rows of the
// whole list show), frame (the table frame), headingEl, restripe() and closeRange(). The page
// fires "rowscomplete" on window once every row is in. The body sits at the margin of its
// wrapper.
(function () {
'use strict';

performance.mark('hand-list-script');

const COLS = PAYLOAD.columns;
const WIDTHS = PAYLOAD.widths;
const COUNT = PAYLOAD.count;
const CARD_COLS = new Set(PAYLOAD.card_cols);
const AMOUNT_COLS = new Set(PAYLOAD.amount_cols);
const DATE_COL = PAYLOAD.date_col;
const STAKE_COL = PAYLOAD.stake_col;
const POSITION_COL = PAYLOAD.position_col;
const HOLE_COL = PAYLOAD.card_cols[0];
const POSITION_ORDER = PAYLOAD.position_order;
const GRID_RANKS = PAYLOAD.ranks;
const GRID_CELLS = PAYLOAD.grid;
const HEADER_HEIGHT = 42;
const ROW_HEIGHT = 30;
const TIP_DELAY_MS = 700;
const NO_POSITION = '\u2014';
const GRID_COLORS = PAYLOAD.grid_colors;
const channels = (hex) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
const GRID_BASE = channels(GRID_COLORS.cell);
const GRID_TARGET = channels(GRID_COLORS.seen);

// Where a row's values sit among its ROW_INTS.
const ROW_INTS = COLS.length + 4;
const CELL = 2;
const COLORS = CELL + COLS.length;
const EXTRA = COLORS + 1;

// The parts in payload order: {from, count, strings, cells (Int32Array)}.
const parts = [];
// Rows in so far, and for each the number of its part.
let loaded = 0;
let partOf = new Uint32Array(Math.max(COUNT, 1));
// Colour lists by their text, read once.
const colorLists = new Map();

const frame = document.getElementById('wrap');
const headingEl = document.getElementById('heading');
const headEl = document.getElementById('head');
const bodyEl = document.getElementById('body');
const rangeBtn = document.getElementById('range-btn');
const exportBtn = document.getElementById('export-btn');
const tipEl = document.getElementById('tip');
const loadingEl = document.getElementById('loading');

function slot(i, at) {
  const part = parts[partOf[i]];
  return part.cells[(i - part.from) * ROW_INTS + at];
}
function text(i, at) {
  const part = parts[partOf[i]];
  const k = part.cells[(i - part.from) * ROW_INTS + at];
  return k < 0 ? null : part.strings[k];
}
/// The hand id of payload row `i`.
function rowId(i) { return text(i, 0); }
/// Rows in so far.
function rowCount() { return loaded; }
function rowAvailable(i) { return slot(i, 1) === 1; }
/// The text of a cell (a card column's cards joined by blanks), or null.
function cellText(i, col) { return text(i, CELL + col); }
function splitCards(joined) { return joined ? joined.split(' ').filter((c) => c !== '') : []; }
function cellCards(i, col) { return splitCards(cellText(i, col)); }
function cellColor(i, col) {
  const joined = text(i, COLORS);
  if (joined === null) return null;
  let list = colorLists.get(joined);
  if (!list) {
    list = new Map();
    const items = joined.split('\n');
    for (let k = 0; k + 1 < items.length; k += 2) list.set(Number(items[k]), items[k + 1]);
    colorLists.set(joined, list);
  }
  return list.get(col) || null;
}
/// The subject's position in payload row `i` ("—" when none).
function rowPosition(i) {
  const extra = text(i, EXTRA);
  if (extra !== null) return extra.slice(0, extra.indexOf('\n'));
  const position = rowAvailable(i) ? cellText(i, POSITION_COL) : null;
  return position === null || position === '' ? NO_POSITION : position;
}
/// The subject's hole cards in payload row `i`.
function rowHole(i) {
  const extra = text(i, EXTRA);
  if (extra !== null) return splitCards(extra.slice(extra.indexOf('\n') + 1));
  return rowAvailable(i) ? cellCards(i, HOLE_COL) : [];
}

// ---------------------------------------------------------------------------------------------
// Building the table.

TextMetrics.init(PAYLOAD.qt_advances, PAYLOAD.qt_kerning);
const KNOWN_CHARS = new Set(Object.keys(PAYLOAD.qt_advances || {}));

// The column widths as classes, so no cell needs a style of its own.
(function columnStyles() {
  const rules = WIDTHS.map((w, i) => `.w${i}{width:${w}px}`).join('');
  document.head.appendChild(el('style', null, rules));
})();

// Text colours as classes too, made on first use; only "#" hex colours reach a style rule.
const colorClasses = new Map();
const colorSheet = document.head.appendChild(el('style'));
const HEX_COLOR = /^#[0-9a-fA-F]{3,8}$/;
function colorCell(cell, color) {
  if (!HEX_COLOR.test(color)) {
    cell.style.color = color;
    return;
  }
  let cls = colorClasses.get(color);
  if (cls === undefined) {
    cls = `k${colorClasses.size}`;
    colorClasses.set(color, cls);
    colorSheet.sheet.insertRule(`.${cls}{color:${color}}`, colorSheet.sheet.cssRules.length);
  }
  cell.classList.add(cls);
}

function suitClass(card) {
  const chars = Array.from(card);
  switch (chars[chars.length - 1]) {
    case '♣': return 'b club';
    case '♦': return 'b diamond';
    case '♥': return 'b heart';
    case '♠': return 'b spade';
    default: return 'b';
  }
}

function badges(cards) {
  const row = el('div', 'badges');
  for (const card of cards) row.appendChild(el('div', suitClass(card), card));
  return row;
}

// What a cell shows, per column and text: the whole text or the text cut as the Qt table cuts
// it. A text with characters the tables lack waits for the font, which measures them.
const elided = WIDTHS.map(() => new Map());
const deferred = [];
let fontReady = false;

function fitsTables(text) {
  for (const ch of text) if (!KNOWN_CHARS.has(ch)) return false;
  return true;
}

function shownText(col, text) {
  const cache = elided[col];
  let shown = cache.get(text);
  if (shown === undefined) {
    if (!fontReady && !fitsTables(text)) return null;
    shown = qtElide(text, WIDTHS[col]);
    cache.set(text, shown);
  }
  return shown;
}

function setCellText(cell, col, text) {
  const shown = shownText(col, text);
  if (shown === null) {
    cell.textContent = text;
    deferred.push([cell, col, text]);
    return;
  }
  cell.textContent = shown;
  if (shown !== text) cell.dataset.tip = text;
}

function buildHeader() {
  const cells = document.createDocumentFragment();
  COLS.forEach((title, col) => {
    const cell = el('div', `h w${col}`);
    cell.dataset.col = String(col);
    cell.appendChild(el('span', 't', title));
    cell.appendChild(el('span', 'arrow'));
    cells.appendChild(cell);
  });
  headEl.appendChild(cells);
}

// Every row is written at start as an empty box of its height, in payload order; its cells are
// made the first time it comes near the frame's visible part. Lists run to many thousands of
// rows of 22 cells, of which a screenful shows at once.

// A row's element with its cells.
function makeRow(index) {
  const row = el('div', rowAvailable(index) ? 'row' : 'row missing');
  row.hlIndex = index;
  const cells = document.createDocumentFragment();
  for (let col = 0; col < WIDTHS.length; col += 1) {
    const cell = el('div', `c w${col}`);
    cells.appendChild(cell);
    if (CARD_COLS.has(col)) {
      const list = cellCards(index, col);
      if (list.length) {
        cell.classList.add('cards');
        cell.appendChild(badges(list));
      }
      continue;
    }
    const value = cellText(index, col);
    if (value === null || value === '') continue;
    setCellText(cell, col, value);
    const color = cellColor(index, col);
    if (color) colorCell(cell, color);
  }
  row.appendChild(cells);
  return row;
}

function indexesTo(n) {
  const out = new Int32Array(n);
  for (let i = 0; i < n; i += 1) out[i] = i;
  return out;
}
// 0, 1, 2, ... for every row of the list, made once.
let payloadIndexes = indexesTo(Math.max(COUNT, 1));
/// Payload indexes in on-screen order.
let order = new Int32Array(0);
// Whether each payload row is hidden by the filter panel.
let hidden = new Uint8Array(Math.max(COUNT, 1));
// Payload indexes of the rows shown, in on-screen order; remade by restripe() and a sort.
let shownList = new Int32Array(0);
// The hand ids the filter panel shows (null: every row), applied to rows as they come.
let shownIds = null;
// The row elements in view, by payload index.
let rendered = new Map();
const windowEl = el('div', 'rows');
bodyEl.appendChild(windowEl);

function remakeShown() {
  const list = new Int32Array(order.length);
  let n = 0;
  for (let k = 0; k < order.length; k += 1) if (!hidden[order[k]]) list[n++] = order[k];
  shownList = list.subarray(0, n);
  bodyEl.style.height = `${n * ROW_HEIGHT}px`;
}

const FILL_MARGIN = 10;

/// Shows the rows in and near the frame's visible part; the elements of the rows that left it
/// go. Each shown row k sits 30·k below the body's top, so the stripes fall as before.
function fillVisible() {
  const top = Math.floor((frame.scrollTop - HEADER_HEIGHT) / ROW_HEIGHT);
  const first = Math.max(0, top - FILL_MARGIN);
  const last = Math.min(shownList.length - 1,
    Math.ceil((frame.scrollTop + frame.clientHeight) / ROW_HEIGHT) + FILL_MARGIN);
  const next = new Map();
  const rows = document.createDocumentFragment();
  for (let k = first; k <= last; k += 1) {
    const index = shownList[k];
    let row = rendered.get(index);
    if (row) {
      rendered.delete(index);
    } else {
      row = makeRow(index);
      row.classList.toggle('sel', selected.has(index));
    }
    next.set(index, row);
    rows.appendChild(row);
  }
  for (const row of rendered.values()) row.remove();
  rendered = next;
  windowEl.style.top = `${first * ROW_HEIGHT}px`;
  windowEl.appendChild(rows);
}

/// The element of payload row `index` while it is in view, else null.
function rowElement(index) { return rendered.get(index) || null; }

/// Takes a chunk of rows from the host: at the end, in payload order (no sort is applied while
/// rows come), hidden when the filter panel's ids leave them out. restripe() shows them.
function addRows(part) {
  const first = part.from;
  const count = part.count;
  part.cells = Int32Array.from(part.cells);
  const number = parts.length;
  parts.push(part);
  if (partOf.length < first + count) {
    const grown = new Uint32Array(first + count);
    grown.set(partOf);
    partOf = grown;
    const more = new Uint8Array(first + count);
    more.set(hidden);
    hidden = more;
  }
  partOf.fill(number, first, first + count);
  for (let i = first; i < first + count; i += 1) {
    if (shownIds !== null && !shownIds.has(rowId(i))) hidden[i] = 1;
  }
  loaded = first + count;
  sortKeys.clear();  // keys are of every row
  // No sort applies while rows come: the order is the payload's.
  if (payloadIndexes.length < loaded) payloadIndexes = indexesTo(loaded);
  order = payloadIndexes.subarray(0, loaded);
}

headingEl.textContent = PAYLOAD.heading;
rangeBtn.dataset.tip = PAYLOAD.range_tooltip;
buildHeader();
TextMetrics.ready().then(() => {
  fontReady = true;
  for (const [cell, col, text] of deferred.splice(0)) {
    const shown = shownText(col, text);
    cell.textContent = shown;
    if (shown !== text) cell.dataset.tip = text;
    else delete cell.dataset.tip;
  }
});

// ---------------------------------------------------------------------------------------------
// Stripes.

/// Every second shown row, in on-screen order, shows the alternate background: the body's bands
/// do that by themselves. Call it after hiding or showing rows: it lays the shown rows out again.
function restripe() {
  remakeShown();
  fillVisible();
}

/// Payload indexes of the shown rows, in on-screen order.
function shownOrder() {
  return Array.from(shownList);
}

/// Shows only the rows whose hand id is in `ids` (a Set), those still to come as well; null
/// shows every row. Returns how many rows of the whole list show: exact once every row is in,
/// before that the number of ids given (each names one row of the list).
function showOnly(ids) {
  shownIds = ids;
  let visible = 0;
  for (let i = 0; i < loaded; i += 1) {
    const hide = ids !== null && !ids.has(rowId(i));
    hidden[i] = hide ? 1 : 0;
    if (!hide) visible += 1;
  }
  restripe();
  if (ids === null) return COUNT;
  return rowsComplete() ? visible : ids.size;
}

/// Tests: hides or shows payload rows by hand (as the filter panel would).
function setHidden(indexes, on) {
  for (const i of indexes) hidden[i] = on ? 1 : 0;
  restripe();
}

window.addEventListener('resize', fillVisible);

// ---------------------------------------------------------------------------------------------
// Loading the rows.

// What waits for every row: a sort, the grid, an export (each at most once).
const waiting = new Map();
let loadError = null;

/// True once every row of the list is in.
function rowsComplete() { return loaded >= COUNT; }

function loadingText() {
  if (loadError !== null) return `Couldn't load the hands: ${loadError}`;
  let text = `Loading ${COUNT} hands\u2026`;
  if (waiting.has('sort')) text += ' sorting once all are in';
  else if (waiting.has('grid')) text += ' the grid opens once all are in';
  else if (waiting.has('export')) text += ' exporting once all are in';
  return text;
}

function showLoading() {
  loadingEl.textContent = loadingText();
  loadingEl.classList.toggle('failed', loadError !== null);
  loadingEl.hidden = rowsComplete() && loadError === null;
}

/// Runs `fn` now when every row is in, else once they are (the last call under `key` counts).
function whenComplete(key, fn) {
  if (rowsComplete()) {
    fn();
    return;
  }
  waiting.set(key, fn);
  showLoading();
}

function finishLoading() {
  showLoading();
  performance.mark('hand-list-rows');
  // The filter panel counts the whole list first: what waited (a grid) must not be closed by it.
  window.dispatchEvent(new Event('rowscomplete'));
  const due = Array.from(waiting.values());
  waiting.clear();
  for (const fn of due) fn();
}

function loadFailed(message) {
  loadError = message;
  waiting.clear();
  showLoading();
}

/// Fetches the rows from the host in parts until every row is in.
async function loadRows() {
  while (!rowsComplete()) {
    let part;
    try {
      part = await new Promise((resolve, reject) => {
        const request = new XMLHttpRequest();
        request.open('GET', `${PAYLOAD.rows_url}?from=${loaded}`);
        request.responseType = 'json';
        request.onload = () => resolve(request.response);
        request.onerror = () => reject(new Error('the rows could not be read'));
        request.send();
      });
    } catch (error) {
      loadFailed(error && error.message ? error.message : String(error));
      return;
    }
    if (typeof part.error === 'string') {
      loadFailed(part.error);
      return;
    }
    if (part.from !== loaded) continue;  // a part already had
    if (part.count === 0) continue;
    const first = loaded === 0;
    for (const chunk of part.chunks) addRows(chunk);
    restripe();
    // The newest rows are painted before the next part is read.
    if (first) await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }
  finishLoading();
}

// ---------------------------------------------------------------------------------------------
// Selection and keys.

const selected = new Set();
let current = null;
let anchor = null;

function setSelected(index, on) {
  if (on) selected.add(index);
  else selected.delete(index);
  const row = rowElement(index);
  if (row) row.classList.toggle('sel', on);
}

function selectOnly(index) {
  for (const i of Array.from(selected)) if (i !== index) setSelected(i, false);
  setSelected(index, true);
}

function rowIndexOf(target) {
  const row = target.closest ? target.closest('.row') : null;
  if (!row || row.parentNode !== windowEl) return null;
  return row.hlIndex;
}

bodyEl.addEventListener('mousedown', (event) => {
  if (event.button !== 0) return;
  const index = rowIndexOf(event.target);
  if (index === null) return;
  const ctrl = event.ctrlKey || event.metaKey;
  if (event.shiftKey && anchor !== null && !hidden[anchor]) {
    const shown = shownOrder();
    const a = shown.indexOf(anchor);
    const b = shown.indexOf(index);
    const span = new Set(shown.slice(Math.min(a, b), Math.max(a, b) + 1));
    if (!ctrl) for (const i of Array.from(selected)) if (!span.has(i)) setSelected(i, false);
    for (const i of span) setSelected(i, true);
    current = index;
  } else if (ctrl) {
    setSelected(index, !selected.has(index));
    current = index;
    anchor = index;
  } else {
    selectOnly(index);
    current = index;
    anchor = index;
  }
  event.preventDefault();
  frame.focus({preventScroll: true});
});

bodyEl.addEventListener('dblclick', (event) => {
  const index = rowIndexOf(event.target);
  if (index === null) return;
  const bridge = api();
  if (!bridge) return;
  bridge.replay(rowId(index)).catch(() => {});
});

/// Rows a Page Up or Page Down moves by.
function pageStep() {
  return Math.max(1, Math.floor((frame.clientHeight - HEADER_HEIGHT) / ROW_HEIGHT) - 1);
}

/// Scrolls the frame so that shown row `k` (on-screen position) is in view: just under the
/// header when it lies above, at the bottom edge when it lies below.
function scrollIntoFrame(k) {
  const top = HEADER_HEIGHT + k * ROW_HEIGHT;  // in the frame's content
  if (top < frame.scrollTop + HEADER_HEIGHT) {
    frame.scrollTop = top - HEADER_HEIGHT;
  } else if (top + ROW_HEIGHT > frame.scrollTop + frame.clientHeight) {
    frame.scrollTop = top + ROW_HEIGHT - frame.clientHeight;
  }
  fillVisible();
}

function moveTo(key, shown) {
  const last = shown.length - 1;
  const at = current === null || hidden[current] ? -1 : shown.indexOf(current);
  const step = pageStep();
  if (at < 0) {
    if (key === 'End') return last;
    if (key === 'PageDown') return Math.min(step, shown.length) - 1;
    return 0;
  }
  switch (key) {
    case 'ArrowDown': return Math.min(at + 1, last);
    case 'ArrowUp': return Math.max(at - 1, 0);
    case 'PageDown': return Math.min(at + step, last);
    case 'PageUp': return Math.max(at - step, 0);
    case 'Home': return 0;
    default: return last;
  }
}

const MOVE_KEYS = new Set(['ArrowDown', 'ArrowUp', 'PageDown', 'PageUp', 'Home', 'End']);

frame.addEventListener('keydown', (event) => {
  const ctrl = event.ctrlKey || event.metaKey;
  if (ctrl && (event.key === 'a' || event.key === 'A')) {
    event.preventDefault();
    for (const index of shownOrder()) setSelected(index, true);
    return;
  }
  if (!MOVE_KEYS.has(event.key)) return;
  const shown = shownOrder();
  if (shown.length === 0) return;
  event.preventDefault();
  const k = moveTo(event.key, shown);
  const index = shown[k];
  selectOnly(index);
  current = index;
  anchor = index;
  scrollIntoFrame(k);
});

frame.addEventListener('scroll', () => {
  frame.classList.toggle('scrolled', frame.scrollTop > 0);
  fillVisible();
}, {passive: true});

// ---------------------------------------------------------------------------------------------
// Sorting.

let sortCol = null;
let sortDir = 0;  // 1 ascending, -1 descending, 0 payload order
const sortKeys = new Map();
const collator = new Intl.Collator(undefined, {sensitivity: 'base', numeric: true});

function rankValue(card) {
  const chars = Array.from(card);
  let rank = chars.slice(0, -1).join('').toUpperCase();
  if (rank === '10') rank = 'T';
  const place = GRID_RANKS.indexOf(rank);
  return place < 0 ? 0 : 14 - place;
}

function numbersIn(text) {
  return (text.match(/\d+(?:\.\d+)?/g) || []).map(Number);
}

// A cell's key: a number, a list of numbers, or a text (ranked below); null for none.
function rawKey(index, col) {
  if (!rowAvailable(index)) return null;
  if (col === DATE_COL) return -index;
  if (CARD_COLS.has(col)) {
    const cards = cellCards(index, col);
    if (cards.length === 0) return null;
    return cards.map(rankValue).sort((a, b) => b - a);
  }
  const text = cellText(index, col);
  if (text === null || text === undefined || text === '' || text === NO_POSITION) return null;
  if (AMOUNT_COLS.has(col)) {
    const digits = text.replace(/[^0-9.+-]/g, '');
    if (digits === '') return null;
    const value = Number(digits);
    return Number.isFinite(value) ? value : null;
  }
  if (col === STAKE_COL) {
    const numbers = numbersIn(text).reverse();
    return numbers.length ? numbers : null;
  }
  if (col === POSITION_COL) {
    const place = POSITION_ORDER.indexOf(text);
    return place < 0 ? 100 : place;
  }
  return text;
}

// Keys of every row for one column, made once; texts become their place in the collation
// (texts equal to it share a place), so sorting compares numbers.
function keysFor(col) {
  let keys = sortKeys.get(col);
  if (keys) return keys;
  keys = new Array(loaded);
  for (let i = 0; i < loaded; i += 1) keys[i] = rawKey(i, col);
  const texts = Array.from(new Set(keys.filter((k) => typeof k === 'string')));
  if (texts.length) {
    texts.sort(collator.compare);
    const place = new Map();
    let rank = 0;
    texts.forEach((text, i) => {
      if (i > 0 && collator.compare(texts[i - 1], text) !== 0) rank += 1;
      place.set(text, rank);
    });
    keys = keys.map((k) => (typeof k === 'string' ? place.get(k) : k));
  }
  sortKeys.set(col, keys);
  return keys;
}

function compareKeys(a, b) {
  if (Array.isArray(a)) {
    const n = Math.max(a.length, b.length);
    for (let i = 0; i < n; i += 1) {
      const x = i < a.length ? a[i] : -1;
      const y = i < b.length ? b[i] : -1;
      if (x !== y) return x < y ? -1 : 1;
    }
    return 0;
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

/// Payload indexes ordered by `col` in direction `dir` (1 or -1): rows without a key last,
/// equal keys and keyless rows in payload order.
function sortedOrder(col, dir) {
  const keys = keysFor(col);
  const keyed = [];
  const keyless = [];
  for (let i = 0; i < keys.length; i += 1) (keys[i] === null ? keyless : keyed).push(i);
  keyed.sort((a, b) => dir * compareKeys(keys[a], keys[b]) || a - b);
  return keyed.concat(keyless);
}

function showSortState() {
  for (const cell of headEl.children) {
    const col = Number(cell.dataset.col);
    const on = col === sortCol && sortDir !== 0;
    cell.classList.toggle('sorted', on);
    cell.lastChild.textContent = on ? (sortDir > 0 ? '▲' : '▼') : '';
  }
}

function payloadOrder() {
  return payloadIndexes.slice(0, loaded);
}

function applyOrder(next) {
  order = Int32Array.from(next);
  showSortState();
  frame.scrollTop = 0;
  restripe();
}

/// A click on a column's header: ascending, then descending, then the payload order. While rows
/// are still coming the header shows the choice at once and the rows follow once all are in.
function sortBy(col) {
  if (col !== sortCol || sortDir === 0) {
    sortCol = col;
    sortDir = 1;
  } else if (sortDir === 1) {
    sortDir = -1;
  } else {
    sortCol = null;
    sortDir = 0;
  }
  showSortState();
  whenComplete('sort', () => {
    applyOrder(sortDir === 0 ? payloadOrder() : sortedOrder(sortCol, sortDir));
  });
}

headEl.addEventListener('click', (event) => {
  const cell = event.target.closest('.h');
  if (cell) sortBy(Number(cell.dataset.col));
});

// ---------------------------------------------------------------------------------------------
// The shown-hands grid.

let rangePop = null;

/// The starting-hand notation of two cards ("QQ", "AKs", "T9o"), or null.
function notation(cards) {
  if (!cards || cards.length !== 2) return null;
  const parts = cards.map((card) => {
    const chars = Array.from(card);
    let rank = chars.slice(0, -1).join('').toUpperCase();
    if (rank === '10') rank = 'T';
    return {rank, suit: chars[chars.length - 1]};
  });
  const a = GRID_RANKS.indexOf(parts[0].rank);
  const b = GRID_RANKS.indexOf(parts[1].rank);
  if (a < 0 || b < 0) return null;
  if (a === b) return parts[0].rank + parts[1].rank;
  const high = GRID_RANKS[Math.min(a, b)];
  const low = GRID_RANKS[Math.max(a, b)];
  return high + low + (parts[0].suit === parts[1].suit ? 's' : 'o');
}

// Python's round(): the nearest whole number, an exact half to the even one.
function roundHalfEven(x) {
  const r = Math.round(x);
  return Math.abs(x - Math.trunc(x)) === 0.5 && r % 2 !== 0 ? r - 1 : r;
}

function seenColor(count, max) {
  const t = 0.4 + 0.6 * count / max;
  return '#' + GRID_BASE.map((base, i) => {
    const channel = roundHalfEven(base + (GRID_TARGET[i] - base) * t);
    return channel.toString(16).padStart(2, '0');
  }).join('');
}

function caveat(seen, shown, mixed) {
  let text = `${seen} of ${shown} hand(s) here had visible cards — not this player's true ` +
      'range, just what we\'ve actually seen.';
  if (mixed) {
    text += ' Hands span every position, not just one — a range is normally position-specific.';
  }
  return text + ' Click a cell to replay its hand(s).';
}

/// The grid over the rows shown, taken in payload order.
function shownGrid() {
  const rows = [];
  for (let i = 0; i < loaded; i += 1) if (!hidden[i]) rows.push(i);
  const positions = new Set();
  const ids = new Map();
  let seen = 0;
  let max = 0;
  for (const i of rows) {
    const position = rowPosition(i);
    if (position && position !== NO_POSITION) positions.add(position);
    const n = notation(rowHole(i));
    if (n === null) continue;
    seen += 1;
    if (!ids.has(n)) ids.set(n, []);
    const list = ids.get(n);
    list.push(rowId(i));
    max = Math.max(max, list.length);
  }
  const mixed = positions.size >= 2;
  const cells = GRID_CELLS.map((n) => {
    const list = ids.get(n);
    if (!list) {
      return {n, bg: GRID_COLORS.cell, fg: GRID_COLORS.unseen_text, bold: false, tip: n, ids: []};
    }
    const count = list.length;
    return {
      n,
      bg: seenColor(count, max),
      fg: GRID_COLORS.seen_text,
      bold: true,
      tip: `${n} — seen ${count}x — click to replay ${count === 1 ? 'hand' : 'hands'}`,
      ids: list,
    };
  });
  return {caveat: caveat(seen, rows.length, mixed), cells, mixed};
}

/// Closes the shown-hands grid when it is open.
function closeRange() {
  if (rangePop) {
    rangePop.remove();
    rangePop = null;
  }
}

function placeUnder(pop, button) {
  const box = button.getBoundingClientRect();
  const width = pop.offsetWidth;
  const height = pop.offsetHeight;
  const left = Math.max(0, Math.min(box.left, window.innerWidth - width));
  const top = Math.max(0, Math.min(box.bottom, window.innerHeight - height));
  pop.style.left = `${left}px`;
  pop.style.top = `${top}px`;
}

function openRange() {
  hideTip();  // the button's own tip would cover the popup's caveat
  const grid = shownGrid();
  const pop = el('div', 'range-pop');
  pop.id = 'range-pop';
  pop.appendChild(el('div', 'range-caveat', grid.caveat));
  const cells = el('div', 'range-grid');
  for (const cell of grid.cells) {
    const node = el('div', cell.ids.length ? 'gc seen' : 'gc', cell.n);
    node.style.background = cell.bg;
    node.style.color = cell.fg;
    node.style.fontWeight = cell.bold ? '700' : '400';
    node.dataset.tip = cell.tip;
    if (cell.ids.length) {
      node.addEventListener('click', () => {
        closeRange();
        const bridge = api();
        if (bridge) bridge.replay_many(cell.ids).catch(() => {});
      });
    }
    cells.appendChild(node);
  }
  pop.appendChild(cells);
  pop.addEventListener('click', (event) => event.stopPropagation());
  pop.addEventListener('mousedown', (event) => event.stopPropagation());
  pop.style.visibility = 'hidden';
  document.body.appendChild(pop);
  placeUnder(pop, rangeBtn);
  pop.style.visibility = '';
  rangePop = pop;
}

rangeBtn.addEventListener('click', () => {
  if (rangePop) {
    closeRange();
  } else if (waiting.has('grid')) {
    waiting.delete('grid');  // a second click takes the wait back
    showLoading();
  } else {
    whenComplete('grid', openRange);
  }
});

// ---------------------------------------------------------------------------------------------
// Export and its message box.

let messageLayer = null;

function closeMessage() {
  if (messageLayer) {
    messageLayer.remove();
    messageLayer = null;
  }
}

function showMessage(title, text) {
  closeMessage();
  const layer = el('div', 'msg-layer');
  const box = el('div', 'msg-box');
  box.appendChild(el('div', 'msg-title', title));
  box.appendChild(el('div', 'msg-text', text));
  const buttons = el('div', 'msg-buttons');
  const ok = el('button', 'qbutton', 'OK');
  ok.type = 'button';
  ok.addEventListener('click', closeMessage);
  buttons.appendChild(ok);
  box.appendChild(buttons);
  layer.appendChild(box);
  document.body.appendChild(layer);
  messageLayer = layer;
  ok.focus();
}

let exportsRunning = 0;

exportBtn.addEventListener('click', () => {
  const bridge = api();
  if (!bridge) return;
  whenComplete('export', () => {
    exportsRunning += 1;
    bridge.export_csv(shownOrder()).then((answer) => {
      if (answer && typeof answer === 'object') {
        showMessage(String(answer.title), String(answer.text));
      }
    }).catch(() => {}).finally(() => { exportsRunning -= 1; });
  });
});

// ---------------------------------------------------------------------------------------------
// Tool tips.

// Fades in through its "on" class.
const tip = makeTip(tipEl, () => Timers.requestAnimationFrame(() => tipEl.classList.add('on')));
const hideTip = tip.hide;

document.addEventListener('mouseover', (event) => {
  hideTip();
  const holder = event.target.closest ? event.target.closest('[data-tip]') : null;
  // While the shown-hands grid is open, only its own cells give tips: it lies over the rest.
  if (!holder || (rangePop && !rangePop.contains(holder))) return;
  const shown = {text: holder.dataset.tip, x: event.clientX, y: event.clientY};
  tip.later(() => shown, TIP_DELAY_MS);
});

document.addEventListener('mouseleave', hideTip);

window.HandListPage = Object.freeze({
  sortBy,
  sortedOrder,
  shownOrder,
  shownGrid,
  notation,
  seenColor,
  pageStep,
  rowId,
  rowPosition,
  rowHole,
  cellText,
  cellColor,
  loaded: () => loaded,
  rowElement,
  setHidden,
  complete: rowsComplete,
  rowCount,
  showOnly,
  frame,
  headingEl,
  restripe,
  closeRange,
  waiting: () => Array.from(waiting.keys()),
  exportsRunning: () => exportsRunning,
  state: () => ({
    order: Array.from(order),
    selected: Array.from(selected).sort((a, b) => a - b),
    current,
    anchor,
    sortCol,
    sortDir,
  }),
});

showLoading();
restripe();
if (rowsComplete()) finishLoading();
else loadRows();
})();
