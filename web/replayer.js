// The replayer page. Every table state it draws is a step entry of the payload the host built;
// the page keeps only what is shown (hand, step, playback) and the elements that show it.
// Texts from hand histories are only ever set as textContent.
(function () {
  'use strict';

  const ASSETS = window.REPLAYER_ASSETS;
  const CARD_W = 42;
  const CARD_H = 58;
  const PLAY_INTERVAL_MS = 1200;
  const TIP_DELAY_MS = 700;
  const EASE_IN = 'cubic-bezier(.2,.8,.2,1)';
  const EASE_AWAY = 'cubic-bezier(.5,0,.75,0)';
  const EASE_WIN = 'cubic-bezier(.4,0,.2,1)';
  const SVG_NS = 'http://www.w3.org/2000/svg';

  // Timers, frames and the reduced-motion answer come from the shared module, so tests can
  // drive them; motion is read once.
  const timers = window.Timers;
  const motion = !timers.reducedMotion();

  // ---- state ----
  // The page starts from the start view (every payload key but the hands, their number and the
  // starting hand's entry), which comes before this script, so the table is drawn while a long
  // payload is still being read; the whole payload follows this script and is taken by
  // replayerTakeWholePayload(). Until then only the starting hand is known: whatever needs
  // another hand or replaces the payload waits for it (whenWhole).
  const startView = JSON.parse(document.getElementById('replayer-start').textContent);
  let payload = Object.assign({}, startView, {hands: new Array(startView.hand_count | 0)});
  delete payload.hand_count;
  delete payload.start_hand;
  let handIndex =
    Math.min(Math.max(payload.start_index | 0, 0), Math.max(payload.hands.length - 1, 0));
  if (startView.start_hand) payload.hands[handIndex] = startView.start_hand;
  let whole = false;
  const waitingForWhole = [];
  function whenWhole(fn) { if (whole) fn(); else waitingForWhole.push(fn); }
  window.replayerTakeWholePayload = () => {
    if (whole) return;
    const data = document.getElementById('replayer-data');
    if (!data) return;
    payload = JSON.parse(data.textContent);
    whole = true;
    for (const fn of waitingForWhole.splice(0)) fn();
  };
  let step = -1;
  let playing = false;
  let playTimer = null;
  let lastRender = null;
  let seats = new Map();
  let dealerEl = null;
  let potEl = null;
  let boardEl = null;
  let geometry = null;
  let logoImage = null;
  let clothTile = null;
  let settingPending = 0;
  let lastAnimated = false;

  // Running effects: animations, effect copies, number runs and delayed starts.
  const animations = new Set();
  const copies = new Set();
  const numberRuns = new Map();
  const pendingStarts = new Set();

  const $ = (id) => document.getElementById(id);
  const table = $('table');
  const layer = $('layer');
  const felt = $('felt');
  const logEl = $('log');
  const playBtn = $('play');
  const selectEl = $('hand-select');

  function hand() { return payload.hands[handIndex] || null; }
  function lastStep() { const h = hand(); return h ? h.events_count - 1 : -1; }

  // ---- symbols drawn as SVG (no installed font has their emoji forms) ----
  function svg(cls, viewBox, build) {
    const s = document.createElementNS(SVG_NS, 'svg');
    s.setAttribute('class', 'glyph ' + cls);
    s.setAttribute('viewBox', viewBox);
    s.setAttribute('aria-hidden', 'true');
    build(s);
    return s;
  }
  function shape(parent, tag, attrs) {
    const n = document.createElementNS(SVG_NS, tag);
    for (const k of Object.keys(attrs)) n.setAttribute(k, attrs[k]);
    parent.appendChild(n);
    return n;
  }
  function gearGlyph() {
    return svg('glyph-gear', '0 0 32 32', (s) => {
      let d = '';
      const teeth = 8;
      for (let i = 0; i < teeth * 2; i++) {
        const a0 = (i / (teeth * 2)) * Math.PI * 2 - Math.PI / 2;
        const a1 = ((i + 1) / (teeth * 2)) * Math.PI * 2 - Math.PI / 2;
        const r = i % 2 === 0 ? 15 : 11.5;
        const p0 = [16 + r * Math.cos(a0 + 0.06), 16 + r * Math.sin(a0 + 0.06)];
        const p1 = [16 + r * Math.cos(a1 - 0.06), 16 + r * Math.sin(a1 - 0.06)];
        d += (i === 0 ? 'M' : 'L') + p0[0].toFixed(2) + ' ' + p0[1].toFixed(2) +
             'L' + p1[0].toFixed(2) + ' ' + p1[1].toFixed(2);
      }
      d += 'Z';
      const grad = shape(shape(s, 'defs', {}), 'linearGradient',
        {id: 'gear-g', x1: '0', y1: '0', x2: '0', y2: '1'});
      shape(grad, 'stop', {offset: '0', 'stop-color': '#c9ced6'});
      shape(grad, 'stop', {offset: '1', 'stop-color': '#7d848f'});
      shape(s, 'path', {d: d, fill: 'url(#gear-g)', stroke: '#4b525c', 'stroke-width': '1',
        'stroke-linejoin': 'round'});
      shape(s, 'circle', {cx: '16', cy: '16', r: '5', fill: '#3a3f47', stroke: '#4b525c'});
    });
  }
  // The media emoji are white symbols on a blue rounded square.
  function mediaGlyph(kind) {
    return svg('glyph-media', '0 0 32 32', (s) => {
      shape(s, 'rect', {x: '1', y: '1', width: '30', height: '30', rx: '6', fill: '#3b82e0',
        stroke: '#2a64b4', 'stroke-width': '1'});
      const w = '#ffffff';
      if (kind === 'pause') {
        shape(s, 'rect', {x: '10', y: '8', width: '4.5', height: '16', rx: '1', fill: w});
        shape(s, 'rect', {x: '17.5', y: '8', width: '4.5', height: '16', rx: '1', fill: w});
      } else if (kind === 'first') {
        shape(s, 'rect', {x: '7', y: '9', width: '3', height: '14', fill: w});
        shape(s, 'path', {d: 'M17 9 L10.5 16 L17 23 Z M24.5 9 L18 16 L24.5 23 Z', fill: w});
      } else {
        shape(s, 'path', {d: 'M7.5 9 L14 16 L7.5 23 Z M15 9 L21.5 16 L15 23 Z', fill: w});
        shape(s, 'rect', {x: '22', y: '9', width: '3', height: '14', fill: w});
      }
    });
  }
  function playGlyph() { const t = el('span', 'tri'); t.textContent = '\u25B6'; return t; }

  // ---- cards and chips ----
  function codePoints(text) { return Array.from(text || ''); }

  function cardFace(text) {
    const cps = codePoints(text);
    const suit = cps.length ? cps[cps.length - 1] : '';
    const rank = cps.slice(0, -1).join('');
    const colours = ASSETS.gradient[suit] || ASSETS.gradient['\u2660'];
    const c = el('div', 'card face');
    c.style.background =
      'linear-gradient(180deg, rgba(255,255,255,0.16) 0%, rgba(255,255,255,0) 45%), ' +
      'linear-gradient(153.12deg, ' + colours[0] + ' 0%, ' + colours[1] + ' 91.94%)';
    c.appendChild(el('div', 'rank', rank));
    c.appendChild(el('div', 'suit', suit));
    c.dataset.card = text;
    return c;
  }

  function cardBack() {
    const img = el('img', 'card back');
    img.src = ASSETS.cardBack;
    img.width = CARD_W;
    img.height = CARD_H;
    img.alt = '';
    return img;
  }

  function tierFor(bb) {
    const tiers = ASSETS.tiers;
    for (const t of tiers) if (t[0] > bb) return t;
    return tiers[tiers.length - 1];
  }

  function discStack(bb) {
    const [, count, colour] = tierFor(bb);
    const stack = el('div', 'discs');
    const height = 15 + 4 * (count - 1);
    stack.style.height = height + 'px';
    const stops = [0, 13, 25, 38, 50, 63, 75, 88, 100]
      .map((p, i) => (i % 2 === 0 ? colour : '#ffffff') + ' ' + p + '%').join(', ');
    for (let i = 0; i < count; i++) {
      const d = el('div', 'disc');
      d.style.top = (height - 15 - 4 * i) + 'px';
      d.style.background = 'conic-gradient(from 90deg, ' + stops + ')';
      stack.appendChild(d);
    }
    return stack;
  }

  // ---- effects ----
  function track(anim, onEnd) {
    animations.add(anim);
    anim.finished.then(() => {}, () => {}).then(() => {
      animations.delete(anim);
      if (onEnd) onEnd();
    });
    return anim;
  }

  function later(ms, fn) {
    const id = timers.setTimeout(() => { pendingStarts.delete(id); fn(); }, ms);
    pendingStarts.add(id);
  }

  function endEffects() {
    for (const id of pendingStarts) timers.clearTimeout(id);
    pendingStarts.clear();
    for (const a of Array.from(animations)) {
      try { a.finish(); } catch (e) { a.cancel(); }
    }
    animations.clear();
    for (const c of copies) c.remove();
    copies.clear();
    for (const [node, run] of Array.from(numberRuns)) { run.stop(); node.textContent = run.text; }
    numberRuns.clear();
  }

  // A copy of `node` placed over the layer where the node is, for an effect that outlives it.
  function copyOf(node) {
    const r = node.getBoundingClientRect();
    const base = layer.getBoundingClientRect();
    const c = node.cloneNode(true);
    c.classList.add('fx');
    c.style.left = (r.left - base.left) + 'px';
    c.style.top = (r.top - base.top) + 'px';
    c.style.margin = '0';
    layer.appendChild(c);
    copies.add(c);
    return c;
  }

  function centreOf(node) {
    const r = node.getBoundingClientRect();
    const base = layer.getBoundingClientRect();
    return {x: r.left - base.left + r.width / 2, y: r.top - base.top + r.height / 2};
  }

  function feltCentre() { return {x: geometry.cx, y: geometry.cy}; }

  function dealIn(node, delay, duration) {
    const c = centreOf(node);
    const from = feltCentre();
    const dx = from.x - c.x;
    const dy = from.y - c.y;
    track(node.animate([
      {transform: 'translate(' + dx + 'px,' + dy + 'px) scale(0.45) rotate(-14deg)', opacity: 0},
      {transform: 'none', opacity: 1},
    ], {duration: duration || 420, delay: delay, easing: EASE_IN, fill: 'backwards'}));
  }

  function flipIn(node, delay) {
    track(node.animate([
      {transform: 'perspective(500px) translateY(-8px) rotateY(90deg)', filter: 'brightness(0.55)'},
      {transform: 'perspective(500px) translateY(0) rotateY(0deg)', filter: 'brightness(1)'},
    ], {duration: 340, delay: delay, easing: EASE_IN, fill: 'backwards'}));
  }

  function flyAway(node, target, opts) {
    const copy = copyOf(node);
    const c = centreOf(copy);
    const dx = target.x - c.x;
    const dy = target.y - c.y;
    const rot = opts.rotate || 0;
    copy.style.opacity = String(opts.fromOpacity === undefined ? 1 : opts.fromOpacity);
    track(copy.animate([
      {transform: 'translate(0,0) scale(1) rotate(0deg)',
        opacity: opts.fromOpacity === undefined ? 1 : opts.fromOpacity},
      {transform: 'translate(' + dx + 'px,' + dy + 'px) scale(' + opts.scale + ') rotate(' +
                   rot + 'deg)', opacity: 0},
    ], {duration: opts.duration, delay: opts.delay || 0, easing: EASE_AWAY, fill: 'both'}),
    () => { copy.remove(); copies.delete(copy); });
  }

  // The first number of a text and what stands around it.
  const NUMBER_RE = /-?\d[\d,]*(?:\.\d+)?/;
  function splitNumber(text) {
    const m = NUMBER_RE.exec(text);
    if (!m) return null;
    const digits = m[0];
    const dot = digits.indexOf('.');
    return {
      before: text.slice(0, m.index),
      after: text.slice(m.index + digits.length),
      value: parseFloat(digits.replace(/,/g, '')),
      decimals: dot < 0 ? 0 : digits.length - dot - 1,
      grouped: digits.indexOf(',') >= 0,
    };
  }
  function numberText(value, decimals, grouped) {
    const negative = value < 0;
    let s = Math.abs(value).toFixed(decimals);
    if (grouped) {
      const parts = s.split('.');
      parts[0] = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, ',');
      s = parts.join('.');
    }
    return (negative ? '-' : '') + s;
  }

  // Sets a stack or pot text; when animating and only the number changed, runs it over.
  function setNumberText(node, text, animate) {
    const running = numberRuns.get(node);
    const old = running ? running.text : node.textContent;
    if (running) { running.stop(); numberRuns.delete(node); }
    if (old === text) { node.textContent = text; return; }
    const a = animate ? splitNumber(old) : null;
    const b = animate ? splitNumber(text) : null;
    if (!a || !b || a.before !== b.before || a.after !== b.after || a.value === b.value) {
      node.textContent = text;
      return;
    }
    const start = timers.now();
    let frame = 0;
    const run = {
      text: text,
      stop: () => timers.cancelAnimationFrame(frame),
    };
    const tick = () => {
      const t = Math.min(1, (timers.now() - start) / 380);
      if (t >= 1) { node.textContent = text; numberRuns.delete(node); return; }
      const e = 1 - Math.pow(1 - t, 3);
      const value = a.value + (b.value - a.value) * e;
      node.textContent = b.before + numberText(value, b.decimals, b.grouped) + b.after;
      frame = timers.requestAnimationFrame(tick);
    };
    numberRuns.set(node, run);
    frame = timers.requestAnimationFrame(tick);
  }

  // ---- card rows ----
  function stateOf(cards) {
    if (cards === 'folded' || cards === null || cards === undefined) return {kind: 'none'};
    if (cards === 'back') return {kind: 'back'};
    if (!cards.length) return {kind: 'none'};
    return {kind: 'faces', faces: cards.slice()};
  }
  function sameState(a, b) {
    if (a.kind !== b.kind) return false;
    if (a.kind !== 'faces') return true;
    return a.faces.length === b.faces.length && a.faces.every((f, i) => f === b.faces[i]);
  }
  function fill(row, nodes) {
    row.replaceChildren(...nodes);
    row.classList.toggle('has-cards', nodes.length > 0);
  }

  // Shows `next` in the row; effects go on `queue` to run once everything is placed.
  function setCards(holder, next, animate, isBoard, queue) {
    const prev = holder.state;
    if (sameState(prev, next)) return;
    const row = holder.row;
    const old = Array.from(row.children);
    holder.state = next;
    if (next.kind === 'none') {
      // The copies leave from where the cards are now, before the cards go.
      if (animate) {
        old.forEach((n, i) => flyAway(n, feltCentre(), {
          scale: 0.6, duration: 440, delay: i * 40, rotate: i === 0 ? -18 : 18, fromOpacity: 0.9,
        }));
      }
      fill(row, []);
      return;
    }
    if (next.kind === 'back') {
      const nodes = [cardBack(), cardBack()];
      fill(row, nodes);
      if (animate) nodes.forEach((n, i) => queue.push(() => dealIn(n, i * 70)));
      return;
    }
    if (prev.kind === 'faces' && next.faces.length > prev.faces.length &&
        prev.faces.every((f, i) => f === next.faces[i])) {
      const added = next.faces.slice(prev.faces.length).map(cardFace);
      added.forEach((n) => row.appendChild(n));
      row.classList.add('has-cards');
      if (animate) added.forEach((n, i) => queue.push(() => flipIn(n, i * 110)));
      return;
    }
    const nodes = next.faces.map(cardFace);
    fill(row, nodes);
    if (animate) {
      if (isBoard || prev.kind === 'back') {
        nodes.forEach((n, i) => queue.push(() => flipIn(n, i * 110)));
      } else {
        nodes.forEach((n, i) => queue.push(() => dealIn(n, i * 70)));
      }
    }
  }

  // ---- table ----
  function buildTable() {
    layer.replaceChildren();
    seats = new Map();
    const h = hand();
    if (!h) return;
    for (const s of h.seats) {
      const root = el('div', 'seat' + (s.is_hero ? ' hero' : ''));
      const pill = el('div', 'pill');
      const nameRow = el('div', 'name-row');
      const name = el('div', 'seat-name', s.display_name);
      if (s.tooltip !== null && s.tooltip !== undefined) name.dataset.tip = s.tooltip;
      nameRow.appendChild(name);
      if (s.position) {
        const badge = el('div', 'badge', s.position);
        badge.style.color = s.pos_color;
        badge.style.borderColor = s.pos_color;
        nameRow.appendChild(badge);
      }
      const stack = el('div', 'stack-line');
      const status = el('div', 'status-line');
      pill.append(nameRow, stack, status);
      const row = el('div', 'card-row');
      root.append(pill, row);
      const holder = {row: row, state: {kind: 'none'}};
      const initial = s.is_hero && s.hole_cards.length && payload.settings.show_hero
        ? {kind: 'faces', faces: s.hole_cards.slice()} : {kind: 'back'};
      setCards(holder, initial, false, false, []);
      const chip = el('div', 'chip hidden');
      const discs = el('div', 'discs');
      const label = el('div', 'chip-label');
      chip.append(discs, label);
      layer.append(root, chip);
      seats.set(s.name, {
        entry: s, root: root, pill: pill, name: name, stack: stack, status: status, cards: holder,
        chip: chip, discs: discs, label: label, bet: null, winner: false, statusText: '',
      });
    }
    dealerEl = el('div', h.dealer ? '' : 'hidden', 'D');
    dealerEl.id = 'dealer';
    potEl = el('div', '', 'Pot: \u2014');
    potEl.id = 'pot';
    const boardRow = el('div', '');
    boardRow.id = 'board';
    boardEl = {row: boardRow, state: {kind: 'none'}};
    layer.append(dealerEl, potEl, boardRow);
    place();
  }

  function measure() {
    const r = table.getBoundingClientRect();
    const w = Math.max(r.width, 640);
    const h = Math.max(r.height, 380);
    return {w: w, h: h, cx: w / 2, cy: h / 2, rx: w / 2 - 95, ry: h / 2 - 92,
      actualW: r.width, actualH: r.height};
  }

  function anchor(angle) {
    return {x: geometry.cx + geometry.rx * Math.cos(angle),
      y: geometry.cy + geometry.ry * Math.sin(angle)};
  }

  function placeChips() {
    for (const s of seats.values()) {
      if (s.chip.classList.contains('hidden')) continue;
      const a = anchor(s.entry.angle);
      const px = geometry.cx + (a.x - geometry.cx) * 0.46;
      const py = geometry.cy + (a.y - geometry.cy) * 0.46;
      s.chip.style.left = Math.trunc(px - s.chip.offsetWidth / 2) + 'px';
      s.chip.style.top = Math.trunc(py - s.chip.offsetHeight / 2) + 'px';
    }
  }

  function placeBoard() {
    const n = boardEl.state.kind === 'faces' ? boardEl.state.faces.length : 0;
    boardEl.row.style.top = Math.trunc(geometry.cy - 10) + 'px';
    boardEl.row.style.left = Math.trunc(geometry.cx - n * CARD_W / 2) + 'px';
  }

  function place() {
    geometry = measure();
    for (const s of seats.values()) {
      const a = anchor(s.entry.angle);
      s.root.style.left = Math.trunc(a.x - 88) + 'px';
      s.root.style.top = Math.trunc(a.y - 78) + 'px';
      const n = s.cards.row.children.length;
      s.cards.row.style.left = Math.floor((176 - n * CARD_W) / 2) + 'px';
    }
    if (potEl) {
      potEl.style.left = Math.trunc(geometry.cx - 100) + 'px';
      potEl.style.top = Math.trunc(geometry.cy - 84) + 'px';
    }
    if (boardEl) placeBoard();
    const h = hand();
    if (dealerEl && h && h.dealer !== null && seats.has(h.dealer)) {
      const a = anchor(seats.get(h.dealer).entry.angle + 0.5);
      const px = geometry.cx + (a.x - geometry.cx) * 0.62;
      const py = geometry.cy + (a.y - geometry.cy) * 0.62;
      dealerEl.style.left = Math.trunc(px - 11) + 'px';
      dealerEl.style.top = Math.trunc(py - 11) + 'px';
    }
    placeChips();
  }

  function centreRows() {
    for (const s of seats.values()) {
      const n = s.cards.row.children.length;
      s.cards.row.style.left = Math.floor((176 - n * CARD_W) / 2) + 'px';
    }
  }

  // ---- felt ----
  function makeCloth() {
    const c = document.createElement('canvas');
    c.width = 128;
    c.height = 128;
    const ctx = c.getContext('2d');
    const img = ctx.createImageData(128, 128);
    for (let i = 0; i < img.data.length; i += 4) {
      const v = Math.random() < 0.5 ? 0 : 255;
      img.data[i] = v;
      img.data[i + 1] = v;
      img.data[i + 2] = v;
      img.data[i + 3] = Math.floor(Math.random() * 15);
    }
    ctx.putImageData(img, 0, 0);
    return c;
  }

  function roundRect(ctx, x, y, w, h, r) {
    r = Math.max(0, Math.min(r, w / 2, h / 2));
    ctx.beginPath();
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
  }

  function paintFelt() {
    const w = Math.round(geometry.actualW);
    const h = Math.round(geometry.actualH);
    const ratio = window.devicePixelRatio || 1;
    felt.width = Math.max(1, Math.round(w * ratio));
    felt.height = Math.max(1, Math.round(h * ratio));
    felt.style.width = w + 'px';
    felt.style.height = h + 'px';
    const ctx = felt.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, w, h);

    const fx = 130, fy = 85, fw = Math.max(w - 260, 10), fh = Math.max(h - 170, 10);
    const fr = Math.min(fh / 2, fw / 2);
    const rx = 114, ry = 69, rw = Math.max(w - 228, 10), rh = Math.max(h - 138, 10);
    const rr = Math.min(fh / 2 + 16, rw / 2, rh / 2);

    // 1. Rail with its drop shadow and a warm top highlight.
    ctx.save();
    const rail = ctx.createLinearGradient(0, ry, 0, ry + rh);
    rail.addColorStop(0, '#5a3a24');
    rail.addColorStop(0.5, '#3d2717');
    rail.addColorStop(1, '#2a1a0f');
    ctx.shadowColor = 'rgba(0,0,0,0.55)';
    ctx.shadowBlur = 30;
    ctx.shadowOffsetY = 12;
    roundRect(ctx, rx, ry, rw, rh, rr);
    ctx.fillStyle = rail;
    ctx.fill();
    ctx.restore();
    ctx.save();
    const shine = ctx.createLinearGradient(0, ry, 0, ry + rh * 0.35);
    shine.addColorStop(0, 'rgba(255,220,180,0.22)');
    shine.addColorStop(1, 'rgba(255,220,180,0)');
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = shine;
    roundRect(ctx, rx + 0.75, ry + 0.75, rw - 1.5, rh - 1.5, rr - 0.75);
    ctx.stroke();
    ctx.restore();

    // 2. Felt.
    ctx.save();
    const cx = fx + fw / 2, cy = fy + fh / 2;
    const cloth = ctx.createRadialGradient(cx, cy, 0, cx, cy, fw / 1.4);
    cloth.addColorStop(0, '#2d6b3f');
    cloth.addColorStop(0.7, '#1f4f2d');
    cloth.addColorStop(1, '#153a20');
    roundRect(ctx, fx, fy, fw, fh, fr);
    ctx.fillStyle = cloth;
    ctx.fill();
    // 3. Cloth grain, and 4. the sunken edge, inside the felt only.
    ctx.clip();
    if (!clothTile) clothTile = makeCloth();
    ctx.fillStyle = ctx.createPattern(clothTile, 'repeat');
    ctx.fillRect(fx, fy, fw, fh);
    ctx.shadowColor = 'rgba(0,0,0,0.6)';
    ctx.shadowBlur = 26;
    ctx.lineWidth = 30;
    ctx.strokeStyle = '#000';
    roundRect(ctx, fx - 15, fy - 15, fw + 30, fh + 30, fr + 15);
    ctx.stroke();
    ctx.restore();

    // 5. Felt edge and 6. the inner line.
    ctx.save();
    ctx.lineWidth = 2;
    ctx.strokeStyle = '#0e2716';
    roundRect(ctx, fx, fy, fw, fh, fr);
    ctx.stroke();
    const iw = fw - 12, ih = fh - 12;
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = 'rgba(255,255,255,' + (18 / 255) + ')';
    roundRect(ctx, fx + 6, fy + 6, iw, ih, Math.min(ih / 2, iw / 2));
    ctx.stroke();
    ctx.restore();

    // 7. Logo and name, faint.
    ctx.save();
    ctx.globalAlpha = 0.16;
    if (logoImage && logoImage.complete && logoImage.naturalWidth > 0) {
      const scale = Math.min(100 / logoImage.naturalWidth, 100 / logoImage.naturalHeight);
      const lw = Math.round(logoImage.naturalWidth * scale);
      const lh = Math.round(logoImage.naturalHeight * scale);
      ctx.drawImage(logoImage, Math.round(cx - lw / 2), Math.round(cy - 50), lw, lh);
    }
    ctx.font = "bold 28px 'IBM Plex Sans', 'Segoe UI', Arial, sans-serif";
    ctx.textBaseline = 'alphabetic';
    const first = 'Quill', second = 'rake';
    const w1 = ctx.measureText(first).width;
    const w2 = ctx.measureText(second).width;
    const x0 = Math.trunc(cx - (w1 + w2) / 2);
    const base = Math.trunc(cy + 50 + 26);
    ctx.fillStyle = paletteColor('--text');
    ctx.fillText(first, x0, base);
    ctx.fillStyle = paletteColor('--green');
    ctx.fillText(second, x0 + w1, base);
    ctx.restore();
  }

  function relayout() {
    place();
    paintFelt();
  }

  // ---- drawing a step ----
  function drawStep() {
    const h = hand();
    if (!h) return;
    const entry = h.snapshots[step + 1];
    const animate = motion && lastRender !== null && lastRender.hand === handIndex &&
                    step === lastRender.step + 1;
    if (!animate) endEffects();
    document.body.classList.toggle('instant', !animate);
    const queue = [];
    const chipFx = [];
    for (const s of seats.values()) {
      const st = entry.seats[s.entry.name];
      if (!st) continue;
      s.root.style.opacity = st.folded ? '0.4' : '1';
      const winner = st.winner_text !== null && st.winner_text !== undefined;
      s.pill.classList.toggle('active', !!st.active);
      s.pill.classList.toggle('winner', winner);
      setNumberText(s.stack, st.stack_text, animate);
      if (!s.entry.is_hero) setCards(s.cards, stateOf(st.cards), animate, false, queue);
      let text = '';
      let cls = 'status-line';
      if (winner) {
        text = 'wins ' + st.winner_text;
        cls += ' win';
      } else {
        text = st.status_text || '';
        if (st.status_kind === 'fold') cls += ' fold';
      }
      s.status.className = cls;
      if (s.status.textContent !== text) {
        s.status.textContent = text;
        if (animate && text) {
          track(s.status.animate([{opacity: 0, transform: 'translateY(3px)'},
            {opacity: 1, transform: 'translateY(0)'}],
          {duration: 220, easing: 'ease-out'}));
        }
      }
      if (animate && winner && !s.winner) chipFx.push(() => winnerEffect(s, st.winner_bb));
      s.winner = winner;
    }
    setNumberText(potEl, entry.pot_text, animate);

    const boardLeft = boardEl.row.children.length ? boardEl.row.offsetLeft : null;
    setCards(boardEl, stateOf(entry.board), animate, true, queue);
    placeBoard();
    if (animate && boardLeft !== null && boardEl.row.offsetLeft !== boardLeft &&
        boardEl.row.children.length) {
      const dx = boardLeft - boardEl.row.offsetLeft;
      track(boardEl.row.animate([{transform: 'translateX(' + dx + 'px)'},
        {transform: 'translateX(0)'}],
      {duration: 260, easing: 'ease-out'}));
    }

    for (const s of seats.values()) {
      const bet = entry.bets[s.entry.name];
      if (bet) {
        const wasHidden = s.chip.classList.contains('hidden');
        const changed = s.bet !== null && s.bet.text !== bet.text;
        if (s.bet === null || s.bet.text !== bet.text || s.bet.bb !== bet.bb) {
          const discs = discStack(bet.bb);
          s.discs.replaceWith(discs);
          s.discs = discs;
          s.label.textContent = bet.text;
        }
        s.chip.classList.remove('hidden');
        s.bet = {text: bet.text, bb: bet.bb};
        if (animate && wasHidden) chipFx.push(() => chipIn(s));
        else if (animate && changed) chipFx.push(() => chipPulse(s));
      } else if (s.bet !== null) {
        if (animate) {
          const target = centreOf(potEl);
          flyAway(s.chip, target, {scale: 0.8, duration: 420});
        }
        s.chip.classList.add('hidden');
        s.bet = null;
      }
    }
    centreRows();
    placeChips();
    for (const fn of queue) fn();
    for (const fn of chipFx) fn();

    logEl.textContent = entry.log_text;
    if (animate) logEl.scrollTo({top: logEl.scrollHeight, behavior: 'smooth'});
    else logEl.scrollTop = logEl.scrollHeight;

    lastRender = {hand: handIndex, step: step};
    lastAnimated = animate;
    if (!animate) {
      void document.body.offsetWidth;
      document.body.classList.remove('instant');
    }
  }

  function chipIn(s) {
    const a = anchor(s.entry.angle);
    const c = centreOf(s.chip);
    track(s.chip.animate([
      {transform: 'translate(' + (a.x - c.x) + 'px,' + (a.y - c.y) + 'px) scale(0.7)', opacity: 0},
      {transform: 'none', opacity: 1},
    ], {duration: 440, easing: EASE_IN}));
  }

  function chipPulse(s) {
    track(s.chip.animate([{transform: 'scale(1)'}, {transform: 'scale(1.18)'},
      {transform: 'scale(1)'}], {duration: 240, easing: 'ease-out'}));
  }

  function winnerEffect(s, bb) {
    const fxEl = el('div', 'fx');
    fxEl.appendChild(discStack(bb));
    const pot = centreOf(potEl);
    const x0 = pot.x - 7.5;
    const y0 = pot.y + 14;
    fxEl.style.left = x0 + 'px';
    fxEl.style.top = y0 + 'px';
    layer.appendChild(fxEl);
    copies.add(fxEl);
    const a = anchor(s.entry.angle);
    const dx = a.x - (x0 + 7.5);
    const dy = a.y - y0;
    track(fxEl.animate([
      {transform: 'translate(0,0) scale(0.6)', opacity: 0, offset: 0},
      {transform: 'translate(0,0) scale(1.1)', opacity: 1, offset: 0.2},
      {transform: 'translate(' + dx + 'px,' + dy + 'px) scale(0.9)', opacity: 1, offset: 0.85},
      {transform: 'translate(' + dx + 'px,' + dy + 'px) scale(0.6)', opacity: 0, offset: 1},
    ], {duration: 900, delay: 200, easing: EASE_WIN, fill: 'both'}),
    () => { fxEl.remove(); copies.delete(fxEl); });
    later(850, () => {
      track(s.pill.animate([
        {boxShadow: '0 0 0 3px rgba(63,185,80,0.2), 0 0 22px rgba(63,185,80,0.5)'},
        {boxShadow: '0 0 0 8px rgba(63,185,80,0.35), 0 0 48px rgba(63,185,80,0.9)'},
        {boxShadow: '0 0 0 3px rgba(63,185,80,0.2), 0 0 22px rgba(63,185,80,0.5)'},
      ], {duration: 900, easing: 'ease-out'}));
    });
  }

  // The cards of every seat come in from the felt centre, seat after seat from the one after
  // the dealer, all first cards and then all second cards.
  function dealInHand() {
    const h = hand();
    const names = h.seats.map((s) => s.name);
    let start = 0;
    if (h.dealer !== null) {
      const d = names.indexOf(h.dealer);
      if (d >= 0) start = (d + 1) % names.length;
    }
    const order = names.slice(start).concat(names.slice(0, start));
    order.forEach((name, i) => {
      const cards = Array.from(seats.get(name).cards.row.children);
      cards.forEach((c, j) => dealIn(c, (j * order.length + i) * 45, 380));
    });
    if (h.dealer !== null) {
      track(dealerEl.animate([{transform: 'scale(0)'}, {transform: 'scale(1.2)', offset: 0.7},
        {transform: 'scale(1)'}],
      {duration: 360, delay: 120, easing: 'ease-out', fill: 'backwards'}));
    }
  }

  // ---- showing a hand ----
  function showHand(index) {
    stopPlaying();
    handIndex = index;
    step = -1;
    lastRender = null;
    endEffects();
    const h = hand();
    const title = h ? h.title : 'Hand Replayer';
    document.title = title;
    callHost('set_title', [title]).catch(() => {});
    buildTable();
    updateSelector();
    drawStep();
    if (motion && h) dealInHand();
    if (h && h.events_count > 0) startPlaying();
  }

  // ---- playback and navigation ----
  function renderPlayButton() {
    playBtn.replaceChildren(playing ? mediaGlyph('pause') : playGlyph());
    playBtn.classList.toggle('playing', playing);
  }
  function startPlaying() {
    if (playing) return;
    playing = true;
    playTimer = timers.setInterval(tick, PLAY_INTERVAL_MS);
    renderPlayButton();
  }
  function stopPlaying() {
    if (playTimer !== null) timers.clearInterval(playTimer);
    playTimer = null;
    if (playing) { playing = false; renderPlayButton(); }
  }
  function tick() {
    if (step < lastStep()) {
      step += 1;
      drawStep();
    } else {
      stopPlaying();
    }
  }
  function goTo(target) {
    step = Math.max(-1, Math.min(target, lastStep()));
    drawStep();
  }

  const actions = {
    play() { if (playing) stopPlaying(); else startPlaying(); },
    next() { stopPlaying(); if (step < lastStep()) goTo(step + 1); },
    prev() { stopPlaying(); if (step > -1) goTo(step - 1); },
    first() {
      stopPlaying();
      if (step === -1 && handIndex > 0) {
        const target = handIndex - 1;
        whenWhole(() => showHand(target));
      } else {
        goTo(-1);
      }
    },
    last() {
      stopPlaying();
      if (step === lastStep() && handIndex < payload.hands.length - 1) {
        const target = handIndex + 1;
        whenWhole(() => showHand(target));
      } else {
        goTo(lastStep());
      }
    },
    street(name) {
      stopPlaying();
      const h = hand();
      const idx = h ? h.street_step_index[name] : undefined;
      if (idx !== undefined) goTo(idx);
    },
  };

  // ---- hand selector ----
  let listEl = null;

  function comboIcon(cards) {
    const icon = el('div', 'combo-icon');
    const row = el('div', 'cards');
    for (const c of cards || []) row.appendChild(cardFace(c));
    icon.appendChild(row);
    return icon;
  }

  function updateSelector() {
    const h = hand();
    const several = payload.hands.length > 1;
    selectEl.classList.toggle('enabled', several);
    selectEl.replaceChildren(comboIcon(h ? h.combo_cards : []),
      el('span', 'combo-label', h ? h.combo_label : ''));
    const first = $('first'), last = $('last');
    if (several) {
      first.dataset.tip = 'Jump to hand start \u2014 press again to go to the previous hand';
      last.dataset.tip = 'Jump to hand end \u2014 press again to go to the next hand';
    } else {
      delete first.dataset.tip;
      delete last.dataset.tip;
    }
  }

  function closeList() { if (listEl) { listEl.remove(); listEl = null; } }

  function openList() {
    closeMenus();
    const r = selectEl.getBoundingClientRect();
    listEl = el('div', '');
    listEl.id = 'hand-list';
    listEl.style.left = r.left + 'px';
    listEl.style.top = r.bottom + 'px';
    listEl.style.width = r.width + 'px';
    payload.hands.forEach((h, i) => {
      const item = el('div', 'hand-item' + (i === handIndex ? ' current' : ''));
      item.append(comboIcon(h.combo_cards), el('span', 'combo-label', h.combo_label));
      item.addEventListener('click', (ev) => {
        ev.stopPropagation();
        closeList();
        if (i !== handIndex) showHand(i);
      });
      listEl.appendChild(item);
    });
    document.body.appendChild(listEl);
    pop(listEl);
    const current = listEl.children[handIndex];
    if (current) current.scrollIntoView({block: 'nearest'});
  }

  selectEl.addEventListener('click', (ev) => {
    ev.stopPropagation();
    closeMenus();
    if (payload.hands.length <= 1) return;
    if (listEl) closeList(); else whenWhole(openList);
  });

  // ---- menus ----
  const menus = [];

  function pop(node) {
    if (!motion) return;
    node.animate([{transform: 'translateY(-4px) scale(0.98)', opacity: 0},
      {transform: 'none', opacity: 1}], {duration: 120, easing: 'ease-out'});
  }

  function closeMenus(fromLevel) {
    const level = fromLevel || 0;
    while (menus.length > level) menus.pop().remove();
  }

  function keepInside(menu) {
    const r = menu.getBoundingClientRect();
    const vw = document.documentElement.clientWidth;
    const vh = document.documentElement.clientHeight;
    let left = r.left, top = r.top;
    if (left + r.width > vw) left = vw - r.width;
    if (top + r.height > vh) top = vh - r.height;
    menu.style.left = Math.max(0, left) + 'px';
    menu.style.top = Math.max(0, top) + 'px';
  }

  // items: {label, checked, action} | {label, submenu: () => items} | {separator: true}
  function openMenu(items, x, y, level, parentRect) {
    closeMenus(level);
    const menu = el('div', 'menu');
    menu.dataset.level = String(level);
    for (const it of items) {
      if (it.separator) { menu.appendChild(el('div', 'menu-sep')); continue; }
      const item = el('div', 'menu-item');
      item.append(el('span', 'check', it.checked ? '\u2713' : ''), el('span', 'label', it.label));
      if (it.submenu) {
        item.appendChild(el('span', 'arrow', '\u25B8'));
        item.addEventListener('mouseenter', () => {
          for (const o of menu.querySelectorAll('.menu-item.open')) o.classList.remove('open');
          item.classList.add('open');
          const r = item.getBoundingClientRect();
          openMenu(it.submenu(), r.right, r.top - 5, level + 1, menu.getBoundingClientRect());
        });
      } else {
        item.addEventListener('mouseenter', () => {
          for (const o of menu.querySelectorAll('.menu-item.open')) o.classList.remove('open');
          closeMenus(level + 1);
        });
        item.addEventListener('click', (ev) => {
          ev.stopPropagation();
          closeMenus();
          it.action();
        });
      }
      menu.appendChild(item);
    }
    menu.style.left = x + 'px';
    menu.style.top = y + 'px';
    document.body.appendChild(menu);
    menus.push(menu);
    if (parentRect) {
      const w = menu.getBoundingClientRect().width;
      if (x + w > document.documentElement.clientWidth) {
        menu.style.left = (parentRect.left - w) + 'px';
      }
    }
    keepInside(menu);
    menu.addEventListener('click', (ev) => ev.stopPropagation());
    pop(menu);
    return menu;
  }

  function capitalised(s) { return s ? s.charAt(0).toUpperCase() + s.slice(1) : s; }

  function optionsItems() {
    const st = payload.settings;
    return [
      {label: 'Hide player names', checked: st.hide_names,
        action: () => changeSetting('hide_names', !st.hide_names, true)},
      {label: 'Show known hole cards', checked: st.show_known,
        action: () => changeSetting('show_known', !st.show_known, true)},
      {label: "Show hero's hole cards", checked: st.show_hero,
        action: () => changeSetting('show_hero', !st.show_hero, true)},
      {separator: true},
      {label: 'Preferred seat', submenu: () => payload.preferred_seat_choices.map((c) => ({
        label: capitalised(c), checked: c === payload.settings.preferred_seat,
        action: () => {
          if (c !== payload.settings.preferred_seat) changeSetting('preferred_seat', c, true);
        },
      }))},
      {label: 'Chip display', submenu: () => [
        {label: 'Big blinds (BB)', checked: payload.settings.chips_in_bb,
          action: () => {
            if (!payload.settings.chips_in_bb) changeSetting('chips_in_bb', true, false);
          }},
        {label: 'Native currency ($)', checked: !payload.settings.chips_in_bb,
          action: () => {
            if (payload.settings.chips_in_bb) changeSetting('chips_in_bb', false, false);
          }},
      ]},
      {separator: true},
      {label: 'View Hand Details...',
        action: () => { callHost('show_details', [handIndex]).catch(() => {}); }},
    ];
  }

  const optionsBtn = $('options');
  optionsBtn.append(gearGlyph(), el('span', 'options-label', ' Options'));
  optionsBtn.addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (menus.length) { closeMenus(); return; }
    closeList();
    const r = optionsBtn.getBoundingClientRect();
    openMenu(optionsItems(), r.left, r.bottom, 0, null);
  });

  document.addEventListener('click', () => { closeMenus(); closeList(); });

  // ---- host calls ----
  function callHost(method, args) {
    const bridge = typeof window.api === 'function' ? window.api() : null;
    if (!bridge || typeof bridge[method] !== 'function') {
      return Promise.reject(new Error('no bridge'));
    }
    return bridge[method].apply(null, args);
  }

  function changeSetting(key, value, reload) {
    settingPending += 1;
    // The answer replaces the whole payload, so the whole payload must be in first.
    whenWhole(() => askSetting(key, value, reload));
  }
  function askSetting(key, value, reload) {
    const index = handIndex;
    return callHost('set_setting', [key, value, index]).then((next) => {
      if (!next || !Array.isArray(next.hands)) return;
      payload = next;
      if (handIndex >= payload.hands.length) handIndex = Math.max(payload.hands.length - 1, 0);
      if (reload) {
        showHand(handIndex);
      } else {
        lastRender = null;
        updateSelector();
        drawStep();
      }
    }, () => {}).then(() => { settingPending -= 1; });
  }

  // ---- tool tips ----
  const tip = makeTip($('tip'), (tipEl) => {
    if (motion) tipEl.animate([{opacity: 0}, {opacity: 1}], {duration: 120});
  });
  let tipTarget = null;
  let pointer = {x: 0, y: 0};
  document.addEventListener('mousemove', (ev) => {
    pointer = {x: ev.clientX, y: ev.clientY};
    const target = ev.target instanceof Element ? ev.target.closest('[data-tip]') : null;
    if (target === tipTarget) return;
    tip.hide();
    tipTarget = target;
    if (!target) return;
    // Shown where the pointer is by then, for the element it is still over.
    tip.later(() => (tipTarget && tipTarget.dataset.tip
      ? {text: tipTarget.dataset.tip, x: pointer.x, y: pointer.y} : null), TIP_DELAY_MS);
  });
  document.addEventListener('mouseleave', () => { tip.hide(); tipTarget = null; });

  // ---- start ----
  $('first').appendChild(mediaGlyph('first'));
  $('last').appendChild(mediaGlyph('last'));
  renderPlayButton();
  for (const id of ['play', 'next', 'prev', 'first', 'last']) {
    $(id).addEventListener('click', () => actions[id]());
  }
  for (const b of document.querySelectorAll('.street')) {
    b.addEventListener('click', () => actions.street(b.dataset.street));
  }

  geometry = measure();
  if (ASSETS.logo) {
    logoImage = new Image();
    logoImage.onload = () => paintFelt();
    logoImage.src = ASSETS.logo;
  }
  // An observer's first notice comes with the first frame even when nothing has moved; laying
  // out and painting the felt again for it would hold that frame back.
  let startSize = null;
  new ResizeObserver(() => {
    const first = startSize;
    startSize = null;
    if (first) {
      const r = table.getBoundingClientRect();
      if (r.width === first.w && r.height === first.h) return;
    }
    relayout();
  }).observe(table);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(() => paintFelt());
  showHand(handIndex);
  paintFelt();
  startSize = {w: geometry.actualW, h: geometry.actualH};
  let firstFrame = false;
  timers.requestAnimationFrame(() => { firstFrame = true; });

  // Read-only view of the page state for tests and tools.
  window.replayerState = () => ({
    hand: handIndex,
    step: step,
    playing: playing,
    animations: animations.size + copies.size,
    pending: settingPending,
    handCount: payload.hands.length,
    whole: whole,
    settings: Object.assign({}, payload.settings),
    firstFrame: firstFrame,
    lastAnimated: lastAnimated,
  });
})();
