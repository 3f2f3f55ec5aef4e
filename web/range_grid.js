// Fills the two grids of the range-grid page from RANGE_GRID (set by the page template).
(function () {
  'use strict';
  const {layout, gtoMix, actualMix, colors} = RANGE_GRID;

  // One decimal as the host's number kit writes it: on an exact tie (only quarters can be one
  // in binary) the even digit wins, where toFixed() would round up.
  function oneDecimal(x) {
    if (Number.isInteger(x * 4) && !Number.isInteger(x * 2)) {
      let tenths = Math.floor(x * 10);
      if (tenths % 2 !== 0) tenths += 1;
      return (tenths / 10).toFixed(1);
    }
    return x.toFixed(1);
  }

  function percent(x) { return Math.round(x * 100); }

  function bar(mix) {
    const s1 = oneDecimal(100 * mix.fold);
    const s2 = oneDecimal(100 * (mix.fold + mix.call));
    return `linear-gradient(to right, ${colors.fold} 0%, ${colors.fold} ${s1}%, ` +
        `${colors.call} ${s1}%, ${colors.call} ${s2}%, ${colors.raise} ${s2}%, ` +
        `${colors.raise} 100%)`;
  }

  function tip(notation, mix) {
    return `${notation} — Fold ${percent(mix.fold)}% · Call ${percent(mix.call)}% · ` +
        `Raise ${percent(mix.raise)}%`;
  }

  const PURE_FOLD = Object.freeze({fold: 1, call: 0, raise: 0});

  function cell(notation) {
    const el = document.createElement('div');
    el.className = 'cell';
    el.dataset.hand = notation;
    el.textContent = notation;
    return el;
  }

  function fill(container, mixes, solverSide) {
    const cells = document.createDocumentFragment();
    for (const row of layout) {
      for (const notation of row) {
        const el = cell(notation);
        const mix = Object.prototype.hasOwnProperty.call(mixes, notation) ? mixes[notation] : null;
        if (mix) {
          el.classList.add('mixed');
          el.style.background = bar(mix);
          el.title = tip(notation, mix);
        } else if (solverSide) {
          // The solver folds a hand it has no answer for.
          el.classList.add('mixed');
          el.style.background = colors.fold;
          el.title = tip(notation, PURE_FOLD);
        } else {
          el.classList.add('empty');
          el.title = `${notation} — not seen in this spot yet`;
        }
        cells.appendChild(el);
      }
    }
    container.appendChild(cells);
  }

  window.RangeGridPage = Object.freeze({oneDecimal, bar, tip});
  fill(document.getElementById('gto-grid'), gtoMix, true);
  fill(document.getElementById('actual-grid'), actualMix, false);
})();
