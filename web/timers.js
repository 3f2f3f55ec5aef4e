// The one source of timers, clock, animation frames and the reduced-motion answer for every
// page, so that tests can drive them: a test host injects its own `Timers` object at document
// creation, before any page script runs, and this module then leaves it in place.
(function () {
  'use strict';
  if (!window.Timers) {
    const query = window.matchMedia('(prefers-reduced-motion: reduce)');
    window.Timers = Object.freeze({
      setTimeout: (fn, ms) => window.setTimeout(fn, ms),
      clearTimeout: (id) => window.clearTimeout(id),
      setInterval: (fn, ms) => window.setInterval(fn, ms),
      clearInterval: (id) => window.clearInterval(id),
      requestAnimationFrame: (fn) => window.requestAnimationFrame(fn),
      cancelAnimationFrame: (id) => window.cancelAnimationFrame(id),
      now: () => window.performance.now(),
      reducedMotion: () => query.matches,
    });
  }
  // Style sheets switch every animation and transition off under this class.
  if (window.Timers.reducedMotion()) document.documentElement.classList.add('reduced-motion');
})();
