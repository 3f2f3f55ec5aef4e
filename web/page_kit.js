// What the pages build with, written once: el(), the palette's colours for painting code and the
// pages' tool tip. Load after timers.js.
(function () {
  'use strict';

  /// An element of `tag` with an optional class and an optional text (set as text, never markup).
  window.el = (tag, cls, text) => {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  };

  /// The palette colour `name` ("--text") as the page's style sheets give it, for a canvas or
  /// a computation that cannot take var().
  window.paletteColor = (name) =>
    getComputedStyle(document.documentElement).getPropertyValue(name).trim();

  /// The page's tool tip in `tipEl`. later(what, ms) asks what() after `ms` (unless hidden first)
  /// for {text, x, y}, or null for no tip, and shows the text 12 px right of and 18 px below the
  /// point, moved left and up as far as it takes to keep 4 px from the window's right and bottom
  /// edges; `reveal(tipEl)` then runs once it is in place. hide() hides it and drops a tip still
  /// waiting.
  window.makeTip = (tipEl, reveal) => {
    let timer = null;
    function hide() {
      if (timer !== null) {
        Timers.clearTimeout(timer);
        timer = null;
      }
      tipEl.classList.remove('on');
      tipEl.style.display = 'none';
    }
    function show(text, x, y) {
      tipEl.textContent = text;
      tipEl.style.left = '0px';
      tipEl.style.top = '0px';
      tipEl.style.display = 'block';
      const left = Math.min(x + 12, window.innerWidth - 4 - tipEl.offsetWidth);
      const top = Math.min(y + 18, window.innerHeight - 4 - tipEl.offsetHeight);
      tipEl.style.left = `${Math.max(0, left)}px`;
      tipEl.style.top = `${Math.max(0, top)}px`;
      if (reveal) reveal(tipEl);
    }
    function later(what, ms) {
      hide();
      timer = Timers.setTimeout(() => {
        timer = null;
        const tip = what();
        if (tip) show(tip.text, tip.x, tip.y);
      }, ms);
    }
    return Object.freeze({hide, later});
  };
})();
