// Shortens a cell text where the Qt hand-list table would, from the whole-pixel tables the host
// measured in Qt (payload keys "qt_advances" and "qt_kerning"), so both lists cut alike.
//
//   TextMetrics.init(advances, kerning)  the payload's two tables
//   TextMetrics.ready()                  a promise: the bundled font is loaded, so characters
//                                        missing from the table can be measured; call qtElide
//                                        only after it
//   TextMetrics.width(text)              width in px by the tables
//   qtElide(text, columnWidth)           the text as the cell shows it
(function () {
  'use strict';
  const FONT = '12px "IBM Plex Sans", "DejaVu Sans", sans-serif';
  const ELLIPSIS = '…';
  // Room the table's cell takes from a column: margins, padding and the grid line.
  const CELL_MARGIN = 19;

  let advances = new Map();
  let kerning = new Map();
  let context = null;
  let measured = 0;

  function init(qtAdvances, qtKerning) {
    advances = new Map(Object.entries(qtAdvances || {}));
    kerning = new Map(Object.entries(qtKerning || {}));
  }

  function ready() {
    return document.fonts.load(FONT).then(() => document.fonts.ready);
  }

  // A character missing from the table is measured once in the bundled font, rounded to a
  // whole pixel, and kept.
  function advance(ch) {
    let value = advances.get(ch);
    if (value === undefined) {
      if (!context) {
        context = document.createElement('canvas').getContext('2d');
        context.font = FONT;
      }
      value = Math.round(context.measureText(ch).width);
      advances.set(ch, value);
      measured += 1;
    }
    return value;
  }

  function kern(a, b) { return kerning.get(a + b) || 0; }

  function widthOf(chars) {
    let width = 0;
    for (let i = 0; i < chars.length; i += 1) {
      width += advance(chars[i]);
      if (i + 1 < chars.length) width += kern(chars[i], chars[i + 1]);
    }
    return width;
  }

  function width(text) { return widthOf(Array.from(text)); }

  // The first line as the table's word wrap sets it: words are runs of non-blanks with the
  // blanks after them; words are taken while the line without its trailing blanks fits, the
  // first one always; the line keeps the trailing blanks of its last word.
  function firstLine(text, avail) {
    const words = text.replace(/^ +/, '').match(/[^ ]+ */g) || [];
    let line = '';
    for (const word of words) {
      const candidate = line + word;
      if (line !== '' && width(candidate.replace(/ +$/, '')) > avail) break;
      line = candidate;
    }
    return line;
  }

  function qtElide(text, columnWidth) {
    const avail = columnWidth - CELL_MARGIN;
    if (width(text) <= avail) return text;
    const line = firstLine(text, avail);
    const chars = Array.from(line + ELLIPSIS);
    if (widthOf(chars) <= avail) return chars.join('');
    const room = avail - advance(ELLIPSIS);
    let sum = 0;
    for (let i = 0; i < chars.length; i += 1) {
      sum += advance(chars[i]) + (i + 1 < chars.length ? kern(chars[i], chars[i + 1]) : 0);
      if (sum >= room) return chars.slice(0, i).join('') + ELLIPSIS;
    }
    return chars.join('');
  }

  window.TextMetrics = Object.freeze({
    init,
    ready,
    width,
    advance,
    measuredCount: () => measured,
  });
  window.qtElide = qtElide;
})();
