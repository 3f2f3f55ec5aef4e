// The filter model of the hand-list window's Filters panel: the 22 filter definitions, their
// nine sections, one value per key with its inactive form, the filter object the page sends, the
// import of a saved or initial filter and the texts of the active-filter pills. The native
// panel's model (src/ui/filters/model/filter_model.cpp) follows the same rules; tests run one file
// of cases through both (tests/data/filters/model_cases.json). Where the two differ on purpose:
//   - a set key exports its values in the order they were added, not sorted, and the hole-card
//     text lists up to four notations in that order;
//   - no key is hidden;
//   - a number typed into a range box is read from the leading number of the text;
//   - range ends are written as the script writes numbers, the hour padded to two characters.
// The 13x13 chart comes from the page's payload: "ranks" (ace first) and "grid" (its 169
// notations row by row, as the native chart lays them out).
(function () {
  'use strict';

  const RANKS = PAYLOAD.ranks;
  const POSITIONS = [['UTG', 'UTG'], ['MP', 'MP'], ['CO', 'CO'], ['BTN', 'BTN'], ['SB', 'SB'],
    ['BB', 'BB']];
  const EFF_MAX = 250;
  const SPR_MAX = 20;

  function setDef(key, label, options) {
    return {key, kind: 'set', label, options};
  }
  function oneDef(key, label, options) {
    return {key, kind: 'one', label, options};
  }
  function rangeDef(key, label, max, step, unit) {
    return {key, kind: 'range', label, options: [], min: 0, max, step, unit};
  }

  // The definitions in their fixed order: the order of active keys, reported keys and pills.
  function filterDefs(subjectIsHero, potMax, stakes, sites) {
    const pick = (hero, other) => (subjectIsHero ? hero : other);
    return [
      {key: 'played', kind: 'toggle', label: pick('I played the hand', 'Played the hand'),
        options: []},
      setDef('pos', pick('Hero position', 'Player position'), POSITIONS),
      setDef('vpos', pick('Villain position', 'Opponent position'), POSITIONS),
      setDef('vact', 'Their action', [['open', 'Opened'], ['limp', 'Limped'], ['call', 'Called'],
        ['3bet', '3-bet'], ['4bet', '4-bet+']]),
      setDef('holes', 'Hole cards', []),
      setDef('pot_type', 'Pot type', [['limped', 'Limped'], ['srp', 'Single-raised'],
        ['3bet', '3-bet'], ['4bet', '4-bet+']]),
      setDef('role', pick('My role', 'Their role'), [['opener', 'Opener'], ['caller', 'Caller'],
        ['3bettor', '3-bettor'], ['4bettor', '4-bettor+'], ['limper', 'Limper'],
        ['blind', 'Checked (blinds)'], ['folded', 'Folded']]),
      oneDef('street', 'Went to', [['any', 'Any'], ['flop', 'Flop'], ['turn', 'Turn'],
        ['river', 'River'], ['showdown', 'Showdown']]),
      setDef('flop_players', 'Players on flop', [['2', 'Heads-up'], ['3', '3-way'], ['4', '4+']]),
      setDef('flop_line', 'Flop action', [['B', 'Bet'], ['X', 'Check'], ['C', 'Call'],
        ['R', 'Raise'], ['F', 'Fold']]),
      oneDef('ipoop', 'Position on the flop', [['any', 'Any'], ['ip', 'In position'],
        ['oop', 'Out of position']]),
      setDef('flop_suits', 'Flop suits', [['rainbow', 'Rainbow'], ['twotone', 'Two-tone'],
        ['mono', 'Monotone']]),
      setDef('flop_paired', 'Flop pairing', [['unpaired', 'Unpaired'], ['paired', 'Paired']]),
      setDef('flop_high', 'Flop high card', [['A', 'A'], ['K', 'K'], ['Q', 'Q'], ['J', 'J'],
        ['low', 'T or lower']]),
      rangeDef('pot', 'Pot size', potMax, 1, 'bb'),
      rangeDef('eff', 'Effective stack', EFF_MAX, 5, 'bb'),
      rangeDef('spr', 'SPR on the flop', SPR_MAX, 0.5, ''),
      setDef('result', 'Result', [['won', 'Won'], ['lost', 'Lost'], ['even', 'Broke even']]),
      setDef('stakes', 'Stakes', (stakes || []).map((s) => [s, s])),
      setDef('sites', 'Site', (sites || []).map((p) => [p[0], p[1]])),
      setDef('days', 'Day', ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'].map((d) => [d, d])),
      rangeDef('hours', 'Time of day', 24, 1, ''),
    ];
  }

  const VILLAIN_TIP = 'Opponents who put money in preflop (opened, limped, called or raised). ' +
    'Pick one or more positions; add an action to say what they did.';
  // title: a text, or {key} for the label of that key.
  const SECTIONS = [
    {titleKey: 'pos', keys: ['pos'], open: true},
    {titleKey: 'vpos', keys: ['vpos', 'vact'], open: true, tip: VILLAIN_TIP},
    {title: 'Preflop', keys: ['pot_type', 'role'], open: true},
    {title: 'Hole cards', keys: ['holes'], open: false},
    {title: 'Postflop', keys: ['street', 'flop_players', 'flop_line', 'ipoop'], open: false},
    {title: 'Flop texture', keys: ['flop_suits', 'flop_paired', 'flop_high'], open: false},
    {title: 'Pot & stacks', keys: ['pot', 'eff', 'spr'], open: false},
    {title: 'Result', keys: ['result'], open: false},
    {title: 'Stakes, site & time', keys: ['stakes', 'sites', 'days', 'hours'], open: false},
  ];

  const NOTATIONS = Object.freeze(PAYLOAD.grid.slice());
  const notation = (row, column) => NOTATIONS[row * RANKS.length + column];

  const rank = (c) => RANKS.indexOf(c);
  const QUICK_PICKS = [
    {label: 'Pairs', notations: NOTATIONS.filter((n) => n.length === 2)},
    {label: 'Suited', notations: NOTATIONS.filter((n) => n[2] === 's')},
    {label: 'Offsuit', notations: NOTATIONS.filter((n) => n[2] === 'o')},
    {label: 'Broadways', notations: NOTATIONS.filter((n) => rank(n[0]) <= 4 && rank(n[1]) <= 4)},
    {label: 'Any ace', notations: NOTATIONS.filter((n) => n[0] === 'A')},
  ];

  function numberText(x) {
    return String(x);
  }

  function rangeDisplay(def, x) {
    if (def.key === 'eff') return x >= EFF_MAX ? '250+bb' : numberText(x) + 'bb';
    if (def.key === 'spr') return x >= SPR_MAX ? '20+' : numberText(x);
    if (def.key === 'hours') return numberText(x).padStart(2, '0') + ':00';
    return numberText(x) + def.unit;
  }

  // The truth of any JSON value, as the native model reads it: empty texts, lists and objects,
  // zero, false and null are false.
  function truth(v) {
    if (v === null || v === undefined) return false;
    if (typeof v === 'boolean') return v;
    if (typeof v === 'number') return v !== 0;
    if (typeof v === 'string' || Array.isArray(v)) return v.length > 0;
    if (typeof v === 'object') return Object.keys(v).length > 0;
    return false;
  }

  // The leading number of a typed text; null when there is none.
  function readTyped(text) {
    const x = parseFloat(String(text));
    return Number.isFinite(x) ? x : null;
  }

  class State {
    constructor(defs) {
      this.defs = defs;
      this.byKey = new Map(defs.map((d) => [d.key, d]));
      this.values = new Map();
      for (const d of defs) this.values.set(d.key, this.inactive(d));
    }

    inactive(d) {
      return {set: [], one: 'any', on: false, low: d.min, high: d.max};
    }

    def(key) {
      return this.byKey.get(key) || null;
    }

    value(key) {
      return this.values.get(key);
    }

    isActive(key) {
      const d = this.def(key);
      if (!d) return false;
      const v = this.values.get(key);
      switch (d.kind) {
        case 'toggle': return v.on;
        case 'set': return v.set.length > 0;
        case 'one': return v.one !== 'any';
        case 'range': return v.low > d.min || v.high < d.max;
        default: return false;
      }
    }

    activeKeys() {
      return this.defs.filter((d) => this.isActive(d.key)).map((d) => d.key);
    }

    spec() {
      const out = {};
      for (const d of this.defs) {
        if (!this.isActive(d.key)) continue;
        const v = this.values.get(d.key);
        if (d.kind === 'toggle') out[d.key] = true;
        if (d.kind === 'set') out[d.key] = v.set.slice();
        if (d.kind === 'one') out[d.key] = v.one;
        if (d.kind === 'range') {
          out[d.key] = [v.low <= d.min ? null : v.low, v.high >= d.max ? null : v.high];
        }
      }
      return out;
    }

    loadSpec(spec) {
      for (const d of this.defs) this.values.set(d.key, this.inactive(d));
      if (spec === null || typeof spec !== 'object' || Array.isArray(spec)) return;
      for (const key of Object.keys(spec)) {
        const d = this.def(key);
        if (!d) continue;
        const entry = spec[key];
        const v = this.inactive(d);
        if (d.kind === 'toggle') {
          v.on = truth(entry);
        } else if (d.kind === 'set') {
          if (!Array.isArray(entry) || !entry.every((x) => typeof x === 'string')) continue;
          for (const x of entry) if (!v.set.includes(x)) v.set.push(x);
        } else if (d.kind === 'one') {
          if (typeof entry !== 'string') continue;
          v.one = entry;
        } else if (d.kind === 'range') {
          if (!Array.isArray(entry) || entry.length !== 2) continue;
          const ok = (x) => x === null || typeof x === 'number';
          if (!ok(entry[0]) || !ok(entry[1])) continue;
          v.low = entry[0] === null ? d.min : entry[0];
          v.high = entry[1] === null ? d.max : entry[1];
        }
        this.values.set(key, v);
      }
    }

    describe(key) {
      const d = this.def(key);
      if (!d) return '';
      const v = this.values.get(key);
      if (d.kind === 'toggle') return '';
      if (d.kind === 'range') {
        if (v.high >= d.max) return rangeDisplay(d, v.low) + '+';
        if (v.low <= d.min) return 'up to ' + rangeDisplay(d, v.high);
        return rangeDisplay(d, v.low) + ' \u2013 ' + rangeDisplay(d, v.high);
      }
      if (d.kind === 'one') {
        const found = d.options.find((o) => o[0] === v.one);
        return found ? found[1] : v.one;
      }
      if (d.key === 'holes') {
        if (v.set.length >= 5) return v.set.length + ' hands';
        return v.set.join(', ');
      }
      return d.options.filter((o) => v.set.includes(o[0])).map((o) => o[1]).join(', ');
    }

    resetKey(key) {
      const d = this.def(key);
      if (d) this.values.set(key, this.inactive(d));
    }

    clearAll() {
      this.loadSpec(null);
    }

    toggleOption(key, option) {
      const set = this.values.get(key).set;
      const at = set.indexOf(option);
      if (at < 0) set.push(option); else set.splice(at, 1);
    }

    selectOptions(key, options, select) {
      const set = this.values.get(key).set;
      for (const option of options) {
        const at = set.indexOf(option);
        if (select && at < 0) set.push(option);
        if (!select && at >= 0) set.splice(at, 1);
      }
    }

    quickPick(pick) {
      const set = this.values.get('holes').set;
      const all = pick.notations.every((n) => set.includes(n));
      this.selectOptions('holes', pick.notations, !all);
    }

    setOne(key, option) {
      this.values.get(key).one = option;
    }

    flip(key) {
      const v = this.values.get(key);
      v.on = !v.on;
    }

    setRange(key, low, high) {
      const v = this.values.get(key);
      v.low = low;
      v.high = high;
    }

    typeEnd(key, highEnd, text) {
      const d = this.def(key);
      if (!d) return;
      const v = this.values.get(key);
      const x = readTyped(text);
      if (highEnd) {
        v.high = x === null ? d.max : Math.min(d.max, x);
      } else {
        v.low = x === null ? d.min : Math.max(d.min, x);
      }
    }

    setPotMax(potMax) {
      const d = this.def('pot');
      const v = this.values.get('pot');
      v.high = v.high >= d.max ? potMax : Math.min(v.high, potMax);
      v.low = Math.min(v.low, v.high);
      d.max = potMax;
    }
  }

  function sectionTitle(section, state) {
    return section.titleKey ? state.def(section.titleKey).label : section.title;
  }

  window.FilterModel = Object.freeze({filterDefs, SECTIONS, notation, NOTATIONS, QUICK_PICKS,
    numberText, rangeDisplay, truth, readTyped, State, sectionTitle});
})();
