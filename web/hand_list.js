// The hand-list page: builds the table once from PAYLOAD (set by the page template), then
// selects, sorts, shows the shown-hands grid, exports and shows tool tips. Every text is set as
// text, never as markup.
//
// What the filter panel's script (placed after this one) may use: PAYLOAD, api(), el(),
// rowEls (the row elements in payload order; the panel hides one by setting its `hidden` and
// then calls restripe()), frame (the table frame), headingEl, restripe() and closeRange().
// Everything here that works on the rows shown skips hidden rows.
'use strict';

performance.mark('hand-list-script');

const COLS = PAYLOAD.columns;
const WIDTHS = PAYLOAD.widths;
const ROWS = PAYLOAD.rows;
const CARD_COLS = new Set([6, 10, 12, 14]);
const AMOUNT_COLS = new Set([3, 4, 18, 19, 20, 21]);
const DATE_COL = 1;
const STAKE_COL = 2;
const POSITION_COL = 7;
const HEADER_HEIGHT = 42;
const ROW_HEIGHT = 30;
const TIP_DELAY_MS = 700;
const POSITION_ORDER = ['UTG', 'UTG+1', 'UTG+2', 'EP', 'MP', 'MP+1', 'MP+2', 'LJ', 'HJ', 'CO',
  'BTN', 'BTN/SB', 'SB', 'BB'];
const RANK_VALUES = {
  '2': 2, '3': 3, '4': 4, '5': 5, '6': 6, '7': 7, '8': 8, '9': 9, 'T': 10, '10': 10, 'J': 11,
  'Q': 12, 'K': 13, 'A': 14,
};
const GRID_RANKS = ['A', 'K', 'Q', 'J', 'T', '9', '8', '7', '6', '5', '4', '3', '2'];
const GRID_BASE = [0x21, 0x26, 0x2d];
const GRID_TARGET = [0x3f, 0xb9, 0x50];

const frame = document.getElementById('wrap');
const headingEl = document.getElementById('heading');
const headEl = document.getElementById('head');
const bodyEl = document.getElementById('body');
const rangeBtn = document.getElementById('range-btn');
const exportBtn = document.getElementById('export-btn');
const tipEl = document.getElementById('tip');

/// An element of `tag` with an optional class and an optional text (set as text).
function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined && text !== null) node.textContent = text;
  return node;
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

function fillRow(index) {
  const row = rowEls[index];
  if (filled[index]) return;
  filled[index] = 1;
  const data = ROWS[index];
  const texts = data.texts;
  const colors = data.colors || {};
  const cards = data.cards || {};
  const cells = document.createDocumentFragment();
  for (let col = 0; col < WIDTHS.length; col += 1) {
    const cell = el('div', `c w${col}`);
    cells.appendChild(cell);
    const key = String(col);
    if (CARD_COLS.has(col)) {
      const list = cards[key];
      if (list && list.length) {
        cell.classList.add('cards');
        cell.appendChild(badges(list));
      }
      continue;
    }
    const text = texts[col];
    if (text === null || text === undefined || text === '') continue;
    setCellText(cell, col, text);
    const color = colors[key];
    if (color) colorCell(cell, color);
  }
  row.appendChild(cells);
  row.classList.add('filled');
}

/// The row elements, in payload order.
const rowEls = new Array(ROWS.length);
const filled = new Uint8Array(ROWS.length);
/// Payload indexes in on-screen order.
let order = ROWS.map((_, i) => i);
// Payload indexes of the rows shown, in on-screen order; remade by restripe() and a sort.
let shownList = null;

// Rows sit in blocks of BLOCK rows in on-screen order; a block out of view is neither styled
// nor laid out (it counts as its shown rows times 30 high), so a sort or the first frame costs
// the blocks in view, not every row.
const BLOCK = 200;
const blocks = [];

function placeRows() {
  const needed = Math.max(1, Math.ceil(order.length / BLOCK));
  while (blocks.length < needed) {
    const block = el('div', 'block');
    blocks.push(block);
    bodyEl.appendChild(block);
  }
  for (let b = 0; b < blocks.length; b += 1) {
    const rows = document.createDocumentFragment();
    const end = Math.min(order.length, (b + 1) * BLOCK);
    for (let k = b * BLOCK; k < end; k += 1) rows.appendChild(rowEls[order[k]]);
    blocks[b].appendChild(rows);
  }
}

function buildRows() {
  for (let i = 0; i < ROWS.length; i += 1) {
    const row = document.createElement('div');
    row.className = ROWS[i].available ? 'row' : 'row missing';
    row.hlIndex = i;
    rowEls[i] = row;
  }
  placeRows();
}

// Each block's height while out of view: its shown rows.
function sizeBlocks() {
  for (let b = 0; b < blocks.length; b += 1) {
    let shown = 0;
    const end = Math.min(order.length, (b + 1) * BLOCK);
    for (let k = b * BLOCK; k < end; k += 1) if (!rowEls[order[k]].hidden) shown += 1;
    const size = `1955px ${shown * ROW_HEIGHT}px`;
    if (blocks[b].style.containIntrinsicSize !== size) blocks[b].style.containIntrinsicSize = size;
  }
}

const FILL_MARGIN = 10;

/// Makes the cells of the rows in and near the frame's visible part.
function fillVisible() {
  if (!shownList) shownList = order.filter((index) => !rowEls[index].hidden);
  const first = Math.max(0, Math.floor((frame.scrollTop - HEADER_HEIGHT) / ROW_HEIGHT) - FILL_MARGIN);
  const last = Math.min(shownList.length - 1,
      Math.ceil((frame.scrollTop + frame.clientHeight) / ROW_HEIGHT) + FILL_MARGIN);
  for (let k = first; k <= last; k += 1) fillRow(shownList[k]);
}

headingEl.textContent = PAYLOAD.heading;
rangeBtn.dataset.tip = PAYLOAD.range_tooltip;
buildHeader();
buildRows();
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

/// Every second shown row, in on-screen order, shows the alternate background: the table's
/// bands do that by themselves. Call it after hiding or showing rows: it brings the rows now in
/// view their cells.
function restripe() {
  shownList = order.filter((index) => !rowEls[index].hidden);
  sizeBlocks();
  fillVisible();
}

/// Payload indexes of the shown rows, in on-screen order.
function shownOrder() {
  return order.filter((index) => !rowEls[index].hidden);
}

restripe();
performance.mark('hand-list-rows');
window.addEventListener('resize', fillVisible);

// ---------------------------------------------------------------------------------------------
// Selection and keys.

const selected = new Set();
let current = null;
let anchor = null;

function setSelected(index, on) {
  if (on) selected.add(index);
  else selected.delete(index);
  rowEls[index].classList.toggle('sel', on);
}

function selectOnly(index) {
  for (const i of Array.from(selected)) if (i !== index) setSelected(i, false);
  setSelected(index, true);
}

function rowIndexOf(target) {
  const row = target.closest ? target.closest('.row') : null;
  if (!row || !row.parentNode || row.parentNode.parentNode !== bodyEl) return null;
  return row.hlIndex;
}

bodyEl.addEventListener('mousedown', (event) => {
  if (event.button !== 0) return;
  const index = rowIndexOf(event.target);
  if (index === null) return;
  const ctrl = event.ctrlKey || event.metaKey;
  if (event.shiftKey && anchor !== null && !rowEls[anchor].hidden) {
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
  bridge.replay(ROWS[index].id).catch(() => {});
});

/// Rows a Page Up or Page Down moves by.
function pageStep() {
  return Math.max(1, Math.floor((frame.clientHeight - HEADER_HEIGHT) / ROW_HEIGHT) - 1);
}

function scrollIntoFrame(row) {
  const frameBox = frame.getBoundingClientRect();
  const box = row.getBoundingClientRect();
  const top = frameBox.top + frame.clientTop;
  if (box.top < top + HEADER_HEIGHT) {
    frame.scrollTop -= top + HEADER_HEIGHT - box.top;
  } else if (box.bottom > top + frame.clientHeight) {
    frame.scrollTop += box.bottom - (top + frame.clientHeight);
  }
}

function moveTo(key, shown) {
  const last = shown.length - 1;
  const at = current === null || rowEls[current].hidden ? -1 : shown.indexOf(current);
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
  const index = shown[moveTo(event.key, shown)];
  selectOnly(index);
  current = index;
  anchor = index;
  scrollIntoFrame(rowEls[index]);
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
  const rank = chars.slice(0, -1).join('').toUpperCase();
  return RANK_VALUES[rank] || 0;
}

function numbersIn(text) {
  return (text.match(/\d+(?:\.\d+)?/g) || []).map(Number);
}

// A cell's key: a number, a list of numbers, or a text (ranked below); null for none.
function rawKey(index, col) {
  const data = ROWS[index];
  if (!data.available) return null;
  if (col === DATE_COL) return -index;
  if (CARD_COLS.has(col)) {
    const cards = (data.cards || {})[String(col)];
    if (!cards || cards.length === 0) return null;
    return cards.map(rankValue).sort((a, b) => b - a);
  }
  const text = data.texts[col];
  if (text === null || text === undefined || text === '' || text === '—') return null;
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
  keys = ROWS.map((_, i) => rawKey(i, col));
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

function applyOrder(next) {
  order = next;
  placeRows();
  showSortState();
  frame.scrollTop = 0;
  restripe();
}

/// A click on a column's header: ascending, then descending, then the payload order.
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
  applyOrder(sortDir === 0 ? ROWS.map((_, i) => i) : sortedOrder(sortCol, sortDir));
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
  if (a < 0 || b < 0 || parts[0].rank.length !== 1 || parts[1].rank.length !== 1) return null;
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
  if (mixed) text += ' Hands span every position, not just one — a range is normally position-specific.';
  return text + ' Click a cell to replay its hand(s).';
}

/// The grid over the rows shown, taken in payload order.
function shownGrid() {
  const rows = [];
  for (let i = 0; i < ROWS.length; i += 1) if (!rowEls[i].hidden) rows.push(i);
  const positions = new Set();
  const ids = new Map();
  let seen = 0;
  let max = 0;
  for (const i of rows) {
    const position = ROWS[i].position;
    if (position && position !== '—') positions.add(position);
    const n = notation(ROWS[i].hole);
    if (n === null) continue;
    seen += 1;
    if (!ids.has(n)) ids.set(n, []);
    const list = ids.get(n);
    list.push(ROWS[i].id);
    max = Math.max(max, list.length);
  }
  const mixed = positions.size >= 2;
  const layout = PAYLOAD.grids[PAYLOAD.all_label].cells;
  const cells = layout.map((cell) => {
    const list = ids.get(cell.n);
    if (!list) return {n: cell.n, bg: '#21262d', fg: '#8b949e', bold: false, tip: cell.n, ids: []};
    const count = list.length;
    return {
      n: cell.n,
      bg: seenColor(count, max),
      fg: '#05130a',
      bold: true,
      tip: `${cell.n} — seen ${count}x — click to replay ${count === 1 ? 'hand' : 'hands'}`,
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
  if (rangePop) closeRange();
  else openRange();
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
  exportsRunning += 1;
  bridge.export_csv(shownOrder()).then((answer) => {
    if (answer && typeof answer === 'object') showMessage(String(answer.title), String(answer.text));
  }).catch(() => {}).finally(() => { exportsRunning -= 1; });
});

// ---------------------------------------------------------------------------------------------
// Tool tips.

let tipTimer = null;

function hideTip() {
  if (tipTimer !== null) {
    Timers.clearTimeout(tipTimer);
    tipTimer = null;
  }
  tipEl.classList.remove('on');
  tipEl.style.display = 'none';
}

function showTip(text, x, y) {
  tipEl.textContent = text;
  tipEl.style.display = 'block';
  tipEl.style.left = '0px';
  tipEl.style.top = '0px';
  const width = tipEl.offsetWidth;
  const height = tipEl.offsetHeight;
  const left = Math.min(x + 12, window.innerWidth - 4 - width);
  const top = Math.min(y + 18, window.innerHeight - 4 - height);
  tipEl.style.left = `${Math.max(0, left)}px`;
  tipEl.style.top = `${Math.max(0, top)}px`;
  Timers.requestAnimationFrame(() => tipEl.classList.add('on'));
}

document.addEventListener('mouseover', (event) => {
  hideTip();
  const holder = event.target.closest ? event.target.closest('[data-tip]') : null;
  // While the shown-hands grid is open, only its own cells give tips: it lies over the rest.
  if (!holder || (rangePop && !rangePop.contains(holder))) return;
  const text = holder.dataset.tip;
  const x = event.clientX;
  const y = event.clientY;
  tipTimer = Timers.setTimeout(() => {
    tipTimer = null;
    showTip(text, x, y);
  }, TIP_DELAY_MS);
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
  exportsRunning: () => exportsRunning,
  state: () => ({
    order: order.slice(),
    selected: Array.from(selected).sort((a, b) => a - b),
    current,
    anchor,
    sortCol,
    sortDir,
  }),
});
