// The hand-list window's Filters panel. Runs after the page's own script (and after
// filter_model.js) and uses what the page offers it: PAYLOAD, api(), el() and, of
// HandListPage, showOnly(), frame, headingEl and closeRange(). Controls follow every edit at
// once; the rows shown and the option counts follow when the host answers, and only the newest
// answer counts. The panel starts once the host has opened the list's filter session, whose
// options (the list's stakes, sites and largest pot) it is built from; until then it shows as
// it was left, busy.
(function () {
'use strict';

const early = PAYLOAD.filters || {};
const panel = document.getElementById('fpanel');
panel.classList.toggle('hidden', early.panel_open === false);
document.getElementById('filters-btn').classList.toggle('on', early.panel_open !== false);
panel.classList.add('busy');
onBridgeReady((bridge) => {
  const done = () => panel.classList.remove('busy');
  bridge.filter_options().then((options) => {
    done();  // from here busy follows the panel's own requests
    startFilterPanel(options);
  }, done);
});

function startFilterPanel(F) {
  const M = FilterModel;
  const page = HandListPage;
  const BUSY_DELAY_MS = 150;
  const TOAST_MS = 2200;
  const NAME_LIMIT = PAYLOAD.filters.name_limit;
  const MISSING_NOTE = ' of these hands were imported before filters existed, so most filters ' +
    'leave them out. Run Tools \u2192 Rebuild Stats Database once to include them.';

  const state = new M.State(M.filterDefs(F.subject_is_hero !== false, F.pot_max || 10,
    F.stakes || [], F.sites || []));
  let counts = null;   // the last answer's counts; none until the first
  let seq = 0;         // the newest request's number
  let shown = PAYLOAD.count;
  let shownIds = null;  // the last answer's ids; null while every row shows
  let busyTimer = null;
  let popover = null;
  let painting = null;  // the hole cells' painting value while the mouse is down
  const syncs = [];

  const panel = document.getElementById('fpanel');
  const button = document.getElementById('filters-btn');
  const badge = document.getElementById('fbadge');
  const scroll = document.getElementById('fp-scroll');
  const countEl = document.getElementById('fp-count');
  const clearBtn = document.getElementById('fp-clear');
  const saveBtn = document.getElementById('fp-save');
  const presetBtn = document.getElementById('preset-btn');
  const activeEl = document.getElementById('active');

  // Whole numbers with a comma between groups of three digits.
  function grouped(n) {
    return String(Math.trunc(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  function keyCounts(key) {
    return counts && counts[key] && typeof counts[key] === 'object' ? counts[key] : null;
  }

  // Showing and hiding the panel; `remember` stores the new state through the host.
  function setOpen(open, remember) {
    panel.classList.toggle('hidden', !open);
    button.classList.toggle('on', open);
    if (remember) {
      const bridge = api();
      if (bridge) bridge.set_panel_open(open).catch(() => {});
    }
  }

  // ---- Controls --------------------------------------------------------------------------

  function chips(def) {
    const positions = def.key === 'pos' || def.key === 'vpos';
    const box = el('div', positions ? 'fp-chips pos' : 'fp-chips');
    const items = def.options.map(([value, label]) => {
      const chip = el('button', 'fp-chip');
      chip.type = 'button';
      if (positions) chip.dataset.pos = value;
      chip.appendChild(el('span', 'fp-lbl', label));
      const cnt = el('span', 'fp-cnt');
      chip.appendChild(cnt);
      chip.addEventListener('click', () => {
        state.toggleOption(def.key, value);
        apply();
      });
      box.appendChild(chip);
      return {value, chip, cnt};
    });
    syncs.push(() => {
      const selected = state.value(def.key).set;
      const known = keyCounts(def.key);
      for (const {value, chip, cnt} of items) {
        const on = selected.includes(value);
        chip.classList.toggle('on', on);
        if (known) {
          const n = known[value] || 0;
          cnt.textContent = grouped(n);
          chip.classList.toggle('faded', n === 0 && !on);
        } else {
          cnt.textContent = '';
          chip.classList.remove('faded');
        }
      }
    });
    return box;
  }

  function segments(def) {
    const box = el('div', 'fp-seg');
    const items = def.options.map(([value, label]) => {
      const seg = el('button', 'fp-segb', label);
      seg.type = 'button';
      seg.addEventListener('click', () => {
        state.setOne(def.key, value);
        apply();
      });
      box.appendChild(seg);
      return {value, seg};
    });
    syncs.push(() => {
      const current = state.value(def.key).one;
      for (const {value, seg} of items) seg.classList.toggle('on', value === current);
    });
    return box;
  }

  function range(def, labelRow) {
    const nums = el('span', 'fp-nums');
    const low = el('input', 'fp-num');
    const high = el('input', 'fp-num');
    for (const [box, end] of [[low, 'min'], [high, 'max']]) {
      box.type = 'text';
      box.inputMode = 'decimal';
      box.id = 'f-' + def.key + '-' + end;
      box.placeholder = end;
      box.addEventListener('input', () => {
        state.typeEnd(def.key, end === 'max', box.value);
        apply();
      });
    }
    nums.appendChild(low);
    nums.appendChild(el('span', 'fp-dash', '\u2013'));
    nums.appendChild(high);
    if (def.key === 'pot' || def.key === 'eff') nums.appendChild(el('span', 'fp-unit', 'bb'));
    labelRow.appendChild(nums);

    const slider = el('div', 'fp-range');
    slider.appendChild(el('div', 'fp-track'));
    const fill = el('div', 'fp-fill');
    slider.appendChild(fill);
    const thumbs = [el('input'), el('input')];
    for (const t of thumbs) {
      t.type = 'range';
      t.min = String(def.min);
      t.max = String(def.max);
      t.step = String(def.step);
      slider.appendChild(t);
    }
    thumbs.forEach((t, moved) => t.addEventListener('input', () => {
      let a = Number(thumbs[0].value);
      let b = Number(thumbs[1].value);
      if (a > b) {
        if (moved === 0) a = b; else b = a;
      }
      state.setRange(def.key, a, b);
      apply();
    }));
    syncs.push(() => {
      const v = state.value(def.key);
      const span = def.max - def.min || 1;
      thumbs[0].value = String(v.low);
      thumbs[1].value = String(v.high);
      const from = Math.min(v.low, def.max);
      fill.style.left = ((from - def.min) / span * 100) + '%';
      fill.style.width = (Math.max(0, Math.min(v.high, def.max) - from) / span * 100) + '%';
      slider.classList.toggle('idle', !state.isActive(def.key));
      if (document.activeElement !== low) low.value = v.low > def.min ? M.numberText(v.low) : '';
      if (document.activeElement !== high) {
        high.value = v.high < def.max ? M.numberText(v.high) : '';
      }
    });
    return slider;
  }

  function holes() {
    const box = el('div', 'fp-holes');
    const grid = el('div', 'fp-grid');
    const cells = M.NOTATIONS.map((n) => {
      const cell = el('div', 'fp-cell', n);
      cell.addEventListener('mousedown', (event) => {
        if (event.button !== 0) return;
        event.preventDefault();  // no text selection
        painting = !state.value('holes').set.includes(n);
        state.selectOptions('holes', [n], painting);
        apply();
      });
      cell.addEventListener('mouseenter', () => {
        if (painting === null || state.value('holes').set.includes(n) === painting) return;
        state.selectOptions('holes', [n], painting);
        apply();
      });
      grid.appendChild(cell);
      return {n, cell};
    });
    box.appendChild(grid);
    const quick = el('div', 'fp-quick');
    for (const pick of M.QUICK_PICKS) {
      const b = el('button', '', pick.label);
      b.type = 'button';
      b.addEventListener('click', () => {
        state.quickPick(pick);
        apply();
      });
      quick.appendChild(b);
    }
    box.appendChild(quick);
    syncs.push(() => {
      const selected = state.value('holes').set;
      const known = keyCounts('holes');
      for (const {n, cell} of cells) {
        const k = known ? (known[n] || 0) : 0;
        cell.classList.toggle('sel', selected.includes(n));
        cell.classList.toggle('seen', k > 0);
        cell.dataset.tip = known ? n + ' \u2014 ' + k + (k === 1 ? ' hand' : ' hands') : n;
      }
    });
    return box;
  }

  function group(def) {
    const box = el('div', 'fp-group');
    if (def.key === 'pos' || def.key === 'vpos') {
      box.appendChild(chips(def));
      return box;
    }
    const labelRow = el('div', 'fp-lrow');
    labelRow.appendChild(el('span', 'fp-glabel', def.label));
    labelRow.appendChild(el('span', 'fp-stretch'));
    box.appendChild(labelRow);
    if (def.kind === 'set') box.appendChild(def.key === 'holes' ? holes() : chips(def));
    if (def.kind === 'one') box.appendChild(segments(def));
    if (def.kind === 'range') box.appendChild(range(def, labelRow));
    return box;
  }

  function section(s) {
    const box = el('div', 'fp-section' + (s.open ? ' open' : ''));
    const head = el('div', 'fp-shead');
    const title = el('span', 'fp-stitle', M.sectionTitle(s, state));
    if (s.tip) title.dataset.tip = s.tip;
    head.appendChild(title);
    const sbadge = el('span', 'fp-sbadge');
    head.appendChild(sbadge);
    const clear = el('button', 'fp-sclear', 'Clear');
    clear.type = 'button';
    head.appendChild(clear);
    head.appendChild(el('span', 'fp-chev', '\u25b6'));
    box.appendChild(head);
    const body = el('div', 'fp-sbody');
    for (const key of s.keys) body.appendChild(group(state.def(key)));
    box.appendChild(body);
    head.addEventListener('click', (event) => {
      if (clear.contains(event.target)) return;
      box.classList.toggle('open');
    });
    clear.addEventListener('click', () => {
      for (const key of s.keys) state.resetKey(key);
      apply();
    });
    syncs.push(() => {
      const n = s.keys.filter((key) => state.isActive(key)).length;
      sbadge.textContent = n > 0 ? String(n) : '';
      box.classList.toggle('active', n > 0);
    });
    return box;
  }

  function playedRow() {
    const def = state.def('played');
    const row = el('div', 'fp-played');
    const texts = el('div', 'fp-ptexts');
    texts.appendChild(el('span', 'fp-ptitle', def.label));
    texts.appendChild(el('span', 'fp-psub', 'Put money in by choice, or saw the flop'));
    row.appendChild(texts);
    const cnt = el('span', 'fp-pcount');
    row.appendChild(cnt);
    const sw = el('button', 'fp-switch');
    sw.type = 'button';
    sw.setAttribute('role', 'switch');
    sw.setAttribute('aria-label', def.label);
    row.appendChild(sw);
    row.addEventListener('click', () => {
      state.flip('played');
      apply();
    });
    syncs.push(() => {
      const on = state.value('played').on;
      sw.classList.toggle('on', on);
      sw.setAttribute('aria-checked', on ? 'true' : 'false');
      cnt.textContent = counts ? grouped(counts.played || 0) : '';
    });
    return row;
  }

  // ---- The active row, the overlay and the rows ------------------------------------------

  function rebuildActive() {
    if (!activeEl) return;
    activeEl.textContent = '';
    const keys = state.activeKeys();
    if (keys.length === 0) {
      activeEl.appendChild(el('span', 'fp-hint', 'No filters: showing every hand in this list.'));
      return;
    }
    for (const key of keys) {
      const pill = el('span', 'fp-pill');
      const text = state.describe(key);
      const label = state.def(key).label;
      if (text) {
        pill.appendChild(el('span', 'k', label));
        pill.appendChild(el('span', 'v', text));
      } else {
        pill.appendChild(el('span', 'v', label));
      }
      const x = el('button', 'fp-x', '\u00d7');
      x.type = 'button';
      x.dataset.tip = 'Remove this filter';
      x.addEventListener('click', () => {
        state.resetKey(key);
        apply();
      });
      pill.appendChild(x);
      activeEl.appendChild(pill);
    }
    const all = el('button', 'fp-clearall', 'Clear all');
    all.type = 'button';
    all.addEventListener('click', clearAll);
    activeEl.appendChild(all);
  }

  const overlay = el('div', 'fp-nomatch');
  overlay.appendChild(el('div', 't', 'No hands match these filters'));
  overlay.appendChild(el('div', '', 'Loosen or remove a filter to see hands again.'));
  const overlayClear = el('button', 'fp-btn', 'Clear all filters');
  overlayClear.type = 'button';
  overlayClear.addEventListener('click', clearAll);
  overlay.appendChild(overlayClear);
  page.frame.appendChild(overlay);

  // Shows the rows whose hand id is in `ids` (every row when none) and says how many show.
  function showRows(ids) {
    shownIds = ids;
    const visible = page.showOnly(ids);
    shown = visible;
    page.closeRange();
    const total = PAYLOAD.count;
    countEl.textContent = '';
    countEl.appendChild(el('b', '', grouped(visible)));
    countEl.appendChild(document.createTextNode(' of ' + grouped(total) + ' hands'));
    const which = visible === total ? total + ' hands' : visible + ' of ' + total + ' hands';
    page.headingEl.textContent = PAYLOAD.heading_label + '  \u00b7  ' + which +
      '  \u00b7  double-click to replay';
    overlay.classList.toggle('show', visible === 0);
  }

  function sync() {
    for (const step of syncs) step();
    const n = state.activeKeys().length;
    badge.textContent = n > 0 ? String(n) : '';
    clearBtn.disabled = n === 0;
    rebuildActive();
  }

  // ---- Asking the host -------------------------------------------------------------------

  function endBusy() {
    if (busyTimer !== null) Timers.clearTimeout(busyTimer);
    busyTimer = null;
    panel.classList.remove('busy');
  }

  function apply() {
    sync();
    const bridge = api();
    if (!bridge) return;
    seq += 1;
    const mine = seq;
    const spec = state.spec();
    // Busy only once the newest request has run for a moment.
    if (busyTimer !== null) Timers.clearTimeout(busyTimer);
    busyTimer = Timers.setTimeout(() => {
      busyTimer = null;
      panel.classList.add('busy');
    }, BUSY_DELAY_MS);
    bridge.filter(spec).then((answer) => {
      if (mine !== seq || !answer) return;  // overtaken: a newer answer is on its way
      endBusy();
      counts = answer.counts || null;
      showRows(Object.keys(spec).length === 0 ? null : new Set(answer.ids || []));
      sync();
    }, () => {
      if (mine === seq) endBusy();
    });
  }

  function clearAll() {
    state.clearAll();
    apply();
  }

  // ---- Pop-overs and toasts --------------------------------------------------------------

  function closePopover() {
    if (popover) popover.remove();
    popover = null;
  }

  function openPopover(anchor, width, fill) {
    closePopover();
    const pop = el('div', 'fp-pop');
    if (width) pop.style.width = width + 'px';
    fill(pop);
    pop.addEventListener('mousedown', (event) => event.stopPropagation());
    pop.addEventListener('click', (event) => event.stopPropagation());
    document.body.appendChild(pop);
    const box = anchor.getBoundingClientRect();
    const w = pop.offsetWidth;
    const h = pop.offsetHeight;
    const left = Math.max(8, Math.min(box.left, window.innerWidth - w - 8));
    let top = box.bottom + 6;
    if (top + h > window.innerHeight - 8) top = box.top - 6 - h;
    pop.style.left = left + 'px';
    pop.style.top = top + 'px';
    popover = pop;
    return pop;
  }

  document.addEventListener('mousedown', (event) => {
    if (popover && !popover.contains(event.target)) closePopover();
  });

  function toast(text) {
    const t = el('div', 'fp-toast', text);
    document.body.appendChild(t);
    Timers.setTimeout(() => t.remove(), TOAST_MS);
  }

  function openSaved(bridge) {
    bridge.saved_filters().then((saved) => {
      const list = Array.isArray(saved) ? saved : [];
      const counted = list.length > 0 ? bridge.spec_counts(list.map((s) => s.spec))
        : Promise.resolve([]);
      return counted.then((ns) => {
        openPopover(presetBtn, 0, (pop) => {
          pop.appendChild(el('div', 'fp-phead', 'SAVED FILTERS'));
          if (list.length === 0) {
            pop.appendChild(el('div', 'fp-pempty', 'Nothing saved yet. Set some filters, then ' +
              'click Save\u2026 to keep them for any hand list.'));
          }
          list.forEach((entry, i) => {
            const item = el('div', 'fp-pitem');
            item.appendChild(el('span', 'fp-pname', entry.name));
            item.appendChild(el('span', 'fp-pcnt', grouped((ns && ns[i]) || 0) + ' hands'));
            const del = el('button', 'fp-pdel', '\u00d7');
            del.type = 'button';
            del.dataset.tip = 'Delete this saved filter';
            del.addEventListener('click', (event) => {
              event.stopPropagation();
              bridge.delete_filter(entry.name).then(() => {
                closePopover();
                toast('Deleted \u201c' + entry.name + '\u201d.');
              }, () => {});
            });
            item.appendChild(del);
            item.addEventListener('click', () => {
              state.loadSpec(entry.spec);
              closePopover();
              apply();
            });
            pop.appendChild(item);
          });
        });
      });
    }).catch(() => {});
  }

  function openSave() {
    if (Object.keys(state.spec()).length === 0) {
      toast('Pick at least one filter to save.');
      return;
    }
    const pop = openPopover(saveBtn, 260, (p) => {
      p.appendChild(el('div', 'fp-phead', 'SAVE THESE FILTERS AS'));
      const holder = el('div', 'fp-name');
      const input = el('input');
      input.id = 'save-name';
      input.type = 'text';
      input.placeholder = 'e.g. BTN vs 3-bet';
      // At most NAME_LIMIT characters, counted as code points as the host cuts them.
      input.addEventListener('input', () => {
        const points = Array.from(input.value);
        if (points.length > NAME_LIMIT) input.value = points.slice(0, NAME_LIMIT).join('');
      });
      holder.appendChild(input);
      p.appendChild(holder);
      const row = el('div', 'fp-prow');
      const cancel = el('button', 'fp-btn', 'Cancel');
      cancel.type = 'button';
      const save = el('button', 'fp-btn primary', 'Save');
      save.type = 'button';
      row.appendChild(cancel);
      row.appendChild(save);
      p.appendChild(row);
      const commit = () => {
        const name = input.value.trim();
        if (!name) {
          input.focus();
          return;
        }
        const bridge = api();
        if (!bridge) return;
        bridge.save_filter(name, state.spec()).then(() => {
          closePopover();
          toast('Saved \u201c' + name + '\u201d. Find it under Saved filters in any hand list.');
        }, () => {});
      };
      cancel.addEventListener('click', closePopover);
      save.addEventListener('click', commit);
      input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') commit();
        if (event.key === 'Escape') closePopover();
      });
    });
    pop.querySelector('#save-name').focus();
  }

  // ---- Start ---------------------------------------------------------------------------

  button.addEventListener('click', () => setOpen(panel.classList.contains('hidden'), true));
  document.getElementById('fp-close').addEventListener('click', () => setOpen(false, true));
  clearBtn.addEventListener('click', clearAll);
  saveBtn.addEventListener('click', openSave);
  presetBtn.addEventListener('click', () => {
    if (popover) {
      closePopover();
      return;
    }
    const bridge = api();
    if (bridge) openSaved(bridge);
  });
  document.addEventListener('mouseup', () => { painting = null; });

  setOpen(F.panel_open !== false, false);
  if (F.missing > 0) scroll.appendChild(el('div', 'fp-note', grouped(F.missing) + MISSING_NOTE));
  scroll.appendChild(playedRow());
  for (const s of M.SECTIONS) scroll.appendChild(section(s));
  state.loadSpec(F.initial || {});
  sync();
  showRows(null);
  // Counted exactly once every row is in.
  window.addEventListener('rowscomplete', () => showRows(shownIds));
  if (api()) apply(); else window.addEventListener('bridgeready', apply, {once: true});

  // For tests: what the panel holds.
  window.FilterPanelPage = Object.freeze({
    state: () => state,
    counts: () => counts,
    seq: () => seq,
    shown: () => shown,
    busy: () => panel.classList.contains('busy'),
    popover: () => popover,
    apply,
  });
}
})();
